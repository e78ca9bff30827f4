#include "writerentry.h"

namespace WriterEntry {

QString name(int n)
{
    return QStringLiteral("KillTest%1").arg(n, 5, 10, QLatin1Char('0'));
}

QVariantHash values(int n, int version)
{
    // Long texts spread each write over many pages, so that a kill is likely
    // to land while the file is being changed.
    const QString tag = QStringLiteral("%1 v%2 ").arg(name(n)).arg(version);
    const QString line = tag + QStringLiteral("说明文字，第 %1 版。\r\n").arg(version);
    return {
        {QStringLiteral("libsclass"), QStringLiteral("kernel32")},
        {QStringLiteral("class"), QString::number(n % 15)},
        {QStringLiteral("win95"), version == 1 ? QStringLiteral("Yes") : QStringLiteral("No")},
        {QStringLiteral("winnt"), QStringLiteral("Yes")},
        {QStringLiteral("explain"), line.repeated(1500)},
        {QStringLiteral("declare"),
         QStringLiteral("Declare Function %1 Lib \"kernel32\" () As Long").arg(name(n))},
        {QStringLiteral("others"), tag.repeated(800)},
        {QStringLiteral("recode"), (tag + QStringLiteral("例子\r\n")).repeated(600)},
    };
}

FunctionEntry entry(int n, int version)
{
    const QVariantHash columns = values(n, version);
    const auto text = [&columns](const char *column) {
        return columns.value(QLatin1String(column)).toString();
    };
    FunctionEntry result;
    result.name = name(n);
    result.library = text("libsclass");
    result.category = text("class").toLongLong();
    result.win95 = text("win95") == QLatin1String("Yes");
    result.winnt = text("winnt") == QLatin1String("Yes");
    result.description = text("explain");
    result.declaration = text("declare");
    result.notes = text("others");
    result.example = text("recode");
    return result;
}

} // namespace WriterEntry
