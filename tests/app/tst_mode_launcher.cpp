#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/beauty_salon_app.h"
#include "app/desktop_shell.h"
#include "app/run_app.h"
#include "app/vyr_mode_launcher.h"
#include "app/web_account_gate.h"
#include "platform/fake_native_channel.h"
#include "platform/native_channel.h"
#include "services/mode_context.h"
#include "services/shared/web_session.h"
#include "support/failing_database_factory.h"
#include "support/recording_database_factory.h"
#include "support/scoped_app_database.h"
#include "support/shared_account_fixture.h"
#include "support/test_main.h"
#include "ui/navigator.h"
#include "ui/theme.h"

class ModeLauncherTest : public QObject {
    Q_OBJECT

private:
    static QPushButton* button(QWidget* root, const char* name) {
        return root->findChild<QPushButton*>(QString::fromLatin1(name));
    }

private slots:
    void localChoiceShowsShellOnTheOpenDatabase() {
        auto recording =
            std::make_shared<RecordingDatabaseFactory>(std::make_shared<SqliteDatabaseFactory>());
        ScopedAppDatabase db(recording);
        db.store().database();
        recording->clear();

        VyrModeLauncher launcher;
        button(&launcher, "localModeButton")->click();

        QCOMPARE(launcher.mode(), AppMode::Local);
        QVERIFY(launcher.app());
        QVERIFY(qobject_cast<DesktopShell*>(launcher.app()->appNavigator()->currentPage()));
        for (const auto& call : recording->calls()) {
            QVERIFY2(call.method != QStringLiteral("openDatabase") &&
                         call.method != QStringLiteral("closeDatabase"),
                     qPrintable(call.text()));
        }
        // The choice screen is gone for good.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!button(&launcher, "localModeButton"));
        QVERIFY(!button(&launcher, "sharedModeButton"));
    }

    // The keyboard chooses: this computer has the focus as the launcher opens, shown by a ring;
    // Tab moves the ring to the shared account; Enter presses the focused choice.
    void keyboardChoosesWithEnter() {
        AppTheme::light(AppMode::Local).apply();  // as the start applies it
        auto failing = std::make_shared<FailingDatabaseFactory>(std::make_shared<SqliteDatabaseFactory>());
        ScopedAppDatabase db(failing);
        db.store().database();
        failing->failMethod(QStringLiteral("closeDatabase"), QStringLiteral("disk I/O error"));

        VyrModeLauncher launcher;
        launcher.resize(900, 700);
        launcher.show();
        QVERIFY(QTest::qWaitForWindowActive(&launcher));
        auto* local = button(&launcher, "localModeButton");
        auto* shared = button(&launcher, "sharedModeButton");
        QTRY_VERIFY_WITH_TIMEOUT(local->hasFocus(), 30000);
        const QImage localFocused = local->grab().toImage();
        const QImage sharedPlain = shared->grab().toImage();

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY_WITH_TIMEOUT(shared->hasFocus(), 30000);
        QVERIFY2(local->grab().toImage() != localFocused, "the focus ring left this computer's choice");
        QVERIFY2(shared->grab().toImage() != sharedPlain, "the focus ring shows on the shared choice");

        // Enter on the shared choice runs it (closing the local database fails here).
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(launcher.errorText(), QStringLiteral("DatabaseException(disk I/O error)"),
                                  30000);
        QVERIFY(!launcher.mode());

        local->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(local->hasFocus(), 30000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        QCOMPARE(launcher.mode(), AppMode::Local);
    }

    void failedSharedChoiceLeavesTheLauncherUsable() {
        auto failing = std::make_shared<FailingDatabaseFactory>(std::make_shared<SqliteDatabaseFactory>());
        ScopedAppDatabase db(failing);
        db.store().database();
        failing->failMethod(QStringLiteral("closeDatabase"), QStringLiteral("disk I/O error"));

        VyrModeLauncher launcher;
        auto* local = button(&launcher, "localModeButton");
        auto* shared = button(&launcher, "sharedModeButton");
        shared->click();
        QVERIFY(launcher.isBusy());
        QVERIFY(!local->isEnabled());
        QVERIFY(!shared->isEnabled());
        // A second choice while one runs has no effect.
        launcher.choose(false);
        QVERIFY(!launcher.mode());

        QTRY_VERIFY(!launcher.isBusy());
        QVERIFY(!launcher.mode());
        QCOMPARE(launcher.errorText(), QStringLiteral("DatabaseException(disk I/O error)"));
        const auto* error = launcher.findChild<QLabel*>(QStringLiteral("launcherError"));
        QCOMPARE(error->text(), launcher.errorText());
        QVERIFY(!error->isHidden());
        QVERIFY(local->isEnabled());
        QVERIFY(shared->isEnabled());

        local->click();
        QCOMPARE(launcher.mode(), AppMode::Local);
    }

    // A local database that cannot be opened does not stop the program: the launcher shows why and
    // shared mode can still be chosen.
    void startWithoutLocalDatabaseStillOffersSharedMode() {
        ScopedAppDatabase db;
        // The database folder cannot be made: a file stands where it should be.
        const QString blocker = db.folder() + QStringLiteral("/blocker");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        ModeContext broken(AppMode::Local, blocker + QStringLiteral("/beauty_salon.db"));
        ModeContext::install(broken);

        SharedModeRig shared;
        ModeContext::run(AppMode::Local);

        QWidget window;
        runApp({}, shared.account.channel, &window);
        VyrModeLauncher* launcher = nullptr;
        QTRY_VERIFY((launcher = window.findChild<VyrModeLauncher*>()) != nullptr);
        QVERIFY(!launcher->errorText().isEmpty());

        button(launcher, "sharedModeButton")->click();
        QTRY_COMPARE(launcher->mode(), AppMode::SharedAccount);
        // No session on this computer yet: the shared account asks to sign in.
        auto* gate = launcher->app()->findChild<WebAccountGate*>();
        QVERIFY(gate);
        QTRY_COMPARE(gate->phase(), WebAccountGate::Phase::Login);
    }
};

VYR_TEST_MAIN(ModeLauncherTest)
#include "tst_mode_launcher.moc"
