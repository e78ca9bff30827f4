#pragma once

#include "namelist.h"

#include <QAbstractListModel>

// The items of a sorted list box, in NameOrder. The names handed over stay
// in their shared buffer; names added one by one are kept beside them with
// their rows, so that adding one costs the same however long the list is.
class NameListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit NameListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Replaces every item in one go; names not already in order are sorted
    // once.
    void setNames(const NameList &names);
    // Puts the name in its sorted place and returns its row.
    int addName(const QString &name);
    void removeName(int row);
    void clear();

    int count() const { return int(m_names.size() + m_added.size()); }
    QString name(int row) const;

    // The list control's prefix search started from position 0: the items are
    // examined from the second to the last, then the first; letter case does
    // not matter. Returns the first matching row, or -1.
    int findPrefix(QStringView prefix) const;

    static int compare(const QString &a, const QString &b);

private:
    struct Added
    {
        int row;
        QByteArray name;
    };
    QByteArrayView utf8(int row) const;
    // Makes the added names part of the buffer; the name at row leftOut,
    // if any, is left out.
    void fold(int leftOut = -1);

    NameList m_names;
    QList<Added> m_added; // by row
};
