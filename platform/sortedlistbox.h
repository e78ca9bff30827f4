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

    void setItems(const NameList &names);
    int addItem(const QString &name);
    void deleteItem(int row);
    void clear();

    // See NameListModel::findPrefix.
    int findPrefix(QStringView prefix) const;

signals:
    // A double-click anywhere on the list, on an item or not.
    void dblClick();

public:
    // Rows of one height, one under the other, as wide as the list: their
    // places follow from the row number, so the list keeps nothing per row
    // besides the name (QListView's own layout keeps a table of positions).
    QRect visualRect(const QModelIndex &index) const override;
    QModelIndex indexAt(const QPoint &point) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QSize viewportSizeHint() const override;

    // A move of the current row runs through these; QAbstractItemView's own
    // versions do work this list never needs (see the definitions), and a
    // type-ahead keystroke pays for all of it.
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;
    void verticalScrollbarValueChanged(int value) override;

private:
    int rowHeight() const;
    // The rows that the viewport's pixel rows top to bottom show, clamped.
    std::pair<int, int> rowsIn(int top, int bottom) const;
    // Where rows first to last are on the viewport, clipped to it; empty if
    // none of them is shown.
    QRect shownRowsRect(int first, int last) const;

private:
    NameListModel *m_model;
};
