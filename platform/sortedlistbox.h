#pragma once

#include <QListView>

class NameListModel;
struct NameList;

// A list box that keeps its items sorted itself, with single selection and the
// list control's prefix search. Items are names; itemIndex() is the selected
// row or -1.
class SortedListBox : public QListView
{
    Q_OBJECT
public:
    explicit SortedListBox(QWidget *parent = nullptr);

    int count() const;
    QString item(int row) const;
    int itemIndex() const;
    // Selects the row and scrolls to it; -1 removes the selection.
    void setItemIndex(int row);

    void setItems(const QStringList &names);
    void setItems(const NameList &names);
    int addItem(const QString &name);
    void deleteItem(int row);
    void clear();

    // See NameListModel::findPrefix.
    int findPrefix(QStringView prefix) const;

    NameListModel *names() const { return m_model; }

signals:
    // A double-click anywhere on the list, on an item or not.
    void dblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    NameListModel *m_model;
};
