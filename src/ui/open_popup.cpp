/*
 * Finds a widget's open popup by walking up the popup's parents, closes it before the widget goes,
 * and keeps a popup in place against a moving opener. The last is done by a follower object owned
 * by the popup: its MoveWatch reports moves, and it shifts the popup or calls place. It ends when
 * the popup hides.
 */
#include "ui/open_popup.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <functional>

#include "ui/move_watch.h"

namespace {

// Moves a popup by as much as its opener moved on the screen, as the opener and what holds it move.
class OpenerFollower : public QObject {
public:
    // The class has no Q_OBJECT to be found by type, so followOpener looks for this name.
    static constexpr char kName[] = "openerFollower";

    OpenerFollower(QWidget* popup, QWidget* opener, std::function<void()> place)
        : QObject(popup),
          m_popup(popup),
          m_opener(opener),
          m_place(std::move(place)),
          m_at(opener->mapToGlobal(QPoint(0, 0))) {
        setObjectName(QString::fromLatin1(kName));
        new MoveWatch(opener, this, [this] { moved(); });
        popup->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_popup && event->type() == QEvent::Hide) {
            // Later, as this runs inside the follower's own event filter.
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void moved() {
        if (!m_opener || !m_popup || !m_popup->isVisible()) {
            return;
        }
        const QPoint at = m_opener->mapToGlobal(QPoint(0, 0));
        // A resize that leaves the top left where it was needs no move.
        if (at == m_at) {
            return;
        }
        if (m_place) {
            m_place();
        } else {
            // Moved with its opener, within the screen.
            QPoint to = m_popup->pos() + at - m_at;
            if (const QScreen* screen = m_popup->screen()) {
                const QRect room = screen->availableGeometry();
                // On a screen from 0 to 800 a popup 200 high gets a top of at most 600. The inner
                // max keeps the upper bound from falling under the lower, which std::clamp
                // forbids: a popup higher than the screen starts at its top.
                to.setY(std::clamp(to.y(), room.top(),
                                   std::max(room.top(), room.bottom() + 1 - m_popup->height())));
            }
            m_popup->move(to);
        }
        // The next shift counts from here; otherwise this one would be added again.
        m_at = at;
    }

    QPointer<QWidget> m_popup;
    QPointer<QWidget> m_opener;
    std::function<void()> m_place;
    QPoint m_at;  // the opener's top left on the screen, as the popup stands against it
};

}  // namespace

QWidget* openPopupOf(const QWidget* widget) {
    QWidget* popup = widget ? QApplication::activePopupWidget() : nullptr;
    for (const QWidget* node = popup; node; node = node->parentWidget()) {
        if (node == widget) {
            return popup;
        }
    }
    return nullptr;
}

void closePopupOf(QWidget* widget) {
    if (QWidget* popup = openPopupOf(widget)) {
        popup->close();
    }
}

void hideAndDelete(QWidget* widget) {
    closePopupOf(widget);
    if (QWidget* focus = widget->window()->focusWidget(); focus && widget->isAncestorOf(focus)) {
        focus->clearFocus();
    }
    widget->hide();
    widget->deleteLater();
}

void followOpener(QWidget* popup, QWidget* opener, std::function<void()> place) {
    // MoveWatch stops at windows, so for such an opener it would watch nothing.
    if (!popup || !opener || opener->isWindow()) {
        return;
    }
    // At most one follower per popup: two would each add the same shift.
    delete popup->findChild<QObject*>(QString::fromLatin1(OpenerFollower::kName), Qt::FindDirectChildrenOnly);
    new OpenerFollower(popup, opener, std::move(place));
}
