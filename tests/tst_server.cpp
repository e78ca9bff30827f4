// The window on a PostgreSQL server, in what only a server has: the reasons a
// database cannot be opened, several people at once, and the rights of a
// user. Runs on the test run's server (LUMIDEX_TEST_ENGINE=postgresql).

#include "boxanswerer.h"
#include "formdriver.h"
#include "functionstore.h"
#include "sortedlistbox.h"
#include "testdatabase.h"
#include "testmain.h"
#include "testserver.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace {

const QString CannotOpen = QStringLiteral("系统提示:打开ACCESS数据库错误。");
const QString ConfirmAdd = QStringLiteral("是否真要添加刚才所写的函数？");
const QString ConfirmModify = QStringLiteral("是否真要更新当前函数的内容？");
const QString Duplicate = QStringLiteral("\n系统提示:函数名重复，函数名是唯一值");
const QString Changed =
    QStringLiteral("\n系统提示:当前函数在显示之后已被他人修改，这次修改没有写入。"
                   "请重新显示该函数，再作修改");

// Every message Qt and the program log while the test runs.
QStringList &logged()
{
    static QStringList messages;
    return messages;
}

void keep(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logged().append(message);
}

QString text(const FormDriver &f, const char *memo)
{
    return f.child<QPlainTextEdit>(memo)->toPlainText();
}

// Starts a new entry of that name with a declaration that passes the checks.
void typeNewEntry(FormDriver &f, const QString &name)
{
    f.click("Button7");
    f.type("Edit4", name);
    f.retype("Memo1", QStringLiteral("Declare Function %1 Lib \"advapi32.dll\" ()").arg(name));
    f.type("Memo4", QStringLiteral("typed by the user"));
}

bool inAddMode(const FormDriver &f)
{
    return !f.child<QLineEdit>("Edit4")->isReadOnly();
}

} // namespace

class TestServerWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cannotOpen_data();
    void cannotOpen();
    void twoModify_data();
    void twoModify();
    void twoAddTheSameName_data();
    void twoAddTheSameName();
    void bookmarksAreEachUsersOwn();
    void readerMayNotChange();
};

void TestServerWindow::initTestCase()
{
    QVERIFY(TestDatabase::onServer());
    qInstallMessageHandler(keep);
}

// Each reason a server database cannot be opened gets the start-up box of a
// database that cannot be opened, saying which reason it is, and later
// commands say it again; no text shown or logged holds the password.
void TestServerWindow::cannotOpen_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("server unreachable") << "unreachable"
                                        << "无法连接数据库服务器";
    QTest::newRow("wrong password") << "password"
                                    << "用户名或密码不正确";
    QTest::newRow("no password") << "no password"
                                 << "但没有设置 DatabasePassword";
    QTest::newRow("unknown user") << "user"
                                  << "用户名或密码不正确";
    QTest::newRow("missing database") << "database"
                                      << "上没有数据库 nosuchdb";
    QTest::newRow("missing table") << "table"
                                   << "中没有表 winfun";
    QTest::newRow("unknown engine") << "engine"
                                    << "Engine=Oracle 不是本程序支持的数据库";
}

void TestServerWindow::cannotOpen()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    TestDatabase db({TestDatabase::entry("Alpha")});
    if (fault == QLatin1String("table"))
        db.exec("DROP TABLE winfun CASCADE");
    QTemporaryDir dir, nowhere;
    DatabaseSettings s = db.settings();
    const QString password = s.password;
    QString engine = QStringLiteral("PostgreSQL");
    if (fault == QLatin1String("unreachable"))
        s.host = nowhere.path(); // a folder without the server's socket
    else if (fault == QLatin1String("password"))
        s.password = QStringLiteral("Wr0ng'pw;") + password;
    else if (fault == QLatin1String("no password"))
        s.password.clear();
    else if (fault == QLatin1String("user"))
        s.user = QStringLiteral("mallory");
    else if (fault == QLatin1String("database"))
        s.name = QStringLiteral("nosuchdb");
    else if (fault == QLatin1String("engine"))
        engine = QStringLiteral("Oracle");
    TestServer::writeSettings(dir.path(), s, engine);
    logged().clear();

    BoxAnswerer boxes;
    FormDriver f(dir.path());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().title, QStringLiteral("错误"));
    QCOMPARE(boxes.last().icon, QMessageBox::Information);
    const QStringList lines = boxes.last().text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), CannotOpen);
    QVERIFY2(lines.at(1).contains(reason), qPrintable(lines.at(1)));
    QCOMPARE(f.child<SortedListBox>("ListBox1")->count(), 0);
    QCOMPARE(f.panel(2), QString());

    // A later command tries again and says why it failed once more.
    f.child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    f.click("Button3");
    QCOMPARE(boxes.count(), 2);
    QVERIFY2(boxes.last().text.contains(reason), qPrintable(boxes.last().text));

    for (const QString &secret : {password, s.password}) {
        if (secret.isEmpty())
            continue;
        for (const auto &box : boxes.boxes())
            QVERIFY2(!box.text.contains(secret) && !box.informativeText.contains(secret) &&
                         !box.detailedText.contains(secret),
                     qPrintable(box.text));
        for (const QString &message : std::as_const(logged()))
            QVERIFY2(!message.contains(secret), qPrintable(message));
    }
}

