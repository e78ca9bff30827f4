#pragma once

#include "readermessage.h"
#include "tablereader.h"

#include <QProcess>

// The Access file read in a process of its own (ReaderChild), which this
// side supervises: a damaged file can send libmdb into an endless loop, make
// it grow without bound or crash it, and none of that may hang the import or
// happen in the process that writes the new database. The reading process
// gets a limit of CPU time and of memory, and a limit of silence: when it
// has said nothing for that long, it is stopped. Each of these ends the
// import with an ImportError that names the file.
class ReaderProcess : public TableReader
{
public:
    struct Limits
    {
        qint64 memoryBytes; // resident memory of the reading process
        int cpuSeconds;
        int silenceMs; // the longest wait for the process's next message

        // Limits for reading a file of that size: far above what reading a
        // sound file needs.
        static Limits forFile(qint64 fileSize);
    };

    // Starts program, the importer's executable, as the reading process of
    // source. Throws ImportError when the file cannot be opened.
    ReaderProcess(const QString &program, const QString &source, const QString &jet3Charset,
                  const Limits &limits);
    ~ReaderProcess() override;

    // As MdbReader says it.
    QString formatName() const { return m_format; }

    QStringList tableNames() const override { return m_tables; }
    void openTable(const QString &name) override;
    QStringList columnNames() const override { return m_columns; }
    qint64 rowCount() const override { return m_rowCount; }
    bool readRow(QVariantHash &row) override;

private:
    // The next message, waited for under the limits.
    ReaderMessage next();
    // The next message, which must be of that kind; the reading process's
    // failure is thrown as its message.
    ReaderMessage expect(ReaderMessage::Kind kind);
    bool takeMessage(ReaderMessage &message);
    qint64 residentBytes() const;
    void end();
    [[noreturn]] void stop(const QString &why);
    [[noreturn]] void ended();
    void send(const ReaderMessage &message);

    QString m_source;
    Limits m_limits;
    QProcess m_process;
    QString m_format;
    QStringList m_tables;
    QStringList m_columns;
    qint64 m_rowCount = -1;
    bool m_reading = false; // rows of the open table are still to come
};
