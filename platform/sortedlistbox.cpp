#include "sortedlistbox.h"

#include "namelistmodel.h"

#include <QStyledItemDelegate>

namespace {
// Rows of a fixed height, as the list control draws them.
class FixedHeightDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), ItemHeight};
    }
    static constexpr int ItemHeight = 12;
};
} // namespace

SortedListBox::SortedListBox(QWidget *parent) : QListView(parent), m_model(new NameListModel(this))
{
    setModel(m_model);
    setItemDelegate(new FixedHeightDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row has the same height, so a million rows lay out at once.
    setUniformItemSizes(true);
}

int SortedListBox::count() const
{
    return m_model->count();
}

QString SortedListBox::item(int row) const
{
    return m_model->name(row);
}

int SortedListBox::itemIndex() const
{
    const QModelIndex current = selectionModel()->currentIndex();
    if (current.isValid() && selectionModel()->isSelected(current))
        return current.row();
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void SortedListBox::setItemIndex(int row)
{
    if (row < 0 || row >= count()) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex index = m_model->index(row);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void SortedListBox::setItems(const QStringList &names)
{
    m_model->setNames(names);
}

void SortedListBox::setItems(const NameList &names)
{
    m_model->setNames(names);
}

int SortedListBox::addItem(const QString &name)
{
    return m_model->addName(name);
}

void SortedListBox::deleteItem(int row)
{
    m_model->removeName(row);
}

void SortedListBox::clear()
{
    m_model->clear();
}

int SortedListBox::findPrefix(QStringView prefix) const
{
    return m_model->findPrefix(prefix);
}

void SortedListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListView::mouseDoubleClickEvent(event);
    emit dblClick();
}