// Two editors show the same entry and both modify it: the second finds it
// changed, is told so, and nothing of the second is written, also when the
// first writes while the second is confirming. The second keeps what was
// typed, and can modify once the entry is shown anew.
void TestServerWindow::twoModify_data()
{
    QTest::addColumn<bool>("whileConfirming");
    QTest::newRow("changed before the second modifies") << false;
    QTest::newRow("changed while the second confirms") << true;
}

void TestServerWindow::twoModify()
{
    QFETCH(bool, whileConfirming);
    TestDatabase db({TestDatabase::entry("Shared"), TestDatabase::entry("Other")});
    QTemporaryDir bobsDir;
    db.connectAs(TestServer::otherEditor(), bobsDir.path());
    FormDriver alice(db.directory());
    FormDriver bob(bobsDir.path());
    alice.showEntry("Shared");
    bob.showEntry("Shared");

    BoxAnswerer boxes({QMessageBox::Ok});
    const auto aliceModifies = [&] {
        alice.type("Memo4", QStringLiteral(" alice"));
        alice.click("Button8");
        QCOMPARE(alice.status(), QStringLiteral("当前函数已被修改"));
    };
    if (!whileConfirming)
        aliceModifies();
    bob.type("Memo4", QStringLiteral(" bob"));
    const QString bobsStatus = bob.status();
    const int before = boxes.count();
    // A modification in another window: the test's own connection, as a
    // box of the second window is open.
    if (whileConfirming)
        boxes.whileNextBoxIsOpen([&] {
            FunctionStore store(db.settings(TestServer::editor()));
            FunctionEntry entry = *store.OpenEntryByName(QStringLiteral("Shared"));
            entry.description += QStringLiteral(" alice");
            store.UpdateCurrentEntry(entry);
        });
    bob.click("Button8");
    const auto shown = boxes.since(before);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).text, ConfirmModify);
    QCOMPARE(shown.at(1).text, Changed);
    QCOMPARE(shown.at(1).icon, QMessageBox::Information);
    QCOMPARE(bob.status(), bobsStatus);
    QCOMPARE(text(bob, "Memo4"), QStringLiteral("说明 Shared bob"));
    QCOMPARE(db.row("Shared").value("explain").toString(), QStringLiteral("说明 Shared alice"));

    // Shown anew, the entry is the first editor's, and the second's change
    // goes over it.
    bob.showEntry("Shared");
    QCOMPARE(text(bob, "Memo4"), QStringLiteral("说明 Shared alice"));
    bob.type("Memo4", QStringLiteral(" bob"));
    bob.click("Button8");
    QCOMPARE(bob.status(), QStringLiteral("当前函数已被修改"));
    QCOMPARE(db.row("Shared").value("explain").toString(), QStringLiteral("说明 Shared alice bob"));
    // The second's window now holds the new version: a further change goes too.
    bob.type("Memo3", QStringLiteral(" again"));
    bob.click("Button8");
    QCOMPARE(bob.status(), QStringLiteral("当前函数已被修改"));
    QCOMPARE(db.row("Shared").value("recode").toString(), QStringLiteral("例子 Shared again"));
    QCOMPARE(db.count(), 2);
}

// Two editors add the same name at once (the other while the first
// confirms): one entry is stored, the first is told of the duplicate and
// keeps add mode with what was typed.
void TestServerWindow::twoAddTheSameName_data()
{
    QTest::addColumn<QString>("othersName");
    QTest::newRow("the same name") << "NewFunc";
    QTest::newRow("in other letters' case") << "NEWFUNC";
}

void TestServerWindow::twoAddTheSameName()
{
    QFETCH(QString, othersName);
    TestDatabase db({TestDatabase::entry("Existing")});
    FormDriver f(db.directory());
    typeNewEntry(f, QStringLiteral("NewFunc"));
    const QString typed = text(f, "Memo4");

    BoxAnswerer boxes({QMessageBox::Ok});
    boxes.whileNextBoxIsOpen([&] {
        FunctionStore store(db.settings(TestServer::otherEditor()));
        FunctionEntry entry;
        entry.name = othersName;
        entry.description = QStringLiteral("the other's");
        store.InsertEntry(entry);
    });
    f.click("Button7");
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.boxes().at(0).text, ConfirmAdd);
    QCOMPARE(boxes.last().text, Duplicate);
    QVERIFY(inAddMode(f));
    QCOMPARE(f.child<QLineEdit>("Edit4")->text(), QStringLiteral("NewFunc"));
    QCOMPARE(text(f, "Memo4"), typed);
    QCOMPARE(f.status(), QStringLiteral("处于添加函数状态"));
    QCOMPARE(db.count(), 2);
    QCOMPARE(db.row(othersName).value("explain").toString(), QStringLiteral("the other's"));
    QCOMPARE(f.items(QStringLiteral("ListBox1")), QStringList{"Existing"});
}

