#pragma once

#include <QByteArray>

// Damage found by the import corpus (tests/importcorpus) in the real Access
// files, each as the few bytes it takes. Every function returns the damaged
// file, or an empty one when the file given is not laid out as expected.
namespace DamagedAccessFile {

// One byte in the property data of Monitor.mdb's catalog: libmdb 1.0 loops
// without end and takes about 60 MB a second.
QByteArray loopingCatalog(QByteArray monitor);

// One byte in the long values of testodbc.mdb's catalog: libmdb 1.0 reads
// past its buffer and crashes.
QByteArray crashingCatalog(QByteArray testodbc);

// A winfun file whose description is kept on pages of its own
// (WinfunAccessFile::make with explainOnOwnPages), with the last of those
// pages cut off, or with one of them overwritten with zeros. libmdb 1.0
// gives the description cut short, without a word.
QByteArray memoCutOff(const QByteArray &winfun);
QByteArray memoPageBlanked(QByteArray winfun);

// A winfun file (WinfunAccessFile::make) cut off in the middle of the page
// of its rows: libmdb 1.0 reads a row from the page it read before, and
// the entry came across with some other bytes as its values.
QByteArray rowsPageCutInHalf(const QByteArray &winfun);

// A winfun file whose description column has a type that libmdb does not
// know: the value came across as absent.
QByteArray unknownColumnType(const QByteArray &winfun);

} // namespace DamagedAccessFile
