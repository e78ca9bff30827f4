#include "sortedlistbox.h"

#include "namelistmodel.h"

#include <QAccessible>
#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <algorithm>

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

    // The style centres the text and clips it to the row; with a face whose
    // ascent and descent fill the whole row, an underscore then falls just
    // below it and "_lopen" reads " lopen". The text is drawn on a baseline
    // that leaves room for the underscore, without clipping.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString text = item.text;
        item.text.clear();
        const QWidget *widget = item.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        if (!isPlain(item))
            style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

        const QFontMetrics metrics(item.font);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &item, widget) + 1;
        const QRect area = item.rect.adjusted(margin, 0, -margin, 0);
        const int below = qMax(metrics.descent(), metrics.underlinePos() + metrics.lineWidth());
        const bool selected = item.state & QStyle::State_Selected;
        const QPalette::ColorGroup group =
            item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        painter->save();
        painter->setFont(item.font);
        painter->setPen(
            item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const QString shown = fits(text, item.font, metrics, area.width())
                                  ? text
                                  : metrics.elidedText(text, Qt::ElideRight, area.width());
        // A laid-out text is placed by its top; its baseline lies the face's
        // unrounded ascent below.
        const qreal baseline = area.top() + area.height() - below;
        const QStaticText *laid = isOneLine(shown) ? laidOut(shown, item.font) : nullptr;
        if (laid)
            painter->drawStaticText(
                QPointF(area.left(), baseline - QFontMetricsF(item.font).ascent()), *laid);
        else
            painter->drawText(QPointF(area.left(), baseline), shown);
        painter->restore();
    }

    static constexpr int ItemHeight = 12;

private:
    // A row the style would leave as it is: no selection, focus, hover,
    // brush, icon or check box to draw.
    static bool isPlain(const QStyleOptionViewItem &item)
    {
        constexpr QStyle::State drawn =
            QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver;
        constexpr QStyleOptionViewItem::ViewItemFeatures decorated =
            QStyleOptionViewItem::Alternate | QStyleOptionViewItem::HasCheckIndicator |
            QStyleOptionViewItem::HasDecoration;
        return !(item.state & drawn) && !(item.features & decorated) &&
               item.backgroundBrush.style() == Qt::NoBrush;
    }

    // Whether a laid-out text shows as the painter draws it on one line: a
    // layout breaks lines at line feeds and separators and drops NULs.
    static bool isOneLine(const QString &text)
    {
        return std::none_of(text.cbegin(), text.cend(), [](QChar c) {
            return c.unicode() < 0x20 || c == QChar::LineSeparator ||
                   c == QChar::ParagraphSeparator;
        });
    }

    // The text shaped once: shaping it again at every paint was half of
    // painting a row. Laying a text out to keep costs a tenth more than
    // drawing it, so a name is kept from its second paint on: a row
    // scrolled into view once costs what it did. The rows in view change
    // little from one paint to the next; the cache is emptied when it has
    // held a few screens of them. None for a name painted the first time.
    const QStaticText *laidOut(const QString &text, const QFont &font) const
    {
        if (font != m_laidOutFont || m_laidOut.size() >= LaidOutRows) {
            m_laidOut.clear();
            m_laidOutFont = font;
        }
        auto found = m_laidOut.find(text);
        if (found == m_laidOut.end()) {
            // An empty text marks the name as painted once.
            m_laidOut.insert(text, QStaticText());
            return nullptr;
        }
        if (found->text().isEmpty()) {
            found->setText(text);
            found->setTextFormat(Qt::PlainText);
            found->prepare(QTransform(), font);
        }
        return &*found;
    }

    static constexpr qsizetype LaidOutRows = 256;
    mutable QHash<QString, QStaticText> m_laidOut;
    mutable QFont m_laidOutFont;

    // Whether the text surely fits without measuring it: shaping each name
    // only to learn that it fits was a fifth of painting a row. An ASCII
    // name is no wider than its length times the widest ASCII character.
    bool fits(const QString &text, const QFont &font, const QFontMetrics &metrics, int width) const
    {
        if (font != m_measuredFont) {
            m_measuredFont = font;
            m_widestAscii = 0;
            for (char16_t c = 0x20; c < 0x7f; ++c)
                m_widestAscii = std::max(m_widestAscii, metrics.horizontalAdvance(QChar(c)));
        }
        return text.size() * qint64(m_widestAscii) <= width &&
               std::all_of(text.cbegin(), text.cend(),
                           [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
    }

    mutable QFont m_measuredFont;
    mutable int m_widestAscii = 0;
};
} // namespace

SortedListBox::SortedListBox(QWidget *parent) : QListView(parent), m_model(new NameListModel(this))
{
    setModel(m_model);
    setItemDelegate(new FixedHeightDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    // The scroll bar counts pixels; a step is one row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int SortedListBox::rowHeight() const
{
    return FixedHeightDelegate::ItemHeight;
}

std::pair<int, int> SortedListBox::rowsIn(int top, int bottom) const
{
    const qint64 offset = verticalOffset();
    const int first = int(std::max<qint64>(0, (top + offset) / rowHeight()));
    const int last = int(std::min<qint64>(count() - 1, (bottom + offset) / rowHeight()));
    return {first, last};
}

QRect SortedListBox::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != m_model)
        return {};
    return {0, index.row() * rowHeight() - verticalOffset(), viewport()->width(), rowHeight()};
}

