/*
 * Keeps the program reachable from the notification area while its window is hidden. Closing the
 * window places the icon and hides the window instead of ending the program; a click on the icon
 * or the first menu entry brings it back, and the second entry closes it for good. A balloon needs
 * the icon as well, so showing one places it, and a timer removes it later if the window is
 * visible.
 */
#include "runner/tray.h"

#include <QCloseEvent>
#include <QSystemTrayIcon>

#include "runner/app_window.h"

namespace {
class SystemTrayIcon : public TrayIcon {
public:
    SystemTrayIcon() {
        m_icon.setIcon(programIcon());
        connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // A right click opens the context menu and must not bring up the window too.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                emit activated();
            }
        });
        connect(&m_icon, &QSystemTrayIcon::messageClicked, this, &TrayIcon::activated);
    }

    bool place(const QString& tooltip) override {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            return false;
        }
        m_icon.setToolTip(tooltip);
        m_icon.show();
        return true;
    }
    void remove() override { m_icon.hide(); }
    bool showMessage(const QString& title, const QString& body) override {
        if (!QSystemTrayIcon::supportsMessages()) {
            return false;
        }
        m_icon.showMessage(title, body, QSystemTrayIcon::Information);
        return true;
    }
    void setMenu(QMenu* menu) override { m_icon.setContextMenu(menu); }

private:
    QSystemTrayIcon m_icon;
};

const QString kClosedTooltip = QStringLiteral("Vyr - notifications active");
const QString kBalloonTooltip = QStringLiteral("vyr");
}  // namespace

std::unique_ptr<TrayIcon> createSystemTrayIcon() {
    return std::make_unique<SystemTrayIcon>();
}

Tray::Tray(AppWindow& window, std::unique_ptr<TrayIcon> icon) : m_window(window), m_icon(std::move(icon)) {
    m_menu.addAction(QStringLiteral("باز کردن ژوک"), &m_window, &AppWindow::bringToFront);
    m_menu.addAction(QStringLiteral("خروج کامل (توقف اعلانها)"), this, &Tray::exitCompletely);
    m_icon->setMenu(&m_menu);
    connect(m_icon.get(), &TrayIcon::activated, &m_window, &AppWindow::bringToFront);

    m_removalTimer.setSingleShot(true);
    m_removalTimer.setInterval(kIconRemovalMs);
    connect(&m_removalTimer, &QTimer::timeout, this, &Tray::removeIconIfWindowShown);

    // As a filter on the window, this object sees a close request before the window does.
    m_window.installEventFilter(this);
}

Tray::~Tray() {
    m_window.removeEventFilter(this);
    m_removalTimer.stop();
    m_icon->remove();
}

bool Tray::showBalloon(const QString& title, const QString& body) {
    // The icon has to be in place before it can show a message; when it cannot be placed, no
    // message is tried.
    const bool shown = m_icon->place(kBalloonTooltip) && m_icon->showMessage(title, body);
    // Starting a running timer begins its interval again, so a second balloon gets the full time.
    m_removalTimer.start();
    return shown;
}

void Tray::removeIconIfWindowShown() {
    m_removalTimer.stop();
    // While the window is hidden the icon stays, since it is the way back.
    if (m_window.isVisible()) {
        m_icon->remove();
    }
}

void Tray::exitCompletely() {
    m_removalTimer.stop();
    m_icon->remove();
    // Must be set before close(): it makes eventFilter let the event through, the window then
    // emits closed(), and main quits the application.
    m_exiting = true;
    m_window.close();
}

bool Tray::eventFilter(QObject* watched, QEvent* event) {
    // A close request hides the window behind the icon; without an icon it closes the program.
    if (watched == &m_window && event->type() == QEvent::Close && !m_exiting &&
        m_icon->place(kClosedTooltip)) {
        // The icon is already in place at this point, so the window is not hidden without a way
        // back. Ignoring the event and returning true stop the close before AppWindow handles it.
        m_window.hide();
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
