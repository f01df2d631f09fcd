/*
 * Wraps items into rows with a single routine, arrange(), which either only measures or also
 * places. heightForWidth() and setGeometry() both go through it, so the height promised for a
 * width matches the rows then laid out.
 */
#include "ui/flow_layout.h"

#include <QStyle>
#include <QWidget>
#include <algorithm>

#include "ui/card_parts.h"

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent) {
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // The layout owns its items, but deleting a widget's item leaves the widget to its parent.
    qDeleteAll(m_items);
}

void FlowLayout::clear() {
    clearLayout(this);
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size()) {
        return nullptr;
    }
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

int FlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items) {
        // Wide enough for the widest item alone in a row: items of 80x30 and 120x20 give 120x30
        // before margins.
        size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const {
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = spacing();
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : m_items) {
        // A hidden widget's item counts as empty and takes neither room nor a gap.
        if (item->isEmpty()) {
            continue;
        }
        const QSize size = item->sizeHint();
        // The first test keeps an item wider than the area from wrapping off an empty row. In a
        // width of 200 with gap 8, items 90 wide start at 0 and 98; the third would end at 286, so
        // it wraps.
        if (x > area.x() && x + size.width() > area.x() + area.width()) {
            x = area.x();
            y += rowHeight + gap;
            rowHeight = 0;
        }
        if (apply) {
            const QRect logical(QPoint(x, y), size);
            const QWidget* parent = parentWidget();
            const Qt::LayoutDirection direction = parent ? parent->layoutDirection() : Qt::LeftToRight;
            item->setGeometry(QStyle::visualRect(direction, area, logical));
        }
        x += size.width() + gap;
        rowHeight = std::max(rowHeight, size.height());
    }
    const QMargins margins = contentsMargins();
    return y + rowHeight - rect.y() + margins.bottom();
}
