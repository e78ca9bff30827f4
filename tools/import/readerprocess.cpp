#include "readerprocess.h"

#include "importerror.h"
#include "mdbreader.h"
#include "readerchild.h"

#include <QElapsedTimer>
#include <QFile>

#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The sanitizers reserve terabytes of address space, so a limit of the
// address space cannot apply to their builds, and their quarantine keeps
// freed memory resident for a while.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

constexpr qint64 MiB = 1024 * 1024;
// How often the process's memory is looked at while it works.
constexpr int PollMs = 50;

} // namespace

ReaderProcess::Limits ReaderProcess::Limits::forFile(qint64 fileSize)
{
    // Reading holds one value at a time, in its stored form, as UTF-8, as
    // UTF-16 and in its message: a few times the largest value, which is at
    // most the file.
    qint64 memory = 256 * MiB + 6 * fileSize;
    const qint64 physical = qint64(sysconf(_SC_PHYS_PAGES)) * qint64(sysconf(_SC_PAGE_SIZE));
    if (physical > 0)
        memory = qMin(memory, qMax(256 * MiB, physical / 2));
    if (Sanitized)
        memory *= 4;
    // A sound file is read at several megabytes a second; a minute and a
    // second per megabyte leave room for a slow machine.
    const int cpu = int(qMin<qint64>(60 + fileSize / MiB, 24 * 3600));
    return {memory, cpu, 15000};
}

ReaderProcess::ReaderProcess(const QString &program, const QString &source,
                             const QString &jet3Charset, const Limits &limits)
    : m_source(source), m_limits(limits)
{
    const pid_t importer = getpid();
    m_process.setChildProcessModifier([limits, importer] {
        // In the new process before the program starts: only calls that are
        // safe there. It ends with the importer, however the importer ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != importer)
            _exit(1);
        const rlimit cpu = {rlim_t(limits.cpuSeconds), rlim_t(limits.cpuSeconds) + 5};
        setrlimit(RLIMIT_CPU, &cpu);
        // A crash leaves no core file behind in the user's folder.
        const rlimit core = {0, 0};
        setrlimit(RLIMIT_CORE, &core);
        if (!Sanitized) {
            // A backstop for a growth too quick for the watch on resident
            // memory; the program's libraries take address space of their own.
            const rlim_t space = rlim_t(2 * limits.memoryBytes + 1024 * MiB);
            const rlimit address = {space, space};
            setrlimit(RLIMIT_AS, &address);
        }
    });
    // What the reading process says on stderr is not libmdb's (it silences
    // libmdb) and is passed on.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, {QLatin1String(ReaderChild::Argument), source, jet3Charset});
    if (!m_process.waitForStarted(m_limits.silenceMs))
        throw ImportError(QStringLiteral("无法启动读取源文件 %1 的进程 %2：%3")
                              .arg(source, program, m_process.errorString()));
    try {
        const ReaderMessage opened = expect(ReaderMessage::Kind::Opened);
        m_format = opened.text;
        m_tables = opened.texts;
    } catch (const ImportError &) {
        end();
        throw;
    }
}

ReaderProcess::~ReaderProcess()
{
    end();
}

void ReaderProcess::end()
{
    // It only reads: nothing is lost by ending it at once, also in the
    // middle of a table.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
    m_reading = false;
}

void ReaderProcess::send(const ReaderMessage &message)
{
    m_process.write(message.frame());
    if (!m_process.waitForBytesWritten(m_limits.silenceMs) && m_process.bytesToWrite() > 0)
        ended();
}

void ReaderProcess::openTable(const QString &name)
{
    // The rows of a table opened before come to their end first.
    while (m_reading) {
        const ReaderMessage message = next();
        if (message.kind == ReaderMessage::Kind::End)
            m_reading = false;
        else if (message.kind == ReaderMessage::Kind::Failed)
            throw ImportError(message.text);
    }
    send(ReaderMessage(ReaderMessage::Kind::OpenTable, name));
    const ReaderMessage columns = expect(ReaderMessage::Kind::Columns);
    m_columns = columns.texts;
    m_rowCount = columns.count;
    m_reading = true;
}

