#include "functionstore.h"

#include "dbconnection.h"
#include "dbquery.h"
#include "sqliteengine.h"
#include "storeerror.h"
#include "winfuncolumns.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString DatabaseFileName = QStringLiteral("lumidex.mdb");

// Attributes of the original Access driver; kept so that the string has the
// same shape for every engine, ignored by SQLite.
const QString DriverAttributes = QStringLiteral(
    ";DefaultDir=;DRIVER={Microsoft Access Driver (*.mdb)};DriverId=25;FIL=MS Access;"
    "ImplicitCommitSync=Yes;MaxBufferSize=512;MaxScanRows=8;PageTimeout=5;SafeTransactions=0;"
    "Threads=3;UserCommitSync=Yes;PWD=");

const QString Yes = QStringLiteral("Yes");
const QString No = QStringLiteral("No");

QString directoryWithSeparator(const QString &directory)
{
    QString result = QDir::toNativeSeparators(directory);
    if (!result.endsWith(QDir::separator()))
        result += QDir::separator();
    return result;
}
} // namespace

FunctionStore::FunctionStore(const QString &databaseDirectory, const QString &password)
    : m_directory(databaseDirectory), m_password(password),
      m_engine(std::make_unique<SqliteEngine>(directoryWithSeparator(databaseDirectory) +
                                              DatabaseFileName)),
      ADOConnection1(std::make_unique<DbConnection>(*m_engine)),
      ADOQuery1(std::make_unique<DbQuery>(*ADOConnection1, QStringLiteral("ADOQuery1"))),
      ADOQuery2(std::make_unique<DbQuery>(*ADOConnection1, QStringLiteral("ADOQuery2")))
{
    // Names never change once stored: a row under the same key with another
    // name is another entry.
    ADOQuery1->setUpdateTable(QStringLiteral("winfun"), QStringLiteral("id"),
                              QStringLiteral("name"));
}

FunctionStore::~FunctionStore()
{
    // Queries first, then the connection.
    ADOQuery1.reset();
    ADOQuery2.reset();
    ADOConnection1.reset();
}

QString FunctionStore::readDatabasePassword(const QString &directory)
{
    if (qEnvironmentVariableIsSet("LUMIDEX_DATABASE_PASSWORD"))
        return qEnvironmentVariable("LUMIDEX_DATABASE_PASSWORD");
    const QString ini = QDir(directory).filePath(QStringLiteral("lumidex.ini"));
    if (!QFileInfo::exists(ini))
        return {};
    return QSettings(ini, QSettings::IniFormat)
        .value(QStringLiteral("DatabasePassword"))
        .toString();
}

QString FunctionStore::composeConnectionString() const
{
    // The directory goes in unchanged: the engine gets the file's path from
    // the store, never from this string.
    return QStringLiteral("DBQ=") + directoryWithSeparator(m_directory) + DatabaseFileName +
           DriverAttributes + m_password;
}

void FunctionStore::OpenStore()
{
    ADOConnection1->setConnectionString(composeConnectionString());
    ADOConnection1->open();
}

void FunctionStore::endCurrentEntry()
{
    ADOQuery1->close();
}

NameList FunctionStore::ListAllNames()
{
    endCurrentEntry();
    return m_engine->readNames(ADOConnection1->ensureOpen(),
                               {QStringLiteral("SELECT name FROM winfun"), {}});
}

NameList FunctionStore::ListBookmarkedNames()
{
    endCurrentEntry();
    return m_engine->readNames(ADOConnection1->ensureOpen(),
                               {QStringLiteral("SELECT name FROM winfun WHERE sign=1"), {}});
}

NameList FunctionStore::SearchNames(const QString &keyword, const std::optional<QString> &library,
                                    const std::optional<int> &category)
{
    endCurrentEntry();
    QSqlDatabase &db = ADOConnection1->ensureOpen();
    return m_engine->readNames(db, m_engine->searchStatement(db, {keyword, library, category}));
}

