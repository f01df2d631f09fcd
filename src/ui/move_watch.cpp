/*
 * Filters the events of a widget and its parents below the window, calling back on each move or
 * resize.
 */
#include "ui/move_watch.h"

#include <QEvent>
#include <QWidget>

MoveWatch::MoveWatch(QWidget* widget, QObject* parent, std::function<void()> moved)
    : QObject(parent), m_moved(std::move(moved)) {
    // The chain is read once, here: a parent given later goes unwatched.
    for (QWidget* node = widget; node && !node->isWindow(); node = node->parentWidget()) {
        node->installEventFilter(this);
        m_watched.append(node);
    }
}

MoveWatch::~MoveWatch() {
    for (const QPointer<QWidget>& node : std::as_const(m_watched)) {
        // Null once the widget was deleted before the watch.
        if (node) {
            node->removeEventFilter(this);
        }
    }
}

bool MoveWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        m_moved();
    }
    return QObject::eventFilter(watched, event);
}
