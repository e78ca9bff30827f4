#pragma once

#include <QList>
#include <QString>

// A list of names kept in one buffer: name i is the text from the end of name
// i-1 (or 0) to ends[i]. A million names cost their characters and four bytes
// each, instead of a million separate strings. Both members share their data
// on copy, so handing a list from the store to a list box copies nothing.
struct NameList
{
    QString text;
    QList<quint32> ends;

    qsizetype size() const { return ends.size(); }
    bool isEmpty() const { return ends.isEmpty(); }
    qsizetype start(qsizetype i) const { return i == 0 ? 0 : ends.at(i - 1); }
    QStringView at(qsizetype i) const
    {
        const qsizetype from = start(i);
        return QStringView(text).mid(from, ends.at(i) - from);
    }
    void append(QStringView name)
    {
        text.append(name);
        ends.append(quint32(text.size()));
    }
};
