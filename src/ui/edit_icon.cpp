/*
 * Draws a pencil icon with QPainter and keeps each result in a static cache for later calls.
 */
#include "ui/edit_icon.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QIcon editIcon(const QColor& color, int size) {
    static QHash<QString, QIcon> cache;
    // The colour part has a fixed length, #AARRGGBB, so opaque red at size 24 gives #ffff000024
    // and no two pairs of colour and size share a key.
    const QString key = color.name(QColor::HexArgb) + QString::number(size);
    if (const auto found = cache.constFind(key); found != cache.constEnd()) {
        return *found;
    }
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    // Set before painting, so at ratio 2 a 24-unit icon is drawn in logical units onto 48 by 48
    // pixels.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // On the 24-unit grid: the pencil's body from the lower left to the upper right, and its tip.
    QPainterPath pencil;
    pencil.moveTo(4, 20);
    pencil.lineTo(5, 15.5);
    pencil.lineTo(15.5, 5);
    pencil.lineTo(19, 8.5);
    pencil.lineTo(8.5, 19);
    pencil.closeSubpath();
    p.drawPath(pencil);
    p.drawLine(QPointF(13.5, 7), QPointF(17, 10.5));
    p.end();
    const QIcon icon(pixmap);
    cache.insert(key, icon);
    return icon;
}
