// The same entries in a database file and on a PostgreSQL server: the names,
// their order, the entries found by name and the search results for a few
// thousand random keywords and filters must be the same on both engines.

#include "catalog.h"
#include "databasebuilder.h"
#include "functionstore.h"
#include "namelistmodel.h"
#include "postgresengine.h"
#include "testserver.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Letters with and without case in and beyond ASCII, the characters LIKE and
// SQL give a meaning, Chinese, line ends.
const QString Alphabet =
    QStringLiteral("abcXYZgetWindow019 _%'\\\"-.()ÄäÖößÉéΣσ窗口句柄函数返回值\r\n");

QStringList toList(const NameList &names)
{
    QStringList result;
    for (qsizetype i = 0; i < names.size(); ++i)
        result.append(names.at(i));
    return result;
}

QStringList sorted(const NameList &names)
{
    QStringList result = toList(names);
    result.sort();
    return result;
}

// The list box's order of the names.
QStringList listOrder(const NameList &names)
{
    NameListModel model;
    model.setNames(names);
    QStringList result;
    for (int row = 0; row < model.count(); ++row)
        result.append(model.name(row));
    return result;
}

class Generator
{
public:
    explicit Generator(quint32 seed) : m_random(seed) {}

    int bounded(int n) { return int(m_random.bounded(n)); }

    QString text(int maxLength)
    {
        QString result;
        const int length = bounded(maxLength + 1);
        for (int i = 0; i < length; ++i)
            result += Alphabet.at(bounded(int(Alphabet.size())));
        return result;
    }

    QVariant maybeNull(const QString &value) { return bounded(10) == 0 ? QVariant() : value; }

    // The letter case of ASCII letters, or of all letters, changed here and
    // there.
    QString recased(QString text)
    {
        for (QChar &c : text) {
            if (bounded(2) == 0 && (c.unicode() < 128 || bounded(3) == 0))
                c = c.isUpper() ? c.toLower() : c.toUpper();
        }
        return text;
    }

    // A keyword as a user might type it: a piece of an entry's text, with
    // its case changed, a wildcard put in, or something odd.
    QString keyword(const QList<QVariantHash> &entries)
    {
        switch (bounded(12)) {
        case 0:
            return text(3);
        case 1: {
            static const QStringList odd = {"%",  "_", "'",  "\\", "\\%", "%%", "__",
                                            "''", " ", "a%", "%a", "窗",  "Σ",  "\r\n"};
            return odd.at(bounded(int(odd.size())));
        }
        default:
            break;
        }
        const QVariantHash &entry = entries.at(bounded(int(entries.size())));
        static const QStringList columns = {"name", "explain", "other", "others", "declare"};
        const QString source = entry.value(columns.at(bounded(int(columns.size())))).toString();
        if (source.isEmpty())
            return text(2);
        const int length = 1 + bounded(6);
        const int from = bounded(int(std::max<qsizetype>(1, source.size() - length + 1)));
        QString piece = recased(source.mid(from, length));
        if (bounded(5) == 0 && !piece.isEmpty())
            piece[bounded(int(piece.size()))] = QLatin1Char('_');
        if (bounded(5) == 0)
            piece.insert(bounded(int(piece.size()) + 1), QLatin1Char('%'));
        return piece;
    }

private:
    QRandomGenerator m_random;
};

} // namespace

class TestEngines : public QObject
{
    Q_OBJECT

private slots:
    void sameOnBothEngines();
};

