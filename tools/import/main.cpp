// lumidex-import: converts the function table of a Microsoft Access database
// into the program's own database file.

#include "commandline.h"
#include "databaseoptions.h"
#include "datalocation.h"
#include "importerror.h"
#include "importjob.h"
#include "mdbreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

#include <clocale>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// stderr as it was at the start: libmdb's calls silence the real one.
int originalStderr = STDERR_FILENO;

void say(const char *text)
{
    const ssize_t written = write(originalStderr, text, std::strlen(text));
    (void)written;
}

// Ctrl+C, and also a crash of libmdb on a damaged file or a stop of the
// process, ends the import at once: libmdb may be looping in a damaged file,
// so there is no waiting for the next row. The file being written goes.
void onSignal(int signal)
{
    const bool removed = ImportJob::removeFileInProgress();
    if (signal == SIGINT || signal == SIGTERM || signal == SIGHUP)
        say("lumidex-import: 导入已中断。");
    else
        say("lumidex-import: 读取源文件时出错而终止，文件可能已损坏。");
    say(removed ? "未完成的文件已删除，目标文件未作改动。\n" : "\n");
    _exit(1);
}

void handleSignals()
{
    originalStderr = dup(STDERR_FILENO);
    if (originalStderr < 0)
        originalStderr = STDERR_FILENO;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(signal, &action, nullptr);
}

QString defaultTarget()
{
    return DataLocation::ofProgram().databaseFile();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Numbers and dates come from libmdb as text; read them in the C locale.
    std::setlocale(LC_NUMERIC, "C");
    QTextStream out(stdout);
    QTextStream err(stderr);

    CommandLine commandLine(QStringLiteral(
        "把 Access 数据库文件 SOURCE.mdb 中的表 winfun 导入为本程序的数据库 TARGET。\n"
        "加上 --server 等选项时导入数据库服务器上的数据库（不给 TARGET），在一个事务中\n"
        "写入；服务器上已有函数表时，须加 --replace 才取代它。\n"
        "\n"
        "退出码: 0 成功，1 导入失败（未写入任何文件），2 命令行有误。"));
    commandLine.addOption(
        {QStringLiteral("replace"), QStringLiteral("TARGET 已存在时替换它。新数据库完整写好后才\n"
                                                   "取代旧文件，导入失败时旧文件保持不变。")});
    commandLine.addOption({QStringLiteral("charset"),
                           QStringLiteral("Access 97 (Jet 3) 文件中文本的代码页，默认为\n"
                                          "%1 (GBK)。Access 2000 及以后的文件以 Unicode\n"
                                          "保存文本，不受此选项影响。")
                               .arg(QLatin1String(MdbReader::DefaultJet3Charset)),
                           QStringLiteral("CHARSET"),
                           QString::fromLatin1(MdbReader::DefaultJet3Charset)});
    DatabaseOptions::add(commandLine);
    commandLine.addArgument(QStringLiteral("SOURCE.mdb"), QStringLiteral("要导入的 Access 文件。"));
    commandLine.addArgument(QStringLiteral("TARGET"),
                            QStringLiteral("要写成的数据库文件，默认为\n%1").arg(defaultTarget()),
                            CommandLine::Arity::Optional);
    if (const std::optional<int> exitCode = commandLine.process())
        return *exitCode;
    const bool replace = commandLine.isSet(QStringLiteral("replace"));
    const QString charset = commandLine.value(QStringLiteral("charset"));
    const QStringList files = commandLine.arguments();
    const QString source = files.at(0);
    const QString target = files.size() > 1 ? files.at(1) : defaultTarget();
    const bool onServer = DatabaseOptions::serverGiven(commandLine);
    if (onServer && files.size() > 1)
        return commandLine.fail(QStringLiteral("导入服务器时不给 TARGET。"));
    // The user's data folder is the program's to make; a named target's
    // folder must be there.
    if (files.size() == 1 && !onServer)
        QDir().mkpath(QFileInfo(target).absolutePath());

    handleSignals();

    const bool terminal = isatty(STDOUT_FILENO);
    bool progressShown = false;
    try {
        ImportJob job =
            onServer ? ImportJob(DatabaseOptions::server(
                                     commandLine, DataLocation::ofProgram().settingsDirectory()),
                                 replace)
                     : ImportJob(target, replace);
        job.checkTarget();
        MdbReader reader(source, charset);
        QElapsedTimer sinceLine;
        sinceLine.start();
        const ImportSummary summary = job.run(reader, [&](qint64 done, qint64 total) {
            if (!terminal || sinceLine.elapsed() < 1000)
                return;
            sinceLine.restart();
            out << "\r已导入 " << done;
            if (total >= 0)
                out << " / " << total;
            out << " 行" << Qt::flush;
            progressShown = true;
        });
        if (progressShown)
            out << "\n";
        out << "源文件: " << source << "，格式 " << reader.formatName() << "\n";
        out << summary.report(job.targetName());
    } catch (const ImportError &e) {
        if (progressShown)
            out << "\n" << Qt::flush;
        err << "lumidex-import: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