QModelIndex SortedListBox::indexAt(const QPoint &point) const
{
    if (point.x() < 0 || point.x() >= viewport()->width() || point.y() < 0)
        return {};
    const qint64 row = (qint64(point.y()) + verticalOffset()) / rowHeight();
    return row < count() ? m_model->index(int(row)) : QModelIndex();
}

void SortedListBox::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const int top = index.row() * rowHeight();
    const int height = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    switch (hint) {
    case PositionAtTop:
        bar->setValue(top);
        break;
    case PositionAtBottom:
        bar->setValue(top + rowHeight() - height);
        break;
    case PositionAtCenter:
        bar->setValue(top - (height - rowHeight()) / 2);
        break;
    case EnsureVisible:
        if (top < bar->value())
            bar->setValue(top);
        else if (top + rowHeight() > bar->value() + height)
            bar->setValue(top + rowHeight() - height);
        break;
    }
}

void SortedListBox::doItemsLayout()
{
    // Nothing to lay out: skip QListView's layout and keep the base's
    // bookkeeping (scroll bars, repaint).
    QAbstractItemView::doItemsLayout();
}

void SortedListBox::updateGeometries()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setSingleStep(rowHeight());
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, count() * rowHeight() - viewport()->height()));
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

void SortedListBox::scrollContentsBy(int dx, int dy)
{
    // A jump past the visible rows (type-ahead's usual move) repaints them
    // all: there is nothing on the screen to move.
    if (std::abs(dy) >= viewport()->height())
        viewport()->update();
    else
        viewport()->scroll(dx, dy);
}

int SortedListBox::horizontalOffset() const
{
    return 0;
}

int SortedListBox::verticalOffset() const
{
    return verticalScrollBar()->value();
}

QSize SortedListBox::viewportSizeHint() const
{
    return {viewport()->width(), count() * rowHeight()};
}

QModelIndex SortedListBox::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    if (count() == 0)
        return {};
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    const int page = std::max(1, viewport()->height() / rowHeight() - 1);
    int row = current;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        row = current - 1;
        break;
    case MoveDown:
    case MoveNext:
        row = current + 1;
        break;
    case MovePageUp:
        row = current - page;
        break;
    case MovePageDown:
        row = current + page;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count() - 1;
        break;
    default:
        break;
    }
    return m_model->index(std::clamp(row, 0, count() - 1));
}

void SortedListBox::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags flags)
{
    const QRect area = rect.normalized();
    const auto [first, last] = rowsIn(area.top(), area.bottom());
    if (first > last || area.left() >= viewport()->width() || area.right() < 0) {
        selectionModel()->select(QItemSelection(), flags);
        return;
    }
    selectionModel()->select(QItemSelection(m_model->index(first), m_model->index(last)), flags);
}

QRect SortedListBox::shownRowsRect(int first, int last) const
{
    const auto [firstShown, lastShown] = rowsIn(0, viewport()->height());
    first = std::max(first, firstShown);
    last = std::min(last, lastShown);
    if (first > last)
        return {};
    return {0, first * rowHeight() - verticalOffset(), viewport()->width(),
            (last - first + 1) * rowHeight()};
}

QRegion SortedListBox::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    for (const QItemSelectionRange &range : selection)
        region += shownRowsRect(range.top(), range.bottom());
    return region;
}

bool SortedListBox::edit(const QModelIndex &, EditTrigger, QEvent *)
{
    // Items are never edited in place (nor checked). The base looks for an
    // editor and builds a style option on every change of the current row
    // only to find that.
    return false;
}

void SortedListBox::selectionChanged(const QItemSelection &selected,
                                     const QItemSelection &deselected)
{
    if (QAccessible::isActive()) {
        // QListView tells assistive technology about the change as well.
        QListView::selectionChanged(selected, deselected);
        return;
    }
    // The base repaints the rows as one region; rows are rectangles here,
    // repainted as such for less work.
    if (!isVisible() || !updatesEnabled())
        return;
    for (const QItemSelection *changed : {&deselected, &selected}) {
        for (const QItemSelectionRange &range : *changed)
            viewport()->update(shownRowsRect(range.top(), range.bottom()));
    }
}

void SortedListBox::verticalScrollbarValueChanged(int value)
{
    // The base maps the cursor into the viewport to find the row now under the
    // mouse (hover, status tip) and asks the model for more rows at the
    // bottom. The model holds every row, so only the first matters, and only
    // with the mouse over the list.
    if (viewport()->underMouse())
        QListView::verticalScrollbarValueChanged(value);
}

void SortedListBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State state = option.state;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QRect area = event->rect();
    const auto [first, last] = rowsIn(area.top(), area.bottom());
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_model->index(row);
        option.rect = visualRect(index);
        option.state = state;
        if (selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (focus && index == current)
            option.state |= QStyle::State_HasFocus;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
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
    // Scrolled first: a jump repaints the whole viewport, and the repaints the
    // selection asks for next find it already due.
    scrollTo(index);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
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
