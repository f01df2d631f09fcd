/*
 * Sets up the top-level window, reports when it has really closed, and draws the program's icon in
 * code.
 */
#include "runner/app_window.h"

#include <QCloseEvent>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

AppWindow::AppWindow() {
    setWindowTitle(QStringLiteral("vyr"));
    setWindowIcon(programIcon());
    setMinimumSize(kMinimumSize);
    resize(kSize);
    move(kOrigin);
}

void AppWindow::bringToFront() {
    showNormal();
    raise();
    activateWindow();
}

// The base class handles the event first, so its verdict is known here. A close that the tray's
// event filter swallows does not reach this method, and closed() is not emitted.
void AppWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted()) {
        emit closed();
    }
}

QIcon programIcon() {
    QIcon icon;
    for (const int size : {16, 32, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x8e, 0x24, 0xaa));
        painter.drawEllipse(QRectF(0, 0, size, size));
        // The stroke scales with the icon: an eighth of the size, 4 pixels at 32.
        painter.setPen(QPen(Qt::white, size / 8.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const qreal s = size;
        painter.drawPolyline(QPolygonF{{s * 0.3, s * 0.3}, {s * 0.5, s * 0.72}, {s * 0.7, s * 0.3}});
        // Painting has to finish before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
