// The command lines of every program: --help and --version answer and end
// the program; a wrong option or a missing argument is one line on stderr and
// exit code 2, and nothing else happens (lumidex-bench generates nothing).

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answers_data();
    void answers();

private:
    QTemporaryDir m_runtime;
    QTemporaryDir m_cache;
};

void TestCommandLine::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    QVERIFY(m_cache.isValid());
}

void TestCommandLine::answers_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // found in stdout
    QTest::addColumn<QString>("err"); // the one line of stderr contains it; empty: no stderr

    const QString bench = QStringLiteral("lumidex-bench");
    const QString cache = m_cache.path();
    const QString version = QStringLiteral(" " LUMIDEX_VERSION "\n");
    for (const QString &program :
         {QStringLiteral("lumidex"), QStringLiteral("lumidex-import"),
          QStringLiteral("lumidex-builddb"), QStringLiteral("lumidex-copydb"),
          QStringLiteral("lumidex-screenshot"), bench}) {
        const QByteArray p = program.toUtf8();
        QTest::newRow(p + " --help") << program << QStringList{"--help"} << 0 << "用法"
                                     << "";
        QTest::newRow(p + " -h") << program << QStringList{"-h"} << 0 << "--version"
                                 << "";
        QTest::newRow(p + " --version")
            << program << QStringList{"--version"} << 0 << program + version << "";
        QTest::newRow(p + " unknown option") << program << QStringList{"--hlep"} << 2 << ""
                                             << "未知选项“hlep”";
    }
    QTest::newRow("lumidex takes no argument") << "lumidex" << QStringList{"lumidex.mdb"} << 2 << ""
                                               << "多余的参数 lumidex.mdb";
    QTest::newRow("import without source") << "lumidex-import" << QStringList() << 2 << ""
                                           << "缺少参数 SOURCE.mdb";
    QTest::newRow("import with three files")
        << "lumidex-import" << QStringList{"a", "b", "c"} << 2 << ""
        << "多余的参数 c";
    QTest::newRow("import charset without name")
        << "lumidex-import" << QStringList{"a.mdb", "--charset"} << 2 << ""
        << "--charset";
    QTest::newRow("builddb without input") << "lumidex-builddb" << QStringList{"out.mdb"} << 2 << ""
                                           << "缺少参数 INPUT.jsonl";
    QTest::newRow("copydb without a direction")
        << "lumidex-copydb" << QStringList{"a.mdb"} << 2 << ""
        << "--to-server 或 --from-server";
    QTest::newRow("screenshot without file") << "lumidex-screenshot" << QStringList() << 2 << ""
                                             << "缺少参数 OUT.png";
    QTest::newRow("screenshot of a page that is not there")
        << "lumidex-screenshot" << QStringList{"out.png", "3"} << 2 << ""
        << "页面 3";
    // None of these may start the generation of a database.
    QTest::newRow("bench help with a cache")
        << bench << QStringList{"--cache", cache, "--help"} << 0 << "--sizes"
        << "";
    QTest::newRow("bench typo after options")
        << bench << QStringList{"--cache", cache, "--sizes", "10", "--size", "20"} << 2 << ""
        << "未知选项“size”";
    QTest::newRow("bench sizes that are no numbers")
        << bench << QStringList{"--cache", cache, "--sizes", "10,x"} << 2 << ""
        << "x";
    QTest::newRow("bench seed that is no number")
        << bench << QStringList{"--cache", cache, "--seed", "-1"} << 2 << ""
        << "-1";
    QTest::newRow("bench argument") << bench << QStringList{cache} << 2 << ""
                                    << "多余的参数";
}

void TestCommandLine::answers()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Else Qt says on stderr that it is missing.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_cache.path());
    process.start(QDir(QCoreApplication::applicationDirPath()).filePath(program), args);
    QVERIFY(process.waitForFinished(60000));
    const QString stdOut = QString::fromUtf8(process.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
    if (err.isEmpty()) {
        QCOMPARE(stdErr, QString());
    } else {
        QVERIFY2(stdErr.endsWith('\n') && stdErr.count('\n') == 1, qPrintable(stdErr));
        QVERIFY2(stdErr.startsWith(program + ": ") && stdErr.contains(err), qPrintable(stdErr));
        QCOMPARE(stdOut, QString());
    }
    // Nothing was made: no database generated, no picture, no output file.
    QCOMPARE(QDir(m_cache.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
