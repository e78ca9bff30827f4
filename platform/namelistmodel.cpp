#include "namelistmodel.h"

#include "nameorder.h"

#include <algorithm>

namespace {
// Past this many the added names go into the buffer, once: finding a row
// stays a short search.
constexpr qsizetype MaxAdded = 1024;
} // namespace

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

QByteArrayView NameListModel::utf8(int row) const
{
    // The added names before this row shift the buffer's rows.
    const auto it = std::lower_bound(m_added.cbegin(), m_added.cend(), row,
                                     [](const Added &a, int r) { return a.row < r; });
    if (it != m_added.cend() && it->row == row)
        return it->name;
    return m_names.utf8(row - (it - m_added.cbegin()));
}

QString NameListModel::name(int row) const
{
    return QString::fromUtf8(utf8(row));
}

int NameListModel::compare(const QString &a, const QString &b)
{
    return NameOrder::compare(a, b);
}

void NameListModel::setNames(const NameList &names)
{
    beginResetModel();
    m_names = names.isSorted() ? names : NameOrder::sorted(names);
    m_added.clear();
    endResetModel();
}

int NameListModel::addName(const QString &name)
{
    const QByteArray text = name.toUtf8();
    int lo = 0, hi = count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (NameOrder::compare(text, utf8(mid)) < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    const int row = lo;
    beginInsertRows(QModelIndex(), row, row);
    auto it = std::lower_bound(m_added.begin(), m_added.end(), row,
                               [](const Added &a, int r) { return a.row < r; });
    for (auto later = it; later != m_added.end(); ++later)
        ++later->row;
    m_added.insert(it, {row, text});
    if (m_added.size() > MaxAdded)
        fold();
    endInsertRows();
    return row;
}

void NameListModel::fold(int leftOut)
{
    NameList all;
    for (int row = 0; row < count(); ++row) {
        if (row != leftOut)
            all.appendUtf8(utf8(row));
    }
    all.squeeze();
    all.setSorted(true);
    m_names = all;
    m_added.clear();
}

void NameListModel::removeName(int row)
{
    if (row < 0 || row >= count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // Only the bookmark list removes names, and it is short: the list is
    // written anew without the name.
    fold(row);
    endRemoveRows();
}

void NameListModel::clear()
{
    beginResetModel();
    m_names = NameList();
    m_added.clear();
    endResetModel();
}

int NameListModel::findPrefix(QStringView prefix) const
{
    // The names that begin with the prefix, letter case aside, form one run
    // of the sorted list; find its first row.
    const QByteArray text = prefix.toUtf8();
    int lo = 0, hi = count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (NameOrder::compareFolded(utf8(mid), text) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    const bool ascii =
        std::all_of(text.cbegin(), text.cend(), [](char c) { return uchar(c) < 0x80; });
    const auto matches = [&](int row) {
        if (row >= count())
            return false;
        const QByteArrayView candidate = utf8(row);
        // An ASCII prefix against a name that begins in ASCII is compared
        // byte by byte, letters folded; beyond ASCII Qt folds more (the
        // Kelvin sign is a k).
        const QByteArrayView head = candidate.first(std::min(candidate.size(), text.size()));
        if (ascii && std::all_of(head.begin(), head.end(), [](char c) { return uchar(c) < 0x80; }))
            return head.size() == text.size() && NameOrder::compareFolded(head, text) == 0;
        return QString::fromUtf8(candidate).startsWith(prefix, Qt::CaseInsensitive);
    };
    if (!matches(lo))
        return -1;
    if (lo > 0)
        return lo;
    // The first item is examined last.
    return matches(1) ? 1 : 0;
}
