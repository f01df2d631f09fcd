#include "ui/page_rows.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "ui/long_page.h"

PageRows::PageRows(LongPage* page, QWidget* parent) : TileListView(parent), m_page(page) {}

void PageRows::scrollTo(const QModelIndex& index, ScrollHint) {
    if (index.isValid()) {
        m_page->revealRow(this, index.row());
    }
}

void PageRows::showFrom(int offset) {
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, heightForRows(rowCount()) - viewport()->height()));
    bar->setValue(offset);
}

int PageRows::rowCount() const {
    return model()->rowCount(rootIndex());
}

QModelIndex PageRows::indexOf(int row) const {
    return model()->index(row, modelColumn(), rootIndex());
}

bool PageRows::takesKeys(int row) const {
    return !isRowHidden(row) && (model()->flags(indexOf(row)) & Qt::ItemIsEnabled);
}

std::pair<int, int> PageRows::rowsBetween(int top, int bottom) const {
    const int count = rowCount();
    const int height = rowHeight();
    const int offset = verticalOffset();
    if (count == 0 || bottom < top || bottom + offset < 0) {
        return {0, -1};
    }
    return {std::clamp((top + offset) / height, 0, count), std::min((bottom + offset) / height, count - 1)};
}

void PageRows::doItemsLayout() {
    // The whole height is the rows' number times a card's: the bars' ranges follow it.
    resizeContents(viewport()->width(), heightForRows(rowCount()));
    QAbstractItemView::doItemsLayout();
}

QRect PageRows::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != modelColumn() ||
        isRowHidden(index.row())) {
        return {};
    }
    // As wide as the view, as the list view makes a list's rows.
    return {0, heightForRows(index.row()) - verticalOffset(), viewport()->width(), rowHeight()};
}

QModelIndex PageRows::indexAt(const QPoint& point) const {
    const auto [first, last] = rowsBetween(point.y(), point.y());
    const QModelIndex index = first <= last ? indexOf(first) : QModelIndex();
    return visualRect(index).contains(point) ? index : QModelIndex();
}

QModelIndex PageRows::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const int count = rowCount();
    const QModelIndex current = currentIndex();
    int row = current.isValid() ? current.row() : 0;
    // The next row the keys stop on from row in step's direction, or -1.
    const auto next = [&](int from, int step) {
        while (from >= 0 && from < count && !takesKeys(from)) {
            from += step;
        }
        return from < count ? from : -1;
    };
    if (!current.isValid()) {
        row = next(0, 1);
        return row >= 0 ? indexOf(row) : QModelIndex();
    }
    // A page goes as far as the list view's own: the row that, as far from the current one as the
    // view is high, still stands whole within that height.
    const int page = viewport()->height() / std::max(1, rowHeight()) - 1;
    switch (action) {
        case MoveUp:
        case MovePrevious:
            row = next(row - 1, -1);
            break;
        case MoveDown:
        case MoveNext:
            row = next(row + 1, 1);
            break;
        case MovePageUp:
            if (page < 0) {
                return moveCursor(MoveUp, modifiers);
            }
            row = std::max(0, row - page);
            break;
        case MovePageDown:
            if (page < 0) {
                return moveCursor(MoveDown, modifiers);
            }
            row = std::min(count - 1, row + page);
            break;
        case MoveHome:
            row = 0;
            break;
        case MoveEnd:
            row = count - 1;
            break;
        default:
            break;
    }
    return row >= 0 ? indexOf(row) : current;
}

void PageRows::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const QRect area = rect.normalized();
    const auto [first, last] = rowsBetween(area.top(), area.bottom());
    if (first <= last && selectionModel()) {
        selectionModel()->select(QItemSelection(indexOf(first), indexOf(last)), command);
    }
}

QRegion PageRows::visualRegionForSelection(const QItemSelection& selection) const {
    // Only the selected rows that stand in the view.
    const auto [shownFirst, shownLast] = rowsBetween(0, viewport()->height() - 1);
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex() || range.left() > modelColumn() ||
            range.right() < modelColumn()) {
            continue;
        }
        for (int row = std::max(range.top(), shownFirst); row <= std::min(range.bottom(), shownLast); ++row) {
            region += visualRect(indexOf(row));
        }
    }
    return region;
}

void PageRows::paintEvent(QPaintEvent* event) {
    // The list view's painting of the rows in the area, each in the states it gives them.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State viewState = option.state;
    const QModelIndex current = currentIndex();
    const QModelIndex hover = indexAt(hoverPosition());
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    QPainter painter(viewport());
    const auto [first, last] = rowsBetween(event->rect().top(), event->rect().bottom());
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = indexOf(row);
        if (isRowHidden(row)) {
            continue;
        }
        option.rect = visualRect(index);
        option.state = viewState;
        option.state.setFlag(QStyle::State_Selected, selectionModel() && selectionModel()->isSelected(index));
        if (viewState & QStyle::State_Enabled) {
            const bool enabled = model()->flags(index) & Qt::ItemIsEnabled;
            option.state.setFlag(QStyle::State_Enabled, enabled);
            option.palette.setCurrentColorGroup(enabled ? QPalette::Normal : QPalette::Disabled);
        }
        if (focus && index == current) {
            option.state |= QStyle::State_HasFocus;
            option.state.setFlag(QStyle::State_Editing, state() == EditingState);
        }
        option.state.setFlag(QStyle::State_MouseOver, index == hover);
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void PageRows::scrollContentsBy(int dx, int dy) {
    // The list view scrolls what it painted only along its own layout of every row, which these rows
    // skip: it scrolled nothing, and the rows painted before stayed in view where they stood.
    viewport()->scroll(isRightToLeft() ? -dx : dx, dy);
}

void PageRows::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // As the list view tells a reader of the screen, by the row (it would ask its own layout).
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent focused(this, QAccessible::Focus);
        focused.setChild(current.row());
        QAccessible::updateAccessibility(&focused);
    }
    QAbstractItemView::currentChanged(current, previous);
}
