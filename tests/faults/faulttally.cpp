#include "faulttally.h"

#include <cstdio>

void FaultTally::add(const QString &group, const QString &counter, int amount)
{
    auto &counters = m_groups[indexOf(group)].second;
    for (auto &[name, value] : counters) {
        if (name == counter) {
            value += amount;
            return;
        }
    }
    counters.append({counter, amount});
}

void FaultTally::declare(const QString &group, const QStringList &counters)
{
    for (const QString &counter : counters)
        add(group, counter, 0);
}

void FaultTally::print() const
{
    for (const auto &[group, counters] : m_groups) {
        QStringList parts;
        for (const auto &[name, value] : counters)
            parts.append(QStringLiteral("%1 %2").arg(value).arg(name));
        std::printf("%s: %s\n", qPrintable(group), qPrintable(parts.join(QStringLiteral(", "))));
    }
    std::fflush(stdout);
}

qsizetype FaultTally::indexOf(const QString &group)
{
    for (qsizetype i = 0; i < m_groups.size(); ++i) {
        if (m_groups.at(i).first == group)
            return i;
    }
    m_groups.append({group, {}});
    return m_groups.size() - 1;
}
