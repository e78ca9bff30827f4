#pragma once

#include "namelist.h"

#include <QAbstractListModel>

// The items of a sorted list box: names ordered without regard to letter
// case, ties broken by the exact text. All texts live in one buffer in list
// order with the end of each, so a million names cost their characters and
// four bytes each.
class NameListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit NameListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Replaces every item in one go, sorting once; in the usual case, names
    // already in order, the buffer is taken over as it is.
    void setNames(const NameList &names);
    // Puts the name in its sorted place and returns its row.
    int addName(const QString &name);
    void removeName(int row);
    void clear();

    int count() const { return int(m_names.size()); }
    QString name(int row) const { return view(row).toString(); }

    // The list control's prefix search started from position 0: the items are
    // examined from the second to the last, then the first; letter case does
    // not matter. Returns the first matching row, or -1.
    int findPrefix(QStringView prefix) const;

    static int compare(QStringView a, QStringView b);

private:
    QStringView view(int row) const { return m_names.at(row); }

    NameList m_names;
};