void FunctionStore::openEntry(const QString &name)
{
    ADOQuery1->open({QStringLiteral("SELECT * FROM winfun WHERE name=:name"),
                     {{QStringLiteral(":name"), name}}});
}

std::optional<FunctionEntry> FunctionStore::OpenEntryByName(const QString &name)
{
    openEntry(name);
    if (ADOQuery1->isEmpty())
        return std::nullopt;
    return readCurrentEntry();
}

FunctionEntry FunctionStore::readCurrentEntry()
{
    FunctionEntry entry;
    for (const WinfunColumn &column : WinfunColumns::all()) {
        try {
            const DbField field = ADOQuery1->fieldByName(column.name);
            std::visit(
                [&](auto member) {
                    using Value = std::remove_reference_t<decltype(entry.*member)>;
                    if constexpr (std::is_same_v<Value, QString>)
                        entry.*member = field.asString();
                    else if constexpr (std::is_same_v<Value, qint64>)
                        entry.*member = field.asInteger();
                    else if (column.kind == WinfunColumn::Kind::YesNo)
                        entry.*member = field.asString() == Yes; // only the exact text
                    else
                        entry.*member = field.asBoolean();
                },
                column.field);
        } catch (const StoreError &error) {
            entry.unreadable.append({column.field, error.message()});
        }
    }
    return entry;
}

bool FunctionStore::hasCurrentEntry() const
{
    const auto state = ADOQuery1->state();
    return state == DbQuery::State::Inserting || state == DbQuery::State::Editing ||
           (state == DbQuery::State::Browsing && !ADOQuery1->isEmpty());
}

void FunctionStore::writeFields(const FunctionEntry &entry, bool adding)
{
    for (const WinfunColumn &column : WinfunColumns::all()) {
        if (column.written != WinfunColumn::Written::Detail &&
            !(adding && column.written == WinfunColumn::Written::OnInsert))
            continue;
        DbField field = ADOQuery1->fieldByName(column.name);
        std::visit(
            [&](auto member) {
                const auto &value = entry.*member;
                using Value = std::remove_cvref_t<decltype(value)>;
                // A number goes as its decimal text, which the engine turns
                // into the column's number.
                if constexpr (std::is_same_v<Value, QString>)
                    field.setAsString(value);
                else if constexpr (std::is_same_v<Value, qint64>)
                    field.setAsString(QString::number(value));
                else if (column.kind == WinfunColumn::Kind::YesNo)
                    field.setAsString(value ? Yes : No);
                else
                    field.setAsBoolean(value);
            },
            column.field);
    }
}

void FunctionStore::InsertEntry(const FunctionEntry &entry)
{
    // An empty result that carries every column: the new row is started
    // without reading the table.
    ADOQuery1->open({QStringLiteral("SELECT * FROM winfun WHERE 0"), {}});
    ADOQuery1->insert();
    writeFields(entry, true);
    ADOQuery1->post();
}

void FunctionStore::UpdateCurrentEntry(const FunctionEntry &entry)
{
    if (!hasCurrentEntry())
        return;
    ADOQuery1->edit();
    writeFields(entry, false);
    ADOQuery1->post();
}

bool FunctionStore::SetBookmark(const QString &name)
{
    // The flag is read afresh, never from an entry read before: its bookmark
    // may have been cleared since.
    openEntry(name);
    if (ADOQuery1->isEmpty())
        return false;
    DbField sign = ADOQuery1->fieldByName(QStringLiteral("sign"));
    if (sign.asBoolean())
        return false;
    ADOQuery1->edit();
    sign.setAsBoolean(true);
    ADOQuery1->post();
    return true;
}

int FunctionStore::ClearBookmark(const QString &name)
{
    return ADOQuery2->execSql({QStringLiteral("UPDATE winfun SET sign=0 WHERE name=:name"),
                               {{QStringLiteral(":name"), name}}});
}
