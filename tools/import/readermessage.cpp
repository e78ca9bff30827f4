#include "readermessage.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

namespace {
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_4;
}

QByteArray ReaderMessage::frame() const
{
    QByteArray bytes(HeaderSize, '\0');
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly | QIODevice::Append);
        stream.setVersion(StreamVersion);
        stream << quint8(kind) << text << texts << count << values;
    }
    qToBigEndian<quint32>(quint32(bytes.size() - HeaderSize), bytes.data());
    return bytes;
}

quint32 ReaderMessage::frameLength(const char *header)
{
    return qFromBigEndian<quint32>(header);
}

bool ReaderMessage::fromBody(const QByteArray &body, ReaderMessage &message)
{
    QDataStream stream(body);
    stream.setVersion(StreamVersion);
    quint8 kind = 0;
    stream >> kind >> message.text >> message.texts >> message.count >> message.values;
    message.kind = Kind(kind);
    return stream.status() == QDataStream::Ok && stream.atEnd() && kind <= quint8(Kind::OpenTable);
}
