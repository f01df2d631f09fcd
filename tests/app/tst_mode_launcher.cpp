/*
 * Follows the launcher from the choice between the local database and the shared account to the
 * page that choice leads to, failures included. Wrapped SQLite factories record database calls or
 * make one of them fail, while a fake server and native channel stand in for the shared account's
 * surroundings. Databases, settings and mode contexts are put in place before the launcher exists,
 * because a choice works with whatever is installed at that moment. After a failed choice the
 * tests check that no mode is set and that the launcher can be used again.
 */
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/beauty_salon_app.h"
#include "app/desktop_shell.h"
#include "app/run_app.h"
#include "app/sign_in_page.h"
#include "app/vyr_mode_launcher.h"
#include "app/web_account_gate.h"
#include "net/installation_settings.h"
#include "platform/fake_native_channel.h"
#include "platform/native_channel.h"
#include "services/mode_context.h"
#include "services/shared/protected_session_client.h"
#include "services/shared/web_session.h"
#include "support/failing_database_factory.h"
#include "support/recording_database_factory.h"
#include "support/scoped_app_database.h"
#include "support/scoped_installation_settings.h"
#include "support/screen_driver.h"
#include "support/shared_account_fixture.h"
#include "support/test_main.h"
#include "ui/keyboard_policy.h"
#include "ui/navigator.h"
#include "ui/right_to_left.h"
#include "ui/theme.h"

