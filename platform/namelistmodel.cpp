#include "namelistmodel.h"

#include <algorithm>
#include <array>
#include <vector>

NameListModel::NameListModel(QObject *parent) : QAbstractListModel(parent) {}

int NameListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant NameListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return name(index.row());
    return {};
}

namespace {
// Qt's comparison without regard to case, with a quick loop over the ASCII
// part that most names are made of; the order is exactly Qt's.
int compareFolded(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80)
            return a.mid(i).compare(b.mid(i), Qt::CaseInsensitive);
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}
// The beginning of a name, its first 24 characters with letter case folded,
// one byte each and 0 past the end, packed so that comparing two keys
// compares those beginnings exactly as compareFolded does. Only names that
// begin with 24 ASCII characters or end before have such a key (exact);
// the others are compared in full.
struct SortKey
{
    std::array<quint64, 3> words{};
    quint32 row = 0;
    bool exact = true;
};

SortKey sortKey(QStringView name, quint32 row)
{
    SortKey key;
    key.row = row;
    for (qsizetype i = 0; i < 24 && i < name.size(); ++i) {
        char16_t c = name[i].unicode();
        if (c >= 0x80) {
            key.exact = false;
            return key;
        }
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        key.words[std::size_t(i / 8)] |= (quint64(c) + 1) << (8 * (7 - i % 8));
    }
    return key;
}

} // namespace

int NameListModel::compare(QStringView a, QStringView b)
{
    const int folded = compareFolded(a, b);
    return folded != 0 ? folded : a.compare(b, Qt::CaseSensitive);
}

void NameListModel::setNames(const NameList &names)
{
    beginResetModel();
    // One pass tells whether the names came in order, as they do from an
    // index on name; only when they did not are they sorted, once.
    bool sorted = true;
    for (qsizetype i = 1; i < names.size() && sorted; ++i)
        sorted = compare(names.at(i - 1), names.at(i)) <= 0;
    if (sorted) {
        m_names = names;
    } else {
        // Sorting compares mostly the keys, which lie side by side, instead
        // of texts all over the buffer: a million names sort several times
        // faster this way.
        std::vector<SortKey> keys(std::size_t(names.size()));
        for (qsizetype row = 0; row < names.size(); ++row)
            keys[std::size_t(row)] = sortKey(names.at(row), quint32(row));
        std::sort(keys.begin(), keys.end(), [&names](const SortKey &a, const SortKey &b) {
            if (a.exact && b.exact && a.words != b.words)
                return a.words < b.words;
            return compare(names.at(a.row), names.at(b.row)) < 0;
        });
        NameList ordered;
        ordered.text.reserve(names.text.size());
        ordered.ends.reserve(names.size());
        // The names are read in sorted order, all over the buffer: ask for
        // the ones a few steps ahead early so that the reads overlap.
        constexpr std::size_t Ahead = 16;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i + Ahead < keys.size())
                __builtin_prefetch(names.at(keys[i + Ahead].row).data());
            ordered.append(names.at(keys[i].row));
        }
        m_names = std::move(ordered);
    }
    endResetModel();
}

int NameListModel::addName(const QString &name)
{
    int lo = 0, hi = count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compare(name, view(mid)) < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    const int row = lo;
    beginInsertRows(QModelIndex(), row, row);
    const qsizetype at = m_names.start(row);
    m_names.text.insert(at, name);
    m_names.ends.insert(row, quint32(at));
    for (qsizetype i = row; i < m_names.size(); ++i)
        m_names.ends[i] += quint32(name.size());
    endInsertRows();
    return row;
}

void NameListModel::removeName(int row)
{
    if (row < 0 || row >= count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    const qsizetype at = m_names.start(row);
    const quint32 length = m_names.ends.at(row) - quint32(at);
    m_names.text.remove(at, length);
    m_names.ends.removeAt(row);
    for (qsizetype i = row; i < m_names.size(); ++i)
        m_names.ends[i] -= length;
    endRemoveRows();
}

void NameListModel::clear()
{
    beginResetModel();
    m_names = NameList();
    endResetModel();
}

int NameListModel::findPrefix(QStringView prefix) const
{
    // The names that begin with the prefix, letter case aside, form one run
    // of the sorted list; find its first row.
    int lo = 0, hi = count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compareFolded(view(mid), prefix) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    const auto matches = [this, prefix](int row) {
        return row < count() && view(row).startsWith(prefix, Qt::CaseInsensitive);
    };
    if (!matches(lo))
        return -1;
    if (lo > 0)
        return lo;
    // The first item is examined last.
    return matches(1) ? 1 : 0;
}
