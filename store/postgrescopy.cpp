#include "postgrescopy.h"

#include "postgreshandle.h"
#include "statement.h"
#include "storeerror.h"

#include <libpq-fe.h>

namespace {

constexpr qsizetype BufferSize = 1 << 20;

// A value in COPY's text form: backslash, tab and the line ends escaped.
void appendValue(QByteArray &out, const QVariant &value)
{
    if (value.isNull()) {
        out += "\\N";
        return;
    }
    if (value.typeId() == QMetaType::Bool) {
        out += value.toBool() ? 't' : 'f';
        return;
    }
    const QByteArray text = Statement::bound(value).toString().toUtf8();
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

QString quoted(const QString &identifier)
{
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

} // namespace

PostgresCopy::PostgresCopy(QSqlDatabase &db, const QString &table, const QStringList &columns)
    : m_conn(postgresHandle(db))
{
    QStringList names;
    for (const QString &column : columns)
        names.append(quoted(column));
    const QByteArray sql = QStringLiteral("COPY %1 (%2) FROM STDIN")
                               .arg(quoted(table), names.join(QLatin1Char(',')))
                               .toUtf8();
    PGresult *result = PQexec(m_conn, sql.constData());
    const bool started = PQresultStatus(result) == PGRES_COPY_IN;
    PQclear(result);
    if (!started)
        fail();
    m_open = true;
    m_buffer.reserve(BufferSize + 4096);
}

PostgresCopy::~PostgresCopy()
{
    if (!m_open)
        return;
    PQputCopyEnd(m_conn, "abandoned");
    while (PGresult *result = PQgetResult(m_conn))
        PQclear(result);
}

void PostgresCopy::addRow(const QVariantList &values)
{
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            m_buffer += '\t';
        appendValue(m_buffer, values.at(i));
    }
    m_buffer += '\n';
    if (m_buffer.size() >= BufferSize)
        send();
}

void PostgresCopy::send()
{
    if (!m_buffer.isEmpty() &&
        PQputCopyData(m_conn, m_buffer.constData(), int(m_buffer.size())) != 1)
        fail();
    m_buffer.clear();
}

void PostgresCopy::finish()
{
    send();
    m_open = false;
    if (PQputCopyEnd(m_conn, nullptr) != 1)
        fail();
    bool ok = true;
    QString message;
    while (PGresult *result = PQgetResult(m_conn)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK) {
            ok = false;
            message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        }
        PQclear(result);
    }
    if (!ok)
        throw StoreError(message);
}

void PostgresCopy::fail()
{
    throw StoreError(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
}
