#include "functionstore.h"

#include "databasesettings.h"
#include "dbconnection.h"
#include "dbquery.h"
#include "storageengine.h"
#include "storeerror.h"
#include "winfuncolumns.h"

#include <QDir>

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

StoreError entryChanged()
{
    return StoreError(QStringLiteral("系统提示:当前函数在显示之后已被他人修改，这次修改没有写入。"
                                     "请重新显示该函数，再作修改"),
                      StoreError::Kind::EntryChanged);
}

QString directoryWithSeparator(const QString &directory)
{
    QString result = QDir::toNativeSeparators(directory);
    if (!result.endsWith(QDir::separator()))
        result += QDir::separator();
    return result;
}
} // namespace

FunctionStore::FunctionStore(const QString &databaseDirectory, const QString &password)
    : FunctionStore(DatabaseSettings::forFile(
          directoryWithSeparator(databaseDirectory) + DatabaseFileName, password))
{
}

FunctionStore::FunctionStore(const DatabaseSettings &settings)
    : m_settings(std::make_unique<DatabaseSettings>(settings)), m_engine(settings.makeEngine()),
      ADOConnection1(std::make_unique<DbConnection>(*m_engine)),
      ADOQuery1(std::make_unique<DbQuery>(*ADOConnection1, QStringLiteral("ADOQuery1"))),
      ADOQuery2(std::make_unique<DbQuery>(*ADOConnection1, QStringLiteral("ADOQuery2")))
{
    // Names never change once stored: a row under the same key with another
    // name is another entry.
    ADOQuery1->setUpdateTable(QStringLiteral("winfun"), QStringLiteral("id"),
                              QStringLiteral("name"), m_engine->versionColumn());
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
    return DatabaseSettings::readPassword(directory);
}

QString FunctionStore::composeConnectionString() const
{
    // The engine gets the database from the settings, never from this string.
    const DatabaseSettings &s = *m_settings;
    if (s.isServer())
        return QStringLiteral("DRIVER={PostgreSQL};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;"
                              "SSLMODE=%5;PWD=")
                   .arg(s.host)
                   .arg(s.port)
                   .arg(s.name, s.user, s.sslMode) +
               s.password;
    return QStringLiteral("DBQ=") + s.file + DriverAttributes + s.password;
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
    return m_engine->listAllNames(ADOConnection1->ensureOpen());
}

NameList FunctionStore::ListBookmarkedNames()
{
    endCurrentEntry();
    return m_engine->readNames(ADOConnection1->ensureOpen(), m_engine->bookmarkedNames());
}

NameList FunctionStore::SearchNames(const QString &keyword, const std::optional<QString> &library,
                                    const std::optional<int> &category)
{
    endCurrentEntry();
    QSqlDatabase &db = ADOConnection1->ensureOpen();
    return m_engine->searchNames(db, {keyword, library, category});
}

void FunctionStore::openEntry(const QString &name)
{
    ADOQuery1->open(m_engine->entriesNamed(name));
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
    entry.version = currentVersion();
    return entry;
}

std::optional<qint64> FunctionStore::currentVersion()
{
    if (m_engine->versionColumn().isEmpty())
        return std::nullopt;
    return ADOQuery1->fieldByName(m_engine->versionColumn()).asInteger();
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

std::optional<qint64> FunctionStore::InsertEntry(const FunctionEntry &entry)
{
    // An empty result that carries every column: the new row is started
    // without reading the table.
    ADOQuery1->open(m_engine->noEntry());
    ADOQuery1->insert();
    writeFields(entry, true);
    ADOQuery1->post();
    return currentVersion();
}

std::optional<qint64> FunctionStore::UpdateCurrentEntry(const FunctionEntry &entry)
{
    if (!hasCurrentEntry())
        return std::nullopt;
    // The current entry was read just now; the entry given may have been
    // read long before, and another user may have changed it in between.
    if (entry.version && currentVersion() != entry.version)
        throw entryChanged();
    ADOQuery1->edit();
    writeFields(entry, false);
    try {
        ADOQuery1->post();
    } catch (const StoreError &error) {
        if (error.kind() == StoreError::Kind::EntryChanged)
            throw entryChanged();
        throw;
    }
    return currentVersion();
}

bool FunctionStore::SetBookmark(const QString &name)
{
    // The flag is read afresh, never from an entry read before: its bookmark
    // may have been cleared since.
    openEntry(name);
    if (ADOQuery1->isEmpty())
        return false;
    if (ADOQuery1->fieldByName(QStringLiteral("sign")).asBoolean())
        return false;
    const QString stored = ADOQuery1->fieldByName(QStringLiteral("name")).asString();
    const QVariant key = ADOQuery1->currentKey();
    if (ADOQuery2->execSql(m_engine->setBookmark(key, stored)) == 0) {
        // Gone meanwhile, or bookmarked from elsewhere: the list is to hold
        // the name only in the second case.
        openEntry(name);
        if (ADOQuery1->isEmpty())
            throw StoreError(QStringLiteral("找不到要更新的记录，它可能已被其他程序删除"));
        return ADOQuery1->fieldByName(QStringLiteral("sign")).asBoolean();
    }
    return true;
}

int FunctionStore::ClearBookmark(const QString &name)
{
    return ADOQuery2->execSql(m_engine->clearBookmark(name));
}