class ModeLauncherTest : public QObject {
    Q_OBJECT

private:
    // Returns null when no such button exists below root. The tests use that as proof that the
    // choice screen has been removed, so a wrong name would look like success there.
    static QPushButton* button(QWidget* root, const char* name) {
        return root->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // Signs in on the gate's pages with a code, the server setting the session cookie on the way.
    static void signInWithCode(WebAccountGate* gate, FakeSharedAccountApi& api) {
        // Each step waits for the gate's phase before it touches the next page, since the answers
        // arrive through the event loop. Replies are set before the click that asks for them.
        QTRY_COMPARE(gate->phase(), WebAccountGate::Phase::Login);
        api.answerPost("/auth/request", Json{{"challenge_id", "challenge-1"}});
        typeText(gate->signInPage()->phoneField(), QStringLiteral("09121234567"));
        button(gate, "requestCodeButton")->click();
        QTRY_COMPARE(gate->phase(), WebAccountGate::Phase::Otp);
        api.answerPost("/auth/complete", Json::object());
        // The server reports a signed-in session before the code is sent, so that the gate finds
        // it when it looks after the code was accepted.
        api.setSession(Json{{"authenticated", true},
                            {"device_id", "device-1"},
                            {"server_instance", "server-1"},
                            {"database_generation", 1},
                            {"data_revision", 1},
                            {"phone", "09121234567"},
                            {"storage_epoch", std::string(32, 'e')}});
        // Set after the phase has reached Otp, when the reply to the code request is already used
        // up. The cookie therefore travels with a reply of the code step.
        api.setCookiesOnNextReply({QByteArray(ProtectedSessionClient::kSessionCookie) + "=" +
                                   FakeSharedAccountApi::cookieValue('s') + "; Path=/app-api/; Secure"});
        typeText(gate->signInPage()->codeField(), QStringLiteral("123456"));
        button(gate, "enterButton")->click();
        QTRY_COMPARE(gate->phase(), WebAccountGate::Phase::Ready);
    }

private slots:
    void localChoiceShowsShellOnTheOpenDatabase() {
        // The recorder passes calls on to the real SQLite factory, so the shell works on a true
        // database while its calls are listed.
        auto recording =
            std::make_shared<RecordingDatabaseFactory>(std::make_shared<SqliteDatabaseFactory>());
        ScopedAppDatabase db(recording);
        db.store().database();
        // Drops the calls made by opening the database above. What is recorded from here on comes
        // from the launcher and the shell, and must contain neither an opening nor a closing.
        recording->clear();

        VyrModeLauncher launcher;
        button(&launcher, "localModeButton")->click();

        QCOMPARE(launcher.mode(), AppMode::Local);
        QVERIFY(launcher.app());
        // Checked without waiting: the local choice completes within the click, as the database is
        // already open.
        QVERIFY(qobject_cast<DesktopShell*>(launcher.app()->appNavigator()->currentPage()));
        for (const auto& call : recording->calls()) {
            QVERIFY2(call.method != QStringLiteral("openDatabase") &&
                         call.method != QStringLiteral("closeDatabase"),
                     qPrintable(call.text()));
        }
        // The choice screen is gone for good.
        QTRY_VERIFY(!button(&launcher, "localModeButton"));
        QVERIFY(!button(&launcher, "sharedModeButton"));
    }

    // The keyboard chooses: this computer has the focus as the launcher opens, shown by a ring;
    // Tab moves the ring to the shared account; Enter presses the focused choice.
    void keyboardChoosesWithEnter() {
        AppTheme::light(AppMode::Local).apply();  // as the start applies it
        auto failing = std::make_shared<FailingDatabaseFactory>(std::make_shared<SqliteDatabaseFactory>());
        ScopedAppDatabase db(failing);
        db.store().database();
        // Choosing the shared account closes the local database first. Making that step fail lets
        // Enter on the shared choice show an effect, yet leaves the launcher open for the second
        // half of the test.
        failing->failMethod(QStringLiteral("closeDatabase"), QStringLiteral("disk I/O error"));

        VyrModeLauncher launcher;
        launcher.resize(900, 700);
        launcher.show();
        // Keyboard focus exists only in an active window, so the focus checks would fail before
        // this.
        QVERIFY(waitUntilActive(&launcher));
        auto* local = button(&launcher, "localModeButton");
        auto* shared = button(&launcher, "sharedModeButton");
        QTRY_VERIFY(local->hasFocus());
        // Reference pictures, one with the ring and one without. After Tab both buttons must look
        // different from them, which shows that the ring is drawn and moves, and not just that
        // hasFocus() changes.
        const QImage localFocused = local->grab().toImage();
        const QImage sharedPlain = shared->grab().toImage();

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(shared->hasFocus());
        QVERIFY2(local->grab().toImage() != localFocused, "the focus ring left this computer's choice");
        QVERIFY2(shared->grab().toImage() != sharedPlain, "the focus ring shows on the shared choice");

        // Enter on the shared choice runs it (closing the local database fails here).
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The launcher shows the exception's type around the message given to failMethod(): "disk
        // I/O error" becomes "DatabaseException(disk I/O error)".
        QTRY_COMPARE(launcher.errorText(), QStringLiteral("DatabaseException(disk I/O error)"));
        QVERIFY(!launcher.mode());

        local->setFocus();
        QTRY_VERIFY(local->hasFocus());
        // Key_Enter is the keypad's key, while the shared choice was pressed with Key_Return; both
        // must work. The local choice succeeds although closing still fails, because it closes
        // nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        QCOMPARE(launcher.mode(), AppMode::Local);
        // The home page takes the keyboard at its first stop, its first quick action, ringed.
        QTRY_VERIFY(qobject_cast<QAbstractButton*>(launcher.focusWidget()));
        QCOMPARE(static_cast<QAbstractButton*>(launcher.focusWidget())->text(), QStringLiteral("نوبتها"));
        // The focus was moved here by the program and not by Tab, yet the mark must show because
        // the user chose with the keyboard.
        QVERIFY(keyboardMarkShown(launcher.focusWidget()));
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
        // The click returns while the choice is still running, so the busy state and the disabled
        // buttons can be seen before any event is handled.
        QVERIFY(launcher.isBusy());
        QVERIFY(!local->isEnabled());
        QVERIFY(!shared->isEnabled());
        // A second choice while one runs has no effect.
        launcher.choose(false);
        QVERIFY(!launcher.mode());

        QTRY_VERIFY(!launcher.isBusy());
        // Asked again once the running choice has ended, to show that the second one was dropped
        // and not merely put off until later.
        QVERIFY(!launcher.mode());
        QCOMPARE(launcher.errorText(), QStringLiteral("DatabaseException(disk I/O error)"));
        const auto* error = launcher.findChild<QLabel*>(QStringLiteral("launcherError"));
        QCOMPARE(error->text(), launcher.errorText());
        // The launcher is never shown in this test, so isVisible() would be false for every child.
        // isHidden() tells whether the label itself was hidden.
        QVERIFY(!error->isHidden());
        QVERIFY(local->isEnabled());
        QVERIFY(shared->isEnabled());

        local->click();
        QCOMPARE(launcher.mode(), AppMode::Local);
    }

    // Shared mode cannot run without the product's web origin: the choice fails with the sentence
    // naming the setting, under the two buttons, and the mode can be chosen again.
    void sharedChoiceWithoutWebOriginKeepsTheChoiceOpen() {
        ScopedAppDatabase db;
        db.store().database();
        // Nothing is written to these settings, so the web origin is absent and the shared session
        // cannot be made.
        ScopedInstallationSettings settings;
        FakeNativeChannel channel;
        NativeChannel::setRunning(&channel);
        ModeContext shared(AppMode::SharedAccount);  // its session comes from the settings
        // Replaces the context used for the shared account. It has to be installed before the
        // click, as the choice takes its session from there.
        ModeContext::install(shared);

        VyrModeLauncher launcher;
        button(&launcher, "sharedModeButton")->click();
        QTRY_VERIFY(!launcher.isBusy());
        // The channel is a local object, so the global pointer to it is cleared once the choice is
        // over. This comes ahead of the checks below, which leave the function when they fail.
        NativeChannel::setRunning(nullptr);

        QVERIFY(!launcher.mode());
        QVERIFY(!launcher.app());
        const QString sentence =
            QStringLiteral("Bad state: نشانی سرور برنامه در تنظیمات نصب برنامه تعیین نشده است.");
        QCOMPARE(launcher.errorText(), sentence);
        const auto* error = launcher.findChild<QLabel*>(QStringLiteral("launcherError"));
        QVERIFY(!error->isHidden());
        // errorText() keeps the plain sentence, while the label shows it passed through
        // rightToLeftText(), since the Latin "Bad state:" at its start would otherwise set the
        // direction.
        QCOMPARE(error->text(), rightToLeftText(sentence));
        QVERIFY(button(&launcher, "sharedModeButton")->isEnabled());
        QVERIFY(button(&launcher, "localModeButton")->isEnabled());

        button(&launcher, "localModeButton")->click();
        QCOMPARE(launcher.mode(), AppMode::Local);
        QVERIFY(qobject_cast<DesktopShell*>(launcher.app()->appNavigator()->currentPage()));
        // The failed shared choice must not cost the local mode its database: the store still
        // provides one.
        QVERIFY(db.store().database());
    }

    // The staging origin only picks the slot of the session's cookies; an installation without one
    // signs in like any other, its cookies kept in "cloud".
    void sharedChoiceKeepsTheSessionInItsSlot_data() {
        QTest::addColumn<QString>("staging");  // "fake": the fake API's own origin
        QTest::addColumn<QString>("slot");
        // With no staging origin, or one that differs from the web origin, the slot is "cloud".
        // Only when both are the same does it become "cloud-stage".
        QTest::newRow("no staging origin") << QString() << "cloud";
        QTest::newRow("another staging host") << "https://stage.vyr.example"
                                              << "cloud";
        QTest::newRow("the staging host") << "fake"
                                          << "cloud-stage";
    }
    void sharedChoiceKeepsTheSessionInItsSlot() {
        QFETCH(QString, staging);
        QFETCH(QString, slot);
        ScopedAppDatabase db;
        db.store().database();
        ScopedInstallationSettings settings;
        TrustedTestRoot root;
        FakeSharedAccountApi api;
        FakeNativeChannel channel;
        NativeChannel::setRunning(&channel);
        // The web origin is the fake API's address in all rows, so the sign-in reaches it whatever
        // the staging origin says.
        settings.set(InstallationSettings::webOriginKey, api.origin().toString());
        // An empty cell leaves the setting unset instead of storing an empty origin. "fake" is
        // replaced here because the API's address is known only once the object exists, after the
        // rows were made.
        if (!staging.isEmpty()) {
            settings.set(InstallationSettings::stagingOriginKey,
                         staging == "fake" ? api.origin().toString() : staging);
        }
        ModeContext shared(AppMode::SharedAccount);
        ModeContext::install(shared);
        {
            // The block destroys the launcher, and the gate inside it, while the channel is still
            // running. The channel is unset only afterwards.
            VyrModeLauncher launcher;
            button(&launcher, "sharedModeButton")->click();
            QTRY_COMPARE(launcher.mode(), AppMode::SharedAccount);
            auto* gate = launcher.app()->findChild<WebAccountGate*>();
            QVERIFY(gate);
            // Keeps the gate's timed work from mixing with the sign-in steps, where the cookie is
            // tied to one particular reply.
            gate->watchTimer()->stop();
            signInWithCode(gate, api);
        }
        NativeChannel::setRunning(nullptr);

        // The session belongs to the context and not to the launcher, so it can still be asked for
        // its slot after the launcher is gone.
        QCOMPARE(shared.heldWebSession()->client().slot(), slot);
        // Compares the complete list of slots, so cookies written to a second slot as well would
        // also fail.
        QCOMPARE(channel.storedSlots.keys(), QStringList{slot});
        const Json record = Json::parse(channel.storedSlots.value(slot).toStdString());
        QCOMPARE(record.at("cookies").at(ProtectedSessionClient::kSessionCookie).get<std::string>(),
                 FakeSharedAccountApi::cookieValue('s').toStdString());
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
        // The database path runs through the blocking file, as in ".../blocker/beauty_salon.db",
        // so neither the folder nor the database can be created.
        ModeContext broken(AppMode::Local, blocker + QStringLiteral("/beauty_salon.db"));
        ModeContext::install(broken);

        SharedModeRig shared;
        // Comes after the rig is set up, so that Local is the running mode when the program starts
        // and the broken database is the one it tries.
        ModeContext::run(AppMode::Local);

        QWidget window;
        runApp({}, shared.account.channel, &window);
        VyrModeLauncher* launcher = nullptr;
        // The launcher appears only after the start has run through the event loop, so the search
        // is repeated until it finds one. The assignment inside the check keeps the pointer for
        // the steps below.
        QTRY_VERIFY((launcher = window.findChild<VyrModeLauncher*>()) != nullptr);
        // The reason is on the screen before any button is pressed: it comes from the start itself
        // and not from a choice.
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
