#pragma once

#include <QRect>
#include <QStyleOptionViewItem>

// Item delegates lay their rows out from the start edge (the right one in a right-to-left view).

// A rectangle start pixels from the start edge of row and top pixels down, in row's coordinates.
inline QRect fromStart(const QRect& row, Qt::LayoutDirection direction, int start, int top, int width,
                       int height) {
    const int x = direction == Qt::RightToLeft ? row.right() + 1 - start - width : row.left() + start;
    return {x, row.top() + top, width, height};
}
inline QRect fromStart(const QStyleOptionViewItem& option, int start, int top, int width, int height) {
    return fromStart(option.rect, option.direction, start, top, width, height);
}

// Text aligned to the row's start edge, centred vertically.
inline Qt::Alignment startAlignment(const QStyleOptionViewItem& option) {
    return Qt::AlignAbsolute | Qt::AlignVCenter |
           (option.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
}
