#include "namelistmodel.h"

#include <algorithm>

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

int NameListModel::compare(QStringView a, QStringView b)
{
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded : a.compare(b, Qt::CaseSensitive);
}

QStringView NameListModel::view(const Item &item) const
{
    return QStringView(m_text).mid(item.offset, item.length);
}

QStringView NameListModel::view(int row) const
{
    return view(m_items.at(std::size_t(row)));
}

NameListModel::Item NameListModel::append(QStringView name)
{
    const Item item{quint32(m_text.size()), quint32(name.size())};
    m_text.append(name);
    return item;
}

void NameListModel::setNames(const QStringList &names)
{
    beginResetModel();
    m_text.clear();
    m_items.clear();
    qsizetype total = 0;
    for (const QString &name : names)
        total += name.size();
    m_text.reserve(total);
    m_items.reserve(std::size_t(names.size()));
    for (const QString &name : names)
        m_items.push_back(append(name));
    const auto less = [this](const Item &a, const Item &b) { return compare(view(a), view(b)) < 0; };
    if (!std::is_sorted(m_items.begin(), m_items.end(), less))
        std::stable_sort(m_items.begin(), m_items.end(), less);
    endResetModel();
}

int NameListModel::addName(const QString &name)
{
    const auto pos = std::upper_bound(
        m_items.begin(), m_items.end(), QStringView(name),
        [this](QStringView key, const Item &item) { return compare(key, view(item)) < 0; });
    const int row = int(pos - m_items.begin());
    beginInsertRows(QModelIndex(), row, row);
    m_items.insert(m_items.begin() + row, append(name));
    endInsertRows();
    return row;
}

void NameListModel::removeName(int row)
{
    if (row < 0 || row >= count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // The text stays in the buffer; removals are rare and small.
    m_items.erase(m_items.begin() + row);
    endRemoveRows();
}

void NameListModel::clear()
{
    beginResetModel();
    m_items.clear();
    m_text.clear();
    endResetModel();
}

int NameListModel::findPrefix(QStringView prefix) const
{
    const auto n = prefix.size();
    // The names that begin with the prefix form one run of the sorted list.
    const auto first = std::lower_bound(m_items.begin(), m_items.end(), prefix,
                                        [this](const Item &item, QStringView key) {
                                            return view(item).compare(key, Qt::CaseInsensitive) < 0;
                                        });
    const auto last = std::upper_bound(first, m_items.end(), prefix,
                                       [this, n](QStringView key, const Item &item) {
                                           return key.compare(view(item).left(n),
                                                              Qt::CaseInsensitive) < 0;
                                       });
    const int lo = int(first - m_items.begin());
    const int hi = int(last - m_items.begin());
    if (lo == hi)
        return -1;
    if (lo > 0)
        return lo;
    // The first item is examined last.
    return hi >= 2 ? 1 : 0;
}