void TestEngines::sameOnBothEngines()
{
    Generator generate(20240615);
    QList<QVariantHash> entries;
    QSet<QString> names;
    QStringList libraries = Catalog::libraries();
    libraries << "USER32"
              << "Kernel32"
              << " gdi32"
              << "kernel32.dll"
              << "";
    while (entries.size() < 800) {
        QString name = generate.text(12).trimmed();
        if (name.isEmpty() || name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n')))
            continue;
        // Names are unique with ASCII letters folded.
        if (names.contains(PostgresEngine::folded(name)))
            continue;
        names.insert(PostgresEngine::folded(name));
        entries.append({
            {"name", name},
            {"libsclass",
             generate.maybeNull(libraries.at(generate.bounded(int(libraries.size()))))},
            {"class", generate.bounded(18) - 2},
            {"win95", "Yes"},
            {"winnt", "No"},
            {"explain", generate.maybeNull(generate.text(40))},
            {"declare", generate.text(30)},
            {"others", generate.maybeNull(generate.text(40))},
            {"other", generate.maybeNull(generate.text(20))},
            {"recode", generate.text(20)},
            {"sign", generate.bounded(5) == 0},
        });
    }

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lumidex.mdb"));
    TestServer &server = TestServer::instance();
    const QString database = server.createDatabase();
    for (const DatabaseSettings &target :
         {DatabaseSettings::forFile(file), server.settings(database)}) {
        DatabaseBuilder builder(target);
        for (const QVariantHash &entry : std::as_const(entries))
            builder.addEntry(entry);
        builder.commit();
    }
    FunctionStore onFile(DatabaseSettings::forFile(file));
    FunctionStore onServer(server.settings(database));
    onFile.OpenStore();
    onServer.OpenStore();

    // The names, in the engines' order and in the list's.
    const NameList fileNames = onFile.ListAllNames();
    const NameList serverNames = onServer.ListAllNames();
    QCOMPARE(sorted(serverNames), sorted(fileNames));
    QCOMPARE(serverNames.size(), entries.size());
    QCOMPARE(toList(serverNames), toList(fileNames));
    QCOMPARE(listOrder(serverNames), listOrder(fileNames));
    QCOMPARE(sorted(onServer.ListBookmarkedNames()), sorted(onFile.ListBookmarkedNames()));

    // An entry found by its name in another letter case, or not found.
    for (int i = 0; i < 500; ++i) {
        const QString name = generate.recased(
            entries.at(generate.bounded(int(entries.size()))).value("name").toString());
        const auto fromFile = onFile.OpenEntryByName(name);
        const auto fromServer = onServer.OpenEntryByName(name);
        QCOMPARE(bool(fromServer), bool(fromFile));
        if (!fromFile)
            continue;
        QCOMPARE(fromServer->name, fromFile->name);
        QCOMPARE(fromServer->library, fromFile->library);
        QCOMPARE(fromServer->category, fromFile->category);
        QCOMPARE(fromServer->description, fromFile->description);
        QCOMPARE(fromServer->notes, fromFile->notes);
        QCOMPARE(fromServer->other, fromFile->other);
        QCOMPARE(fromServer->example, fromFile->example);
        QCOMPARE(fromServer->bookmarked, fromFile->bookmarked);
    }

    // The search, with and without filters.
    int found = 0;
    for (int i = 0; i < 3000; ++i) {
        const QString keyword = generate.keyword(entries);
        std::optional<QString> library;
        std::optional<int> category;
        if (generate.bounded(4) == 0)
            library = generate.recased(libraries.at(generate.bounded(int(libraries.size()))));
        if (generate.bounded(4) == 0)
            category = generate.bounded(18) - 2;
        const QStringList fromFile = sorted(onFile.SearchNames(keyword, library, category));
        const QStringList fromServer = sorted(onServer.SearchNames(keyword, library, category));
        QVERIFY2(fromServer == fromFile,
                 qPrintable(QStringLiteral("keyword \"%1\", library %2, category %3: "
                                           "%4 on the file, %5 on the server")
                                .arg(keyword, library.value_or(QStringLiteral("(none)")))
                                .arg(category.value_or(-99))
                                .arg(fromFile.size())
                                .arg(fromServer.size())));
        found += int(fromFile.size() > 0 && fromFile.size() < entries.size());
    }
    // The keywords tell the entries apart, mostly.
    QVERIFY2(found > 1500, qPrintable(QString::number(found)));
    server.dropDatabase(database);
}

QTEST_GUILESS_MAIN(TestEngines)
#include "tst_engines.moc"
