#include "postgresnamereader.h"

#include "postgreshandle.h"
#include "statement.h"
#include "storeerror.h"

#include <libpq-fe.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace {

struct ResultDeleter
{
    void operator()(PGresult *result) const { PQclear(result); }
};

// A value as libpq's text form of it; a null stays null.
std::optional<QByteArray> text(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QByteArray(value.toBool() ? "t" : "f");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QByteArray::number(value.toLongLong());
    default:
        return value.toString().toUtf8();
    }
}

bool isAscii(const char *bytes, int length)
{
    for (int i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

PostgresNameReader::PostgresNameReader(QSqlDatabase &db) : m_conn(postgresHandle(db))
{
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw StoreError(QStringLiteral("数据库连接未打开"));
}

std::pair<QString, QStringList> PostgresNameReader::numbered(const QString &sql)
{
    QString out;
    QStringList names;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(':') && i + 1 < sql.size() &&
                   (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_')) &&
                   (i == 0 || sql.at(i - 1) != QLatin1Char(':'))) {
            qsizetype end = i + 1;
            while (end < sql.size() &&
                   (sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')))
                ++end;
            const QString name = sql.mid(i, end - i);
            qsizetype number = names.indexOf(name);
            if (number < 0) {
                names.append(name);
                number = names.size() - 1;
            }
            out += QLatin1Char('$') + QString::number(number + 1);
            i = end - 1;
            continue;
        }
        out += c;
    }
    return {out, names};
}

NameList PostgresNameReader::read(const Statement &statement)
{
    const auto [sql, placeholders] = numbered(statement.sql);
    std::vector<std::optional<QByteArray>> texts;
    for (const QString &placeholder : placeholders) {
        const auto bound =
            std::find_if(statement.bindings.cbegin(), statement.bindings.cend(),
                         [&](const auto &binding) { return binding.first == placeholder; });
        if (bound == statement.bindings.cend())
            throw StoreError(QStringLiteral("参数 %1 没有值").arg(placeholder));
        texts.push_back(text(Statement::bound(bound->second)));
    }
    std::vector<const char *> values;
    for (const auto &value : texts)
        values.push_back(value ? value->constData() : nullptr);

    const std::unique_ptr<PGresult, ResultDeleter> result(
        PQexecParams(m_conn, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(),
                     nullptr, nullptr, 0));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        throw StoreError(QString::fromUtf8(PQresultErrorMessage(result.get())).trimmed(),
                         StoreError::Kind::Failure,
                         QString::fromLatin1(PQresultErrorField(result.get(), PG_DIAG_SQLSTATE)));
    if (PQnfields(result.get()) < 1)
        throw StoreError(QStringLiteral("语句不返回数据: %1").arg(statement.sql));

    NameList names;
    const int rows = PQntuples(result.get());
    names.reserve(rows, 0);
    for (int row = 0; row < rows; ++row) {
        const char *bytes = PQgetvalue(result.get(), row, 0);
        const int length = PQgetlength(result.get(), row, 0);
        if (names.bytes() + length > std::numeric_limits<quint32>::max())
            throw StoreError(QStringLiteral("名称列表过长"));
        // The server sends UTF-8, which the list keeps as it is; bytes that
        // are not UTF-8 are read as Qt reads them.
        if (isAscii(bytes, length))
            names.appendUtf8(QByteArrayView(bytes, length));
        else
            names.append(QString::fromUtf8(bytes, length));
    }
    return names;
}