bool ReaderProcess::readRow(QVariantHash &row)
{
    if (!m_reading)
        return false;
    const ReaderMessage message = next();
    switch (message.kind) {
    case ReaderMessage::Kind::Row:
        if (message.values.size() != m_columns.size())
            break;
        row.clear();
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            row.insert(m_columns.at(i), message.values.at(i));
        return true;
    case ReaderMessage::Kind::End:
        m_reading = false;
        return false;
    case ReaderMessage::Kind::Failed:
        m_reading = false;
        throw ImportError(message.text);
    default:
        break;
    }
    stop(QStringLiteral("读取进程的回答不合顺序"));
}

ReaderMessage ReaderProcess::expect(ReaderMessage::Kind kind)
{
    const ReaderMessage message = next();
    if (message.kind == ReaderMessage::Kind::Failed)
        throw ImportError(message.text);
    if (message.kind != kind)
        stop(QStringLiteral("读取进程的回答不合顺序"));
    return message;
}

ReaderMessage ReaderProcess::next()
{
    QElapsedTimer silence;
    silence.start();
    QElapsedTimer sinceLook;
    sinceLook.start();
    ReaderMessage message;
    for (;;) {
        const bool running = m_process.state() != QProcess::NotRunning;
        if (takeMessage(message))
            return message;
        if (!running)
            ended();
        const qint64 before = m_process.bytesAvailable();
        m_process.waitForReadyRead(PollMs);
        if (m_process.bytesAvailable() > before)
            silence.restart();
        if (sinceLook.elapsed() >= PollMs) {
            sinceLook.restart();
            if (residentBytes() > m_limits.memoryBytes)
                stop(QStringLiteral("读取它所需的内存超过了上限 %1 MB")
                         .arg(m_limits.memoryBytes / MiB));
        }
        if (silence.elapsed() > m_limits.silenceMs)
            stop(QStringLiteral("读取它时 %1 秒没有进展").arg(m_limits.silenceMs / 1000.0));
    }
}

bool ReaderProcess::takeMessage(ReaderMessage &message)
{
    char header[ReaderMessage::HeaderSize];
    if (m_process.peek(header, sizeof header) < qint64(sizeof header))
        return false;
    const qint64 length = ReaderMessage::frameLength(header);
    if (m_process.bytesAvailable() < qint64(sizeof header) + length)
        return false;
    m_process.skip(sizeof header);
    if (!ReaderMessage::fromBody(m_process.read(length), message))
        stop(QStringLiteral("读取进程的回答无法理解"));
    return true;
}

qint64 ReaderProcess::residentBytes() const
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(m_process.processId()));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * qint64(sysconf(_SC_PAGE_SIZE)) : 0;
}

void ReaderProcess::stop(const QString &why)
{
    end();
    throw ImportError(QStringLiteral("源文件 %1 已损坏：%2，已停止读取。").arg(m_source, why) +
                      MdbReader::repairAdvice());
}

void ReaderProcess::ended()
{
    m_process.waitForFinished();
    m_reading = false;
    if (m_process.exitStatus() == QProcess::CrashExit) {
        const int signal = m_process.exitCode();
        if (signal == SIGXCPU)
            throw ImportError(
                QStringLiteral("源文件 %1 已损坏：读取它用尽了 %2 秒的 CPU 时间，已停止读取。")
                    .arg(m_source)
                    .arg(m_limits.cpuSeconds) +
                MdbReader::repairAdvice());
        throw ImportError(QStringLiteral("源文件 %1 已损坏：读取它的进程因信号 %2（%3）而终止。")
                              .arg(m_source)
                              .arg(signal)
                              .arg(QString::fromLocal8Bit(strsignal(signal))) +
                          MdbReader::repairAdvice());
    }
    // A sanitizer's report on libmdb ends it so, among others.
    throw ImportError(QStringLiteral("源文件 %1 可能已损坏：读取它的进程意外结束（退出码 %2）。")
                          .arg(m_source)
                          .arg(m_process.exitCode()) +
                      MdbReader::repairAdvice());
}
