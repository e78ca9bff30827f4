#include "readerchild.h"

#include "importerror.h"
#include "mdbreader.h"
#include "readermessage.h"

#include <cerrno>
#include <clocale>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

bool readAll(int fd, char *data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = read(fd, data + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

// The next request of the importer; false when it has gone or said
// something else.
bool nextRequest(ReaderMessage &request)
{
    char header[ReaderMessage::HeaderSize];
    if (!readAll(STDIN_FILENO, header, sizeof header))
        return false;
    QByteArray body(qsizetype(ReaderMessage::frameLength(header)), Qt::Uninitialized);
    return readAll(STDIN_FILENO, body.data(), size_t(body.size())) &&
           ReaderMessage::fromBody(body, request) && request.kind == ReaderMessage::Kind::OpenTable;
}

class Channel
{
public:
    // Messages go out on the standard output as it is now; whatever libmdb
    // prints to it from then on goes nowhere.
    Channel() : m_fd(dup(STDOUT_FILENO))
    {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    bool send(const ReaderMessage &message) { return m_fd >= 0 && writeAll(m_fd, message.frame()); }

private:
    int m_fd;
};

} // namespace

namespace ReaderChild {

int run(const QString &path, const QString &jet3Charset)
{
    // Numbers and dates come from libmdb as text; they are read in the C
    // locale.
    std::setlocale(LC_NUMERIC, "C");
    Channel channel;
    using Kind = ReaderMessage::Kind;
    try {
        MdbReader reader(path, jet3Charset);
        if (!channel.send(ReaderMessage(Kind::Opened, reader.formatName(), reader.tableNames())))
            return 1;
        ReaderMessage request;
        while (nextRequest(request)) {
            reader.openTable(request.text);
            const QStringList columns = reader.columnNames();
            if (!channel.send(ReaderMessage(Kind::Columns, {}, columns, reader.rowCount())))
                return 1;
            QVariantHash row;
            while (reader.readRow(row)) {
                ReaderMessage message(Kind::Row);
                message.values.reserve(columns.size());
                for (const QString &column : columns)
                    message.values.append(row.value(column));
                // The importer has gone when the pipe is closed.
                if (!channel.send(message))
                    return 1;
            }
            if (!channel.send(ReaderMessage(Kind::End)))
                return 1;
        }
    } catch (const ImportError &e) {
        channel.send(ReaderMessage(Kind::Failed, e.message()));
    }
    return 0;
}

} // namespace ReaderChild
