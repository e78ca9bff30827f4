#pragma once

#include <QAbstractListModel>
#include <vector>

// The items of a sorted list box: names ordered without regard to letter
// case, ties broken by the exact text. All texts live in one buffer, so a
// million names cost little more than their characters.
class NameListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit NameListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Replaces every item in one go, sorting once (or not at all when the
    // names come in order already).
    void setNames(const QStringList &names);
    // Puts the name in its sorted place and returns its row.
    int addName(const QString &name);
    void removeName(int row);
    void clear();

    int count() const { return int(m_items.size()); }
    QString name(int row) const { return view(row).toString(); }

    // The list control's prefix search started from position 0: the items are
    // examined from the second to the last, then the first; letter case does
    // not matter. Returns the first matching row, or -1.
    int findPrefix(QStringView prefix) const;

    static int compare(QStringView a, QStringView b);

private:
    struct Item
    {
        quint32 offset;
        quint32 length;
    };
    QStringView view(int row) const;
    QStringView view(const Item &item) const;
    Item append(QStringView name);

    QString m_text;
    std::vector<Item> m_items;
};
