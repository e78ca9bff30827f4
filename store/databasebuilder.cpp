#include "databasebuilder.h"

#include "databasesettings.h"
#include "postgrescopy.h"
#include "postgresengine.h"
#include "searchindex.h"
#include "sqliteengine.h"
#include "statement.h"
#include "storeerror.h"
#include "winfuncolumns.h"

#include <QSqlQuery>

DatabaseBuilder::DatabaseBuilder(const QString &path) : m_handle(QStringLiteral("builder"))
{
    startFile(path);
}

DatabaseBuilder::DatabaseBuilder(const DatabaseSettings &target, bool replace)
    : m_handle(QStringLiteral("builder"))
{
    if (target.isServer())
        startServer(target, replace);
    else
        startFile(target.file);
}

void DatabaseBuilder::abandon(const QSqlError &error)
{
    const StoreError failure = StoreError::from(error);
    m_handle.remove();
    throw failure;
}

void DatabaseBuilder::startFile(const QString &path)
{
    SqliteEngine::createNew(m_handle, path);
    QSqlDatabase &db = m_handle.database();
    if (!db.transaction())
        abandon(db.lastError());
    QStringList names, marks;
    for (const WinfunColumn &column : WinfunColumns::all()) {
        names.append(QLatin1Char('"') + column.name + QLatin1Char('"'));
        marks.append(QLatin1Char(':') + column.name);
    }
    m_insert = std::make_unique<QSqlQuery>(db);
    if (!m_insert->prepare(QStringLiteral("INSERT INTO winfun (%1) VALUES (%2)")
                               .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
        throw StoreError::from(m_insert->lastError());
}

void DatabaseBuilder::startServer(const DatabaseSettings &target, bool replace)
{
    if (target.engine == DatabaseSettings::Engine::Unknown)
        target.makeEngine()->open(m_handle); // fails, saying which engine is unknown
    m_server = true;
    QSqlDatabase &db = PostgresEngine::connect(m_handle, target);
    if (!db.transaction())
        abandon(db.lastError());
    PostgresEngine::createTables(db, replace);
    m_copy = std::make_unique<PostgresCopy>(db, QStringLiteral("winfun"),
                                            PostgresEngine::tableColumns());
}

DatabaseBuilder::~DatabaseBuilder()
{
    m_insert.reset();
    m_copy.reset();
    if (m_handle.isOpen() && !m_committed)
        m_handle.database().rollback();
}

void DatabaseBuilder::addEntry(const QVariantHash &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const WinfunColumn *column = WinfunColumns::find(it.key());
        if (!column || column->name != it.key())
            throw StoreError(QStringLiteral("未知的列: %1").arg(it.key()));
    }
    if (m_copy) {
        // The keys are given here, so that the bookmarks can name them.
        const qint64 key = m_count + 1;
        QVariantList row = {key};
        for (const WinfunColumn &column : WinfunColumns::all()) {
            const QVariant value = values.value(column.name);
            if (column.written != WinfunColumn::Written::Bookmark)
                row.append(value);
            else if (!value.isNull() && value.toBool())
                m_bookmarks.append(key);
        }
        m_copy->addRow(row);
        ++m_count;
        return;
    }
    QSqlQuery &query = *m_insert;
    for (const WinfunColumn &column : WinfunColumns::all()) {
        QVariant value = values.value(column.name);
        if (column.kind == WinfunColumn::Kind::Boolean && !value.isNull())
            value = value.toBool() ? 1 : 0;
        Statement::bind(query, QLatin1Char(':') + column.name, value);
    }
    if (!query.exec())
        throw StoreError::from(query.lastError());
    ++m_count;
}

void DatabaseBuilder::commit()
{
    QSqlDatabase &db = m_handle.database();
    if (m_copy) {
        m_copy->finish();
        m_copy.reset();
        {
            PostgresCopy bookmarks(db, QStringLiteral("bookmark"), {QStringLiteral("entry")});
            for (const qint64 key : std::as_const(m_bookmarks))
                bookmarks.addRow({key});
            bookmarks.finish();
        }
        PostgresEngine::finishTables(db, m_count);
    }
    // The search index of a file takes every entry in one go, in the same
    // transaction, and is then merged into one b-tree for each index.
    if (!m_server) {
        SearchIndex::catchUp(db, SearchIndex::Kind::NgramAndAbsent);
        SearchIndex::catchUpWords(db, SearchIndex::Words::Pieces);
        SearchIndex::optimize(db);
    }
    if (!db.commit())
        throw StoreError::from(db.lastError());
    m_committed = true;
    if (m_server)
        PostgresEngine::analyze(db);
}
