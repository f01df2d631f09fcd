#pragma once

#include <QMenu>
#include <QObject>
#include <QTimer>
#include <memory>

#include "platform/balloon_sink.h"

class AppWindow;

// The notification-area icon as the tray uses it; SystemTrayIcon is the real one.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    // Puts the icon in place (or updates it) with that tooltip; false when no icon can be placed.
    virtual bool place(const QString& tooltip) = 0;
    virtual void remove() = 0;
    // Shows a balloon from the placed icon; false when the system cannot show it.
    virtual bool showMessage(const QString& title, const QString& body) = 0;
    virtual void setMenu(QMenu* menu) = 0;

signals:
    // A left click or double click on the icon, or a click on a balloon.
    void activated();
};

// Keeps the program alive in the notification area: closing the window hides it behind the icon, the
// icon's menu shows the window again or ends the program, and the channel's balloons come from the icon.
// With the window visible, the icon goes 30 s after the latest balloon.
class Tray : public QObject, public BalloonSink {
    Q_OBJECT

public:
    static constexpr int kIconRemovalMs = 30000;

    Tray(AppWindow& window, std::unique_ptr<TrayIcon> icon);
    ~Tray() override;

    bool showBalloon(const QString& title, const QString& body) override;

    QMenu& menu() { return m_menu; }
    const QTimer& removalTimer() const { return m_removalTimer; }

    // What the removal timer does when it fires.
    void removeIconIfWindowShown();
    // The menu's full exit: no icon left behind, the window closes and the program ends.
    void exitCompletely();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppWindow& m_window;
    std::unique_ptr<TrayIcon> m_icon;
    QMenu m_menu;
    QTimer m_removalTimer;
    bool m_exiting = false;
};

// The system's icon (QSystemTrayIcon), showing the program icon.
std::unique_ptr<TrayIcon> createSystemTrayIcon();
