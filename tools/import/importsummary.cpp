#include "importsummary.h"

namespace {

// Long lists are cut, so a source with thousands of duplicates stays readable.
QString listed(const QStringList &names)
{
    constexpr int Limit = 20;
    QString text = QStringLiteral(" (") + names.mid(0, Limit).join(QStringLiteral(", "));
    if (names.size() > Limit)
        text += QStringLiteral(" 等");
    return text + QLatin1Char(')');
}

} // namespace

QString ImportSummary::report(const QString &target) const
{
    QString text = QStringLiteral("已导入 %1 行到 %2\n").arg(rows).arg(target);
    text += QStringLiteral("缺少的列（以空值写入）: %1").arg(missingColumns.size());
    if (!missingColumns.isEmpty())
        text += listed(missingColumns);
    text += QStringLiteral("\n忽略的列: %1").arg(ignoredColumns.size());
    if (!ignoredColumns.isEmpty())
        text += listed(ignoredColumns);
    text += QStringLiteral("\n名称重复的行（均已保留）: %1").arg(duplicateRows);
    if (!duplicateNames.isEmpty())
        text += listed(duplicateNames);
    return text + QLatin1Char('\n');
}
