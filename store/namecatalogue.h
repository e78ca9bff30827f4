#pragma once

#include "namelist.h"

#include <QHash>
#include <QList>

#include <vector>

class ParallelRead;
class QSqlDatabase;

// Every name of the table in the list boxes' order (NameOrder), with the row
// of each entry's key: a search that finds keys hands out its names as a
// selection of this list, already in order, without reading or sorting a
// name, and the index list shares the same buffer.
class NameCatalogue
{
public:
    // Reads every name with its key; a large table through the other
    // connections, when they are given and can (see ParallelNameReader).
    // Throws StoreError.
    void read(QSqlDatabase &db, ParallelRead *parallel = nullptr);
    const NameList &names() const { return m_names; }

    // Whether the list is the table's as it is now: read, and nothing but
    // this connection has written to the file since. Entries this
    // connection added since are looked up by key when found.
    bool isCurrent(QSqlDatabase &db) const;

    // The names of the entries with these keys, in the list's order.
    NameList namesOf(QSqlDatabase &db, const QList<qint64> &keys) const;
    // The names of every entry but those with these keys, in the list's
    // order.
    NameList namesBut(QSqlDatabase &db, const QList<qint64> &keys) const;

private:
    static qint64 dataVersion(QSqlDatabase &db);
    // The row of the entry with that key, + 1; 0 when the list does not
    // hold it.
    quint32 rowOf(qint64 key) const;
    // The rows of the keys the list holds, marked in a bitmap over its rows;
    // the other keys into unknown.
    std::vector<quint64> mark(const QList<qint64> &keys, QList<qint64> *unknown) const;
    // The marked rows, and the entries of the unknown keys read by key and
    // merged in.
    NameList namesOfRows(QSqlDatabase &db, const std::vector<quint64> &rows,
                         const QList<qint64> &unknown) const;

    NameList m_names;
    std::vector<quint32> m_rows;      // by key: row + 1, or 0 for none
    QHash<qint64, quint32> m_farRows; // the same for keys far beyond the count
    qint64 m_largestKey = 0;
    qint64 m_dataVersion = -1;
};
