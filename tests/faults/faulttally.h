#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Counts per group of faults, printed as one line per group at the end of
// the run, e.g. "bad files: 14 tried, 14 reported, 0 crashed, 0 damaged".
class FaultTally
{
public:
    void add(const QString &group, const QString &counter, int amount = 1);
    // Declares counters so that zeros are printed too.
    void declare(const QString &group, const QStringList &counters);
    void print() const;

private:
    qsizetype indexOf(const QString &group);

    QList<std::pair<QString, QList<std::pair<QString, int>>>> m_groups;
};
