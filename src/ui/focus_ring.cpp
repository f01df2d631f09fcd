/*
 * Paints the focus mark onto a caller's painter, either as one rounded outline or as solid strips
 * per table cell that join up along the row.
 */
#include "ui/focus_ring.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/theme.h"

namespace {

constexpr int kWidth = 2;

}  // namespace

void paintFocusRing(QPainter& painter, const QRect& shape, int radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ring;
    // A pen runs centred on its path, so the inset of 1, half of kWidth, keeps the stroke inside
    // shape.
    ring.addRoundedRect(QRectF(shape).adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    painter.setPen(QPen(AppTheme::current().focusRing, kWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ring);
    painter.restore();
}

void paintRowFocusRing(QPainter& painter, const QRect& cell, bool leftEnd, bool rightEnd) {
    const QColor colour = AppTheme::current().focusRing;
    painter.fillRect(QRect(cell.left(), cell.top(), cell.width(), kWidth), colour);
    // QRect::bottom() is the last row inside: with top 0 and height 40 the strip fills rows 38 and
    // 39.
    painter.fillRect(QRect(cell.left(), cell.bottom() + 1 - kWidth, cell.width(), kWidth), colour);
    if (leftEnd) {
        painter.fillRect(QRect(cell.left(), cell.top(), kWidth, cell.height()), colour);
    }
    if (rightEnd) {
        painter.fillRect(QRect(cell.right() + 1 - kWidth, cell.top(), kWidth, cell.height()), colour);
    }
}
