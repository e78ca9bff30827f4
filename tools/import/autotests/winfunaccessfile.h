#pragma once

#include <QByteArray>
#include <QString>

// Monitor.mdb (mrtg-contrib's Jet 4 example) turned into a winfun table of
// one entry, "消息框函数", through Jet4Editor: no program on Linux writes an
// Access file, so the tests and the import corpus make theirs this way.
namespace WinfunAccessFile {

enum class Rows
{
    Intact,
    Destroyed, // the pages of its rows overwritten, as a failing disk would
    CutOff     // the file cut before the first of them
};

// The description the entry has unless another one is given.
QString defaultExplain();

// The edited file, or empty when monitor is not laid out as expected.
// explainOnOwnPages keeps the description in pages of its own instead of in
// the row.
QByteArray make(const QByteArray &monitor, Rows rows = Rows::Intact,
                const QString &explain = defaultExplain(), bool explainOnOwnPages = false);

} // namespace WinfunAccessFile
