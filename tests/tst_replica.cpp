// Readers on a replica: a primary server and its hot-standby replica
// (streaming replication, pg_basebackup -R) on this machine. The program on
// the replica browses and searches what was saved on the primary, and is
// told plainly that the replica takes no changes.

#include "boxanswerer.h"
#include "databasebuilder.h"
#include "formdriver.h"
#include "localserver.h"
#include "sortedlistbox.h"
#include "testdatabase.h"
#include "testmain.h"
#include "testserver.h"

#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QThread>

namespace {

// Only a fragment of the refusal: the checks use contains(), so the box may hold other text around
// it.
const QString ReadOnly = QStringLiteral("所连接的数据库服务器是只读的备用服务器");

} // namespace

class TestReplica : public QObject
{
    Q_OBJECT

private slots:
    void replicaReadsAndRefusesWrites();
};

// The steps build on each other: the replica is made from a primary that already holds two
// entries, the third arrives by replication, and the refusal checks count boxes from the start of
// the test.
void TestReplica::replicaReadsAndRefusesWrites()
{
    const QString base = QDir::tempPath() + QStringLiteral("/lumidex-%1-XXXXXX");
    // Both folders are declared before the servers that use them, so at the end of the test each
    // LocalServer is destroyed before its folder is removed.
    QTemporaryDir primaryDir(base.arg(QStringLiteral("primary")));
    QTemporaryDir replicaDir(base.arg(QStringLiteral("replica")));
    LocalServer primary(primaryDir.path());
    primary.start({QStringLiteral("fsync=off")});
    // Roles belong to the whole server and a standby cannot create its own, so the replica gets
    // them from the primary.
    TestServer::addRoles(primary);
    const QString name = QStringLiteral("lumidex");
    primary.exec(QStringLiteral("postgres"), {QStringLiteral("CREATE DATABASE lumidex")});
    {
        DatabaseBuilder builder(TestServer::settings(primary, name, LocalServer::superuser()));
        builder.addEntry(TestDatabase::entry(QStringLiteral("Alpha")));
        builder.addEntry(TestDatabase::entry(QStringLiteral("Beta")));
        builder.commit();
    }
    LocalServer replica(replicaDir.path());
    replica.startAsReplicaOf(primary);
    // Proves that the second server really is a standby; otherwise the refusals below would have
    // another cause.
    QCOMPARE(replica.queryValue(name, QStringLiteral("SELECT pg_is_in_recovery()")),
             QStringLiteral("t"));

    QTemporaryDir onPrimary, onReplica;
    TestServer::writeSettings(onPrimary.path(),
                              TestServer::settings(primary, name, TestServer::editor()));
    // The same user as on the primary, where saving succeeds, so a refusal here comes from the
    // server and not from missing rights.
    TestServer::writeSettings(onReplica.path(),
                              TestServer::settings(replica, name, TestServer::editor()));

    // An entry saved on the primary.
    BoxAnswerer boxes({QMessageBox::Ok});
    {
        FormDriver f(onPrimary.path());
        // The first click starts add mode, the second one below saves.
        f.click("Button7");
        f.type("Edit4", QStringLiteral("FromPrimary"));
        f.retype("Memo1", QStringLiteral("Declare Function FromPrimary Lib \"advapi32.dll\" ()"));
        f.type("Memo4", QStringLiteral("saved on the primary"));
        f.click("Button7");
        QCOMPARE(f.status(), QStringLiteral("当前函数已保存"));
    }
    QDeadlineTimer deadline(30000);
    // Replication runs behind the primary's commit, so the count is polled every 20 ms for up to
    // 30 s. Three is Alpha, Beta and FromPrimary.
    while (replica.queryValue(name, QStringLiteral("SELECT count(*) FROM winfun")) !=
           QLatin1String("3")) {
        QVERIFY2(!deadline.hasExpired(), "the replica did not receive the new entry");
        QThread::msleep(20);
    }

    // The program started on the replica lists it, shows it, finds it.
    FormDriver f(onReplica.path());
    // Still one box, so opening the database on the replica raised none.
    QCOMPARE(boxes.count(), 1); // the confirmation on the primary
    QCOMPARE(f.items(QStringLiteral("ListBox1")), (QStringList{"Alpha", "Beta", "FromPrimary"}));
    f.showEntry("FromPrimary");
    QCOMPARE(f.child<QPlainTextEdit>("Memo4")->toPlainText(),
             QStringLiteral("saved on the primary"));
    f.child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    f.type("Edit2", QStringLiteral("primary"));
    f.click("Button3");
    QCOMPARE(f.items(QStringLiteral("ListBox2")), QStringList{"FromPrimary"});

    // Every write is refused, and says why: a modification, a bookmark, a
    // new entry.
    f.type("Memo4", QStringLiteral(" changed"));
    f.click("Button8");
    // One box before, then the confirmation and the refusal: 1 + 2 = 3.
    QCOMPARE(boxes.count(), 3);
    QVERIFY2(boxes.last().text.contains(ReadOnly), qPrintable(boxes.last().text));
    QCOMPARE(boxes.last().icon, QMessageBox::Information);
    f.child<QTabWidget>("PageControl1")->setCurrentIndex(2);
    f.click("Button6");
    // A bookmark asks for no confirmation, so the refusal is the only new box.
    QCOMPARE(boxes.count(), 4);
    QVERIFY2(boxes.last().text.contains(ReadOnly), qPrintable(boxes.last().text));
    QCOMPARE(f.items(QStringLiteral("ListBox3")), QStringList{});
    f.click("Button7");
    f.type("Edit4", QStringLiteral("OnReplica"));
    f.retype("Memo1", QStringLiteral("Declare Function OnReplica Lib \"advapi32.dll\" ()"));
    f.click("Button7");
    // Confirmation and refusal again: 4 + 2 = 6.
    QCOMPARE(boxes.count(), 6);
    QVERIFY2(boxes.last().text.contains(ReadOnly), qPrintable(boxes.last().text));
    QVERIFY(!f.child<QLineEdit>("Edit4")->isReadOnly()); // still adding, nothing lost
    // A new entry that got through would make this 4, and a modification would leave " changed" at
    // the end of the text below.
    QCOMPARE(primary.queryValue(name, QStringLiteral("SELECT count(*) FROM winfun")),
             QStringLiteral("3"));
    QCOMPARE(primary.queryValue(name, QStringLiteral("SELECT \"explain\" FROM winfun"
                                                     " WHERE name = 'FromPrimary'")),
             QStringLiteral("saved on the primary"));
}

LUMIDEX_TEST_MAIN(TestReplica)
#include "tst_replica.moc"
