/*
 * Checks how the tray ties the window's closing to the icon in the notification area. Closing
 * hides the window behind the icon if the icon can be placed, and ends the program if it can't. A
 * balloon also places the icon, and a timer later takes it away unless the window is hidden and
 * needs it. The tests drive a real AppWindow and Tray through a FakeTrayIcon; the last one uses
 * the system's icon.
 */
#include <QSignalSpy>
#include <QSystemTrayIcon>

#include "runner/app_window.h"
#include "runner/tray.h"
#include "support/test_main.h"

namespace {
// A notification area that can be told whether it has room for the icon and shows balloons.
class FakeTrayIcon : public TrayIcon {
public:
    bool place(const QString& text) override {
        if (!available) {
            return false;
        }
        placed = true;
        tooltip = text;
        return true;
    }
    void remove() override { placed = false; }
    bool showMessage(const QString& title, const QString& body) override {
        // Recorded before the result is known, so a balloon reported as not shown still counts as
        // an attempt.
        messages.append(title + "|" + body);
        return messagesShown;
    }
    // Ignored, because the tests trigger the actions of Tray::menu() directly.
    void setMenu(QMenu*) override {}
    void click() { emit activated(); }

    bool available = true;
    bool messagesShown = true;
    bool placed = false;
    QString tooltip;
    QStringList messages;
};

// The tray owns the icon, and the raw pointer stays valid as long as the tray does. The window is
// declared first and so destroyed last, after the tray that was built on it.
struct Fixture {
    Fixture() {
        auto owned = std::make_unique<FakeTrayIcon>();
        icon = owned.get();
        tray = std::make_unique<Tray>(window, std::move(owned));
        window.show();
    }
    AppWindow window;
    FakeTrayIcon* icon;
    std::unique_ptr<Tray> tray;
};
}  // namespace

class TestTray : public QObject {
    Q_OBJECT

private slots:
    void closeHidesTheWindowBehindTheIcon() {
        Fixture f;
        QSignalSpy closed(&f.window, &AppWindow::closed);
        // close() returns false when the window refuses the close event, which is how hiding
        // differs from ending.
        QVERIFY(!f.window.close());
        QVERIFY(!f.window.isVisible());
        QVERIFY(f.icon->placed);
        QCOMPARE(f.icon->tooltip, QString("Vyr - notifications active"));
        QCOMPARE(closed.size(), 0);

        f.icon->click();
        QVERIFY(f.window.isVisible());
        QVERIFY(f.icon->placed);  // restoring keeps the icon
    }

    void closeEndsTheProgramWithoutAnIcon() {
        Fixture f;
        f.icon->available = false;
        QSignalSpy closed(&f.window, &AppWindow::closed);
        QVERIFY(f.window.close());
        QCOMPARE(closed.size(), 1);
    }

    void menu() {
        Fixture f;
        const QList<QAction*> actions = f.tray->menu().actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions[0]->text(), QString("باز کردن ژوک"));
        QCOMPARE(actions[1]->text(), QString("خروج کامل (توقف اعلانها)"));

        f.window.close();
        actions[0]->trigger();
        QVERIFY(f.window.isVisible());

        QSignalSpy closed(&f.window, &AppWindow::closed);
        // Starts the removal timer, so that the full exit below has both an icon to remove and a
        // timer to stop.
        QVERIFY(f.tray->showBalloon("t", "b"));
        f.window.close();  // the full exit works from the tray too
        actions[1]->trigger();
        QCOMPARE(closed.size(), 1);
        QVERIFY(!f.icon->placed);
        QVERIFY(!f.tray->removalTimer().isActive());
    }

    void balloonIconGoesWhileTheWindowIsVisible() {
        Fixture f;
        QVERIFY(f.tray->showBalloon("title", "body"));
        QVERIFY(f.icon->placed);
        QCOMPARE(f.icon->tooltip, QString("vyr"));
        QCOMPARE(f.icon->messages, QStringList{"title|body"});
        QVERIFY(f.tray->removalTimer().isActive());
        QCOMPARE(f.tray->removalTimer().interval(), 30000);
        QVERIFY(f.tray->removalTimer().isSingleShot());

        // Called directly, so that the test needn't wait the 30 seconds.
        f.tray->removeIconIfWindowShown();
        QVERIFY(!f.icon->placed);
        QVERIFY(!f.tray->removalTimer().isActive());
    }

    void hiddenWindowKeepsTheIcon() {
        Fixture f;
        QVERIFY(f.tray->showBalloon("title", "body"));
        f.window.close();  // during the 30 s: hidden behind the icon again
        QCOMPARE(f.icon->tooltip, QString("Vyr - notifications active"));
        f.tray->removeIconIfWindowShown();
        QVERIFY(f.icon->placed);

        QVERIFY(f.tray->showBalloon("second", "body"));
        QCOMPARE(f.icon->tooltip, QString("vyr"));
        // The balloon has changed the tooltip, but the window is still hidden and the icon is the
        // way back to it.
        f.tray->removeIconIfWindowShown();
        QVERIFY(f.icon->placed);
    }

    void balloonNotShown() {
        Fixture f;
        f.icon->messagesShown = false;
        QVERIFY(!f.tray->showBalloon("t", "b"));
        QVERIFY(f.tray->removalTimer().isActive());  // started whatever the result
        f.icon->available = false;
        // This time the icon can't be placed, so no message is attempted and the count stays at 1
        // from the first call.
        QVERIFY(!f.tray->showBalloon("t", "b"));
        QVERIFY(f.icon->messages.size() == 1);
    }

    void systemIconWithoutANotificationArea() {
        // With a real notification area the icon could be placed and the window would hide instead
        // of closing.
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            QSKIP("this display has a notification area");
        }
        AppWindow window;
        Tray tray(window, createSystemTrayIcon());
        window.show();
        QVERIFY(!tray.showBalloon("t", "b"));
        QSignalSpy closed(&window, &AppWindow::closed);
        QVERIFY(window.close());
        QCOMPARE(closed.size(), 1);
    }
};

VYR_TEST_MAIN(TestTray)
#include "tst_tray.moc"