// Each user's bookmarks are the user's own: what one adds or removes never
// shows in another's list, now or after a restart.
void TestServerWindow::bookmarksAreEachUsersOwn()
{
    TestDatabase db({TestDatabase::entry("Alpha"), TestDatabase::entry("Beta"),
                     TestDatabase::entry("Gamma", {{"sign", true}})});
    QTemporaryDir bobsDir;
    db.connectAs(TestServer::otherEditor(), bobsDir.path());
    {
        FormDriver alice(db.directory());
        FormDriver bob(bobsDir.path());
        QCOMPARE(alice.items(QStringLiteral("ListBox3")), QStringList{"Gamma"});
        QCOMPARE(bob.items(QStringLiteral("ListBox3")), QStringList{});

        bob.showEntry("Beta");
        bob.child<QTabWidget>("PageControl1")->setCurrentIndex(2);
        bob.click("Button6");
        QCOMPARE(bob.items(QStringLiteral("ListBox3")), QStringList{"Beta"});
        alice.showEntry("Beta");
        alice.child<QTabWidget>("PageControl1")->setCurrentIndex(2);
        alice.click("Button6");
        QCOMPARE(alice.items(QStringLiteral("ListBox3")), (QStringList{"Beta", "Gamma"}));
        // Already bookmarked by the other user does not count.
        bob.showEntry("Gamma");
        bob.child<QTabWidget>("PageControl1")->setCurrentIndex(2);
        bob.click("Button6");
        QCOMPARE(bob.items(QStringLiteral("ListBox3")), (QStringList{"Beta", "Gamma"}));
        QVERIFY(bob.select("ListBox3", "Beta"));
        bob.click("Button4");
        QCOMPARE(bob.items(QStringLiteral("ListBox3")), QStringList{"Gamma"});
    }
    FormDriver alice(db.directory());
    FormDriver bob(bobsDir.path());
    QCOMPARE(alice.items(QStringLiteral("ListBox3")), (QStringList{"Beta", "Gamma"}));
    QCOMPARE(bob.items(QStringLiteral("ListBox3")), QStringList{"Gamma"});
    QCOMPARE(db.count("sign"), 2); // alice's
}

// A user with read rights only browses, searches and keeps bookmarks; saving
// and modifying say plainly that the user may not change the database, and
// nothing changes.
void TestServerWindow::readerMayNotChange()
{
    TestDatabase db({TestDatabase::entry("Alpha"), TestDatabase::entry("Beta")});
    QTemporaryDir carolsDir;
    db.connectAs(TestServer::reader(), carolsDir.path());
    FormDriver f(carolsDir.path());
    QCOMPARE(f.items(QStringLiteral("ListBox1")), (QStringList{"Alpha", "Beta"}));
    f.showEntry("Beta");
    QCOMPARE(text(f, "Memo4"), QStringLiteral("说明 Beta"));
    f.child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    f.type("Edit2", QStringLiteral("alp"));
    f.click("Button3");
    QCOMPARE(f.items(QStringLiteral("ListBox2")), QStringList{"Alpha"});
    f.child<QTabWidget>("PageControl1")->setCurrentIndex(2);
    f.click("Button6");
    QCOMPARE(f.items(QStringLiteral("ListBox3")), QStringList{"Beta"});
    QVERIFY(f.select("ListBox3", "Beta"));
    f.click("Button4");
    QCOMPARE(f.items(QStringLiteral("ListBox3")), QStringList{});
    const QVariantHash beta = db.row("Beta");

    BoxAnswerer boxes({QMessageBox::Ok});
    f.type("Memo4", QStringLiteral(" changed"));
    const QString status = f.status();
    f.click("Button8");
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.boxes().at(0).text, ConfirmModify);
    QVERIFY2(boxes.last().text.contains(QStringLiteral("没有修改数据库的权限")),
             qPrintable(boxes.last().text));
    QCOMPARE(boxes.last().icon, QMessageBox::Information);
    QCOMPARE(f.status(), status);
    QCOMPARE(text(f, "Memo4"), QStringLiteral("说明 Beta changed"));

    typeNewEntry(f, QStringLiteral("NewFunc"));
    f.click("Button7");
    QCOMPARE(boxes.count(), 4);
    QCOMPARE(boxes.boxes().at(2).text, ConfirmAdd);
    QVERIFY2(boxes.last().text.contains(QStringLiteral("没有修改数据库的权限")),
             qPrintable(boxes.last().text));
    QVERIFY(inAddMode(f));
    QCOMPARE(text(f, "Memo4"), QStringLiteral("typed by the user"));

    QCOMPARE(db.count(), 2);
    QCOMPARE(db.row("Beta"), beta);
    QCOMPARE(f.items(QStringLiteral("ListBox1")), (QStringList{"Alpha", "Beta"}));
}

LUMIDEX_TEST_MAIN(TestServerWindow)
#include "tst_server.moc"
