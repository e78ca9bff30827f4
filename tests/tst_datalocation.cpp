// Where the program finds its database and its settings: beside the
// executable when the file is there (a build folder, a portable copy), else in
// the user's own folders, where the database is made on first start from the
// installed sample.

#include "datalocation.h"
#include "functionstore.h"
#include "sortedlistbox.h"
#include "testdatabase.h"
#include "testmain.h"
#include "tform1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

class TestDataLocation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void database_data();
    void database();
    void settings_data();
    void settings();
    void buildFolder();

private:
    QString userData() const { return m_home.filePath(QStringLiteral("data/lumidex")); }
    QString userConfig() const { return m_home.filePath(QStringLiteral("config/lumidex")); }

    QTemporaryDir m_home;
    QTemporaryDir m_install; // bin/ and share/lumidex/, as an installation lays them out
};

static void writeFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

static QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestDataLocation::initTestCase()
{
    QVERIFY(m_home.isValid());
    QVERIFY(m_install.isValid());
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
    qunsetenv("LUMIDEX_DATABASE_PASSWORD");
}

void TestDataLocation::init()
{
    for (const QString &dir : {m_home.path(), m_install.path()}) {
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
    }
    QVERIFY(QDir().mkpath(m_install.filePath(QStringLiteral("bin"))));
}

void TestDataLocation::database_data()
{
    QTest::addColumn<bool>("beside");         // lumidex.mdb beside the executable
    QTest::addColumn<bool>("installed");      // the sample in share/lumidex, read-only
    QTest::addColumn<QByteArray>("usersOwn"); // the user's database before the start
    QTest::addColumn<bool>("inUsersFolder");
    QTest::addColumn<bool>("provided");
    QTest::addColumn<QString>("usersAfter"); // "sample", "own" or "none"

    QTest::newRow("build folder or portable copy")
        << true << true << QByteArray() << false << true << "none";
    QTest::newRow("beside wins over the user's database")
        << true << true << QByteArray("own") << false << true << "own";
    QTest::newRow("installed, first start")
        << false << true << QByteArray() << true << true << "sample";
    QTest::newRow("installed, later start keeps the user's changes")
        << false << true << QByteArray("own") << true << true << "own";
    QTest::newRow("installed without the sample")
        << false << false << QByteArray() << true << false << "none";
}

void TestDataLocation::database()
{
    QFETCH(bool, beside);
    QFETCH(bool, installed);
    QFETCH(QByteArray, usersOwn);
    QFETCH(bool, inUsersFolder);
    QFETCH(bool, provided);
    QFETCH(QString, usersAfter);

    const QString bin = m_install.filePath(QStringLiteral("bin"));
    const QString sample = m_install.filePath(QStringLiteral("share/lumidex/lumidex.mdb"));
    const QString usersFile = QDir(userData()).filePath(QStringLiteral("lumidex.mdb"));
    if (beside)
        writeFile(QDir(bin).filePath(QStringLiteral("lumidex.mdb")), "beside");
    if (installed) {
        QVERIFY(QDir().mkpath(QFileInfo(sample).absolutePath()));
        TestDatabase::build(sample, {TestDatabase::entry(QStringLiteral("GetDC")),
                                     TestDatabase::entry(QStringLiteral("Sleep"))});
        QVERIFY(
            QFile::setPermissions(sample, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    if (!usersOwn.isEmpty())
        writeFile(usersFile, usersOwn);

    const DataLocation location(bin);
    QCOMPARE(location.installedSample(), sample);
    QCOMPARE(location.databaseDirectory(), inUsersFolder ? userData() : bin);
    QCOMPARE(location.provideDatabase(), provided);
    if (usersAfter == QLatin1String("none")) {
        QVERIFY(!QFileInfo::exists(userData()) ||
                QDir(userData()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    } else if (usersAfter == QLatin1String("own")) {
        QCOMPARE(readFile(usersFile), usersOwn);
    } else {
        QCOMPARE(QDir(userData()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"lumidex.mdb"});
        QCOMPARE(readFile(usersFile), readFile(sample));
        QVERIFY(QFileInfo(usersFile).permissions() & QFile::WriteOwner);
        // The copy is a database the window opens.
        TForm1 form(location.databaseDirectory());
        QCOMPARE(form.findChild<SortedListBox *>(QStringLiteral("ListBox1"))->count(), 2);
    }
}

void TestDataLocation::settings_data()
{
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("inUsersFolder");
    QTest::newRow("lumidex.ini beside the executable") << true << false;
    QTest::newRow("the user's configuration folder") << false << true;
}

void TestDataLocation::settings()
{
    QFETCH(bool, beside);
    QFETCH(bool, inUsersFolder);
    const QString bin = m_install.filePath(QStringLiteral("bin"));
    if (beside)
        writeFile(QDir(bin).filePath(QStringLiteral("lumidex.ini")), "[General]\n");
    QCOMPARE(DataLocation(bin).settingsDirectory(), inUsersFolder ? userConfig() : bin);
}

// The window of the build folder opens the database beside the executable
// and makes no copy; the password comes from the user's lumidex.ini, since
// none is beside the executable.
void TestDataLocation::buildFolder()
{
    const QString bin = QCoreApplication::applicationDirPath();
    QVERIFY2(QFileInfo::exists(QDir(bin).filePath(QStringLiteral("lumidex.mdb"))),
             "the sample database is built beside the tests");
    QVERIFY(!QFileInfo::exists(QDir(bin).filePath(QStringLiteral("lumidex.ini"))));
    writeFile(QDir(userConfig()).filePath(QStringLiteral("lumidex.ini")),
              "[General]\nDatabasePassword=geheim8\n");
    const DataLocation location = DataLocation::ofProgram();
    QCOMPARE(location.databaseDirectory(), bin);
    QCOMPARE(FunctionStore::readDatabasePassword(location.settingsDirectory()),
             QStringLiteral("geheim8"));
    TForm1 form;
    QVERIFY(form.findChild<SortedListBox *>(QStringLiteral("ListBox1"))->count() > 0);
    QVERIFY(!QFileInfo::exists(userData()));
}

LUMIDEX_TEST_MAIN(TestDataLocation)
#include "tst_datalocation.moc"
