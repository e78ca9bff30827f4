#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

// One message between the importer and its reading process, which reads the
// Access file through libmdb on the importer's behalf. On the wire a message
// is a frame: its length as four bytes (big-endian), then its fields in a
// QDataStream.
struct ReaderMessage
{
    enum class Kind : quint8
    {
        // From the reading process:
        Opened,   // the file is open: its format (text) and table names (texts)
        Columns,  // the table is open: its column names (texts) and row count (count)
        Row,      // the next row: its values in the order of the columns
        End,      // no more rows
        Failed,   // the file cannot be read further: why (text)
                  // From the importer:
        OpenTable // read the table named text from its first row
    };

    explicit ReaderMessage(Kind kind = Kind::Failed, const QString &text = {},
                           const QStringList &texts = {}, qint64 count = -1)
        : kind(kind), text(text), texts(texts), count(count)
    {
    }

    Kind kind;
    QString text;
    QStringList texts;
    qint64 count;
    QVariantList values;

    static constexpr int HeaderSize = 4;

    QByteArray frame() const;
    // The length of the frame whose header starts data (at least HeaderSize
    // bytes).
    static quint32 frameLength(const char *header);
    // Reads a message from the body of a frame (without its header); false
    // when the bytes are not one.
    static bool fromBody(const QByteArray &body, ReaderMessage &message);
};
