/*
 * Ties a counter's signal and the screen's show events to one reload callback through the m_stale
 * flag. However many changes arrive while the screen is hidden, the next show event runs a single
 * reload.
 */
#include "ui/shared_refresh.h"

#include <QEvent>
#include <QWidget>

#include "services/change_counter.h"
#include "services/mode_context.h"

SharedRefresh::SharedRefresh(QWidget* screen, ChangeCounter& revision, std::function<void()> reload)
    : QObject(screen), m_screen(screen), m_reload(std::move(reload)) {
    connect(&revision, &ChangeCounter::changed, this, &SharedRefresh::changed);
    screen->installEventFilter(this);
}

SharedRefresh* SharedRefresh::attach(QWidget* screen, std::function<void()> reload) {
    ModeContext& context = ModeContext::current();
    if (context.mode() != AppMode::SharedAccount) {
        return nullptr;
    }
    return new SharedRefresh(screen, context.sharedRevision(), std::move(reload));
}

void SharedRefresh::changed() {
    if (m_screen->isVisible()) {
        m_stale = false;
        m_reload();
    } else {
        m_stale = true;  // behind another page or hidden: reloads when it is shown again
    }
}

bool SharedRefresh::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_screen && event->type() == QEvent::Show && m_stale) {
        // Cleared first, so a show event during the reload does not start another.
        m_stale = false;
        m_reload();
    }
    // The base returns false, so the screen still gets the event.
    return QObject::eventFilter(watched, event);
}
