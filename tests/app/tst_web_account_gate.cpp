/*
 * Tests the gate that stands before the shared account's shell: signing in with a phone code,
 * settling a command left from earlier, watching the session and signing out. A rig runs the whole
 * app root against a fake server, and each test sets the server's answers, opens the gate and
 * waits for its phase. The shell exists only in the Ready phase; losing the session or meeting
 * other data takes it away along with what is open on it. Since the rig stops the gate's timer,
 * later session checks run when a test calls checkAccess().
 */
#include <qcoro/qcorotask.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include "app/beauty_salon_app.h"
#include "app/desktop_shell.h"
#include "app/sign_in_page.h"
#include "app/web_account_gate.h"
#include "core/app_error.h"
#include "services/automatic_booking_sync_service.h"
#include "services/booking_notice.h"
#include "services/change_counter.h"
#include "services/mode_context.h"
#include "services/shared/shared_commands.h"
#include "support/screen_driver.h"
#include "support/shared_account_fixture.h"
#include "support/test_main.h"
#include "ui/dialogs.h"
#include "ui/navigator.h"
#include "ui/right_to_left.h"
#include "ui/shared_refresh.h"

namespace {

// Parentheses matter: they make 32 copies of 'e', while braces would make a string of two
// characters.
const std::string kEpoch(32, 'e');

// The common starting point of the tests: generation 3 and revision 10. Tests vary single fields
// of it, so a changed outcome can be traced to that field.
Json signedIn() {
    return Json{{"authenticated", true},    {"device_id", "device-1"}, {"server_instance", "server-1"},
                {"database_generation", 3}, {"data_revision", 10},     {"phone", "09121234567"},
                {"storage_epoch", kEpoch}};
}

// Works on its own copy of session, so the base stays as it was. A null removes the key instead of
// storing null: {"database_generation", nullptr} gives a session without a generation, while
// {"data_revision", 11} replaces the 10.
Json with(Json session, const Json& changes) {
    for (const auto& [key, value] : changes.items()) {
        if (value.is_null()) {
            session.erase(key);
        } else {
            session[key] = value;
        }
    }
    return session;
}

// The shared-account mode running against the fake API, with the app root it shows.
struct GateRig : SharedModeRig {
    std::unique_ptr<BeautySalonApp> app;

    // The app goes first, while the base's server, channel and mode context, which its gate works
    // with, still exist.
    ~GateRig() { app.reset(); }
    // The gate, its watch left to the test.
    WebAccountGate* open() {
        app = std::make_unique<BeautySalonApp>(AppMode::SharedAccount);
        app->resize(1180, 700);
        app->show();
        auto* gate = app->findChild<WebAccountGate*>();
        // Stopped before control returns to the event loop, so not even a first tick can send a
        // check the test did not ask for.
        gate->watchTimer()->stop();
        return gate;
    }
    QPushButton* button(const char* name) const {
        return app->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Counts the closings the server was asked for, by the method named in each request's body.
    // Tests compare the number before and after a step, as earlier closings stay in the list.
    int closes() const {
        int count = 0;
        for (const FakeRequest& request : account.api.requests("/database")) {
            count += request.json->at("method") == "closeDatabase" ? 1 : 0;
        }
        return count;
    }
};

// Confirms the sign-out question under gate.
void confirmSignOut(WebAccountGate* gate) {
    auto* question = waitForDialog<FormDialog>(gate);
    // A failed check leaves only this helper and not the test that called it; it also keeps the
    // null pointer from being used below.
    QVERIFY(question);
    // Makes sure that the dialog found is the sign-out question before it is accepted.
    QCOMPARE(question->windowTitle(), QStringLiteral("خروج از حساب سالن"));
    question->acceptButton()->click();
}

}  // namespace

class WebAccountGateTest : public QObject {
    Q_OBJECT

private slots:
    void signsInWithAnSmsCode() {
        GateRig rig;
        WebAccountGate* gate = rig.open();
        QTRY_COMPARE(gate->phase(), WebAccountGate::Phase::Login);
        SignInPage* page = gate->signInPage();

        rig.account.api.answerPost("/auth/request", Json{{"challenge_id", "challenge-7"}});
        // Typed with Persian digits and spaces, yet the request must carry 09121234567. The
        // field's text is brought to that form before it is sent.
        typeText(page->phoneField(), QStringLiteral("۰۹۱۲ ۱۲۳ ۴۵۶۷"));
        rig.button("requestCodeButton")->click();
        QTRY_COMPARE(gate->phase(), WebAccountGate::Phase::Otp);
        const QList<FakeRequest> asked = rig.account.api.requests("/auth/request");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].json->at("phone").dump(), Json("09121234567").dump());
        // The request id must be a random (version 4) UUID, so its version is checked rather than
        // its value.
        QCOMPARE(QUuid(QString::fromStdString(asked[0].json->at("request_id").get<std::string>())).version(),
                 QUuid::Random);

        // The resend waits 60 seconds, one tick a second.
        QPushButton* resend = rig.button("resendButton");
        QCOMPARE(resend->text(), QStringLiteral("ارسال دوباره پس از 60 ثانیه"));
        QVERIFY(!resend->isEnabled());
        // Calls the tick directly instead of waiting a minute: 60 less 59 ticks leaves 1 with the
        // button still disabled, and the sixtieth tick enables it.
        for (int tick = 0; tick < 59; ++tick) {
            gate->tickResend();
        }
        QCOMPARE(resend->text(), QStringLiteral("ارسال دوباره پس از 1 ثانیه"));
        gate->tickResend();
        QCOMPARE(resend->text(), QStringLiteral("ارسال دوباره کد"));
        QVERIFY(resend->isEnabled());

        // Five digits are refused without asking the server.
        typeText(page->codeField(), QStringLiteral("۱۲۳۴۵"));
        rig.button("enterButton")->click();
        QCOMPARE(gate->message(), QStringLiteral("کد ششرقمی را وارد کنید."));
        // The message alone would not show where the refusal came from. The empty list proves that
        // the short code never left the program.
        QVERIFY(rig.account.api.requests("/auth/complete").isEmpty());

        rig.account.api.answerPost("/auth/complete", Json::object());
        // The session must already be signed in when the code is accepted, because the gate
        // reaches Ready only with such a session.
        rig.account.api.setSession(signedIn());
        retype(page->codeField(), QStringLiteral(" ۱۲۳۴۵۶ "));
        rig.button("enterButton")->click();
        QTRY_COMPARE(gate->phase(), WebAccountGate::Phase::Ready);
        const QList<FakeRequest> completed = rig.account.api.requests("/auth/complete");
        QCOMPARE(completed.size(), 1);
        // The whole body is compared, so a missing or additional field fails too. The challenge id
        // is the one from the earlier reply, and the code has lost its spaces and Persian digits.
        QCOMPARE(completed[0].json->dump(),
                 Json({{"challenge_id", "challenge-7"}, {"code", "123456"}, {"sync_protocol", 2}}).dump());
        // The used code does not stay in the field, where a later sign-in would find it.
        QVERIFY(page->codeField()->text().isEmpty());
        QVERIFY(gate->shell());
        QVERIFY(gate->shell()->isVisible());
    }

    void codeRequestRefusals_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests");
        // The prefixed number is refused on the spot, with 0 requests, although the prepared reply
        // would have been good. The second row does reach the server, once, and fails on its
        // answer.
        QTest::newRow("country prefix") << "+98 912 123 4567" << QByteArray(R"({"challenge_id":"c"})")
                                        << "شماره موبایل را مانند ۰۹۱۲۱۲۳۴۵۶۷ وارد کنید." << 0;
        QTest::newRow("no challenge in the reply")
            << "09121234567" << QByteArray("{}") << "Bad state: ارسال کد تأیید نشد." << 1;
    }

    void codeRequestRefusals() {
        QFETCH(QString, phone);
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        QFETCH(int, requests);
        GateRig rig;
        WebAccountGate* gate = rig.open();
        QTRY_COMPARE(gate->phase(), WebAccountGate::Phase::Login);
        rig.account.api.answerPost("/auth/request", Json::parse(reply.toStdString()));
        typeText(gate->signInPage()->phoneField(), phone);
        rig.button("requestCodeButton")->click();
        QTRY_COMPARE(gate->message(), message);
        QCOMPARE(gate->phase(), WebAccountGate::Phase::Login);
        QCOMPARE(rig.account.api.requests("/auth/request").size(), requests);
        // A refused request must not leave the page locked: the button can be pressed again.
        QTRY_VERIFY(rig.button("requestCodeButton")->isEnabled());
    }

    // A payment whose answer was lost is settled, applied once, before the shell shows any data.
    void readyOnlyAfterTheKeptCommandIsSettled() {
        GateRig rig;
        rig.account.api.setSession(signedIn());
        // Loads the session before the command is sent, since no gate is open yet to do it.
        rig.account.session.refreshBlocking();
        ChangeCounter revision;
        // Plays the part of an earlier run of the program. It shares the rig's channel, so the
        // command it leaves in "command-pending" is what the gate finds later; its own counter
        // keeps the context's counts untouched.
        SharedCommands earlier(rig.account.session, rig.account.channel, revision);
        // The server applies the command but its answer is lost, so the sender cannot know whether
        // the payment was taken.
        rig.account.api.dropNextCommandAnswer();
        QVERIFY_THROWS_EXCEPTION(
            AppError, earlier.send(SharedCommands::kAddPayment, Json{{"amount", 5000}}).waitForFinished());
        // "{}" is the slot's content when nothing is waiting, so anything else means the command
        // was kept.
        QVERIFY(rig.account.channel.storedSlots.value("command-pending") != "{}");

        WebAccountGate* gate = rig.open();
        QTRY_COMPARE(gate->phase(), WebAccountGate::Phase::Ready);
        const QList<FakeRequest> sent = rig.account.api.requests("/commands");
        // The gate sends the kept command a second time under the same request id. That lets the
        // server recognise it: two requests arrive, but the payment of 5000 is applied once.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[1].json->at("request_id").dump(), sent[0].json->at("request_id").dump());
        QCOMPARE(rig.account.api.appliedCommands().size(), 1);
        QCOMPARE(rig.account.channel.storedSlots.value("command-pending"), QStringLiteral("{}"));
    }

    // A kept command that cannot be read keeps the account closed; signing out stays possible and
    // keeps the record for the next sign-in.
    void unreadableKeptCommandAllowsSigningOut() {
        GateRig rig;
        rig.account.api.setSession(signedIn());
        // "[1]" is valid JSON but not the object a kept command should be, so the failure lies in
        // reading the record and not in parsing.
        rig.account.channel.storedSlots.insert("command-pending", "[1]");
        WebAccountGate* gate = rig.open();
        QTRY_COMPARE(gate->phase(), WebAccountGate::Phase::Error);
        QVERIFY(gate->message().startsWith("Bad state: سابقه عملیات نیازمند بررسی است"));
        // Led by Latin words, the sentence still reads right to left.
        QCOMPARE(gate->findChild<QLabel*>("gateError")->text(), rightToLeftText(gate->message()));
        QPushButton* signOut = rig.button("errorSignOutButton");
        QVERIFY(signOut->isVisible());

        signOut->click();
        confirmSignOut(gate);
        QTRY_COMPARE(gate->phase(), WebAccountGate::Phase::Login);
        QCOMPARE(rig.account.api.requests("/logout").size(), 1);
        // Signing out does not clear the unread record: the slot holds exactly what was put there.
        QCOMPARE(rig.account.channel.storedSlots.value("command-pending"), QStringLiteral("[1]"));
    }

    void newDataRevisionRefreshesShownScreens() {
        GateRig rig;
        rig.account.api.setSession(signedIn());
        WebAccountGate* gate = rig.open();
        QTRY_COMPARE(gate->phase(), WebAccountGate::Phase::Ready);
        int reloads = 0;
        // Placed under the shell's navigator so that it counts as one of the shell's screens, and
        // shown because a refresh is meant for visible ones.
        auto* screen = new QWidget(gate->shell()->navigator());
        SharedRefresh::attach(screen, [&reloads] { ++reloads; });
        screen->show();
        // This counter may have moved while the gate opened, so its starting value is noted and
        // the difference checked. The shared revision is expected to be 0 at that point.
        const qint64 syncChanges = rig.context.bookingSyncRevision().value();

        QCoro::Task<> same = gate->checkAccess();
        QCoro::waitFor(std::move(same));
        // The session still reports revision 10, so the check raises nothing. Without this step a
        // gate that refreshed at every check would pass.
        QCOMPARE(rig.context.sharedRevision().value(), 0);

        rig.account.api.setSession(with(signedIn(), {{"data_revision", 11}}));
        QCoro::Task<> raised = gate->checkAccess();
        QCoro::waitFor(std::move(raised));
        // Going from 10 to 11 raises both counters by one, and the screen reloads once although
        // two counters changed.
        QCOMPARE(rig.context.sharedRevision().value(), 1);
        QCOMPARE(rig.context.bookingSyncRevision().value(), syncChanges + 1);
        QTRY_COMPARE(reloads, 1);
        QCOMPARE(gate->phase(), WebAccountGate::Phase::Ready);
    }

    void sessionCheck_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("later");
        QTest::addColumn<WebAccountGate::Phase>("phase");
        QTest::addColumn<QString>("message");
        const QString changed =
            "ارتباط داده تازه شده یا اطلاعات سالن بازیابی شده است. برای ادامه، دوباره دریافت کنید.";
        // Turns the sessions into bytes, because those are a column type QtTest already knows; the
        // test parses them back.
        const auto row = [](const char* name, const Json& first, const Json& later,
                            WebAccountGate::Phase phase, const QString& message) {
            QTest::newRow(name) << QByteArray::fromStdString(first.dump())
                                << QByteArray::fromStdString(later.dump()) << phase << message;
        };
        // A lost sign-in leads to Login with no message, whereas a session that is still valid but
        // belongs to other data leads to Error with the explanation.
        row("signed out elsewhere", signedIn(), Json{{"authenticated", false}}, WebAccountGate::Phase::Login,
            {});
        row("another server instance", signedIn(), with(signedIn(), {{"server_instance", "server-2"}}),
            WebAccountGate::Phase::Error, changed);
        row("another database generation", signedIn(), with(signedIn(), {{"database_generation", 4}}),
            WebAccountGate::Phase::Error, changed);
        row("another device id", signedIn(), with(signedIn(), {{"device_id", "device-2"}}),
            WebAccountGate::Phase::Error, changed);
        // A generation missing both times counts as unchanged. In the next row it is missing at
        // first and 3 later, and that counts as a change.
        row("no generation either time", with(signedIn(), {{"database_generation", nullptr}}),
            with(signedIn(), {{"database_generation", nullptr}}), WebAccountGate::Phase::Ready, {});
        row("a generation appears", with(signedIn(), {{"database_generation", nullptr}}), signedIn(),
            WebAccountGate::Phase::Error, changed);
    }

    void sessionCheck() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, later);
        QFETCH(WebAccountGate::Phase, phase);
        QFETCH(QString, message);
        GateRig rig;
        rig.account.api.setSession(Json::parse(first.toStdString()));
        WebAccountGate* gate = rig.open();
        QTRY_COMPARE(gate->phase(), WebAccountGate::Phase::Ready);
        // Guarded pointers, because in most rows the check destroys the shell and the dialog, and
        // the test has to ask afterwards whether they are gone.
        QPointer<DesktopShell> shell = gate->shell();
        // A dialog open on a screen of the shell, and a page pushed over the gate.
        QPointer<QDialog> dialog = new QDialog(shell->navigator()->currentPage());
        dialog->open();
        // Pushed on the app's navigator, outside the shell, so removing the shell alone would
        // leave this page covering the gate.
        QCoro::Task<QVariant> pushed = rig.app->appNavigator()->push(new QWidget);
        // Taken right before the second check, so that only closings caused by it are counted.
        const int closes = rig.closes();

        rig.account.api.setSession(Json::parse(later.toStdString()));
        QCoro::Task<> checking = gate->checkAccess();
        QCoro::waitFor(std::move(checking));
        QCOMPARE(gate->phase(), phase);
        QCOMPARE(gate->message(), message);
        // In the unchanged case nothing may be disturbed: the same shell object stays, and so does
        // the open dialog.
        if (phase == WebAccountGate::Phase::Ready) {
            QCOMPARE(gate->shell(), shell.data());
            QVERIFY(dialog);
            return;
        }
        // Checked without waiting: when checkAccess() has finished, the shell and the dialog must
        // already be destroyed, so no old data stays on the screen.
        QVERIFY(!shell);
        QVERIFY(!dialog);
        QCOMPARE(rig.app->appNavigator()->depth(), 1);
        QVERIFY(!rig.context.bookingSync().isStarted());
        // Exactly one more closing: the old data's database is given up once, neither left open
        // nor closed twice.
        QCOMPARE(rig.closes(), closes + 1);
        // Each phase offers its own way on: trying again after an error, asking for a code after a
        // lost sign-in.
        QVERIFY(rig.button(phase == WebAccountGate::Phase::Error ? "retryButton" : "requestCodeButton")
                    ->isVisible());
    }

    void failedCheckLeavesTheShell() {
        GateRig rig;
        rig.account.api.setSession(signedIn());
        WebAccountGate* gate = rig.open();
        QTRY_COMPARE(gate->phase(), WebAccountGate::Phase::Ready);
        QPointer<DesktopShell> shell = gate->shell();
        // Set after the gate is Ready, so the first check succeeds and just the later one meets a
        // broken connection. No answer is not the same as being signed out, so the phase and the
        // shell object must stay.
        rig.account.api.web().on("GET", FakeSharedAccountApi::path("/session"), FakeReply::closeConnection());
        QCoro::Task<> checking = gate->checkAccess();
        QCoro::waitFor(std::move(checking));
        QCOMPARE(gate->phase(), WebAccountGate::Phase::Ready);
        QCOMPARE(gate->shell(), shell.data());
    }

    void signOut_data() {
        QTest::addColumn<bool>("serverAgrees");
        QTest::newRow("signed out") << true;
        QTest::newRow("sign-out fails") << false;
    }

    void signOut() {
        QFETCH(bool, serverAgrees);
        GateRig rig;
        rig.account.api.setSession(signedIn());
        WebAccountGate* gate = rig.open();
        QTRY_COMPARE(gate->phase(), WebAccountGate::Phase::Ready);
        // The notice board is shared by the whole process. Waiting for the banner first makes sure
        // there is something to clear.
        BookingNoticeBoard::instance().setNotice(BookingNotice{"رزرو تازه", "Sara ساعت 10:00"});
        QTRY_VERIFY(rig.app->findChild<QWidget*>("bookingNoticeBanner")->isVisible());
        if (!serverAgrees) {
            // Refuses the sign-out with status 503 and "ok": false. It replaces the server's usual
            // agreement, so it has to be set before the button is pressed.
            rig.account.api.web().on(
                "POST", FakeSharedAccountApi::path("/logout"),
                FakeReply::json(Json{{"ok", false}, {"message", "سرور در دسترس نیست."}}, 503));
        }
        rig.button("signOutButton")->click();
        confirmSignOut(gate);
        QTRY_COMPARE(rig.account.api.requests("/logout").size(), 1);
        // The notice names a customer, and it is gone in both rows, even when the server refuses
        // the sign-out.
        QVERIFY(!BookingNoticeBoard::instance().notice());
        if (serverAgrees) {
            QTRY_COMPARE(gate->phase(), WebAccountGate::Phase::Login);
            QVERIFY(!gate->shell());
            // Leaving the account also stops the booking sync, which would otherwise go on asking
            // without a session.
            QVERIFY(!rig.context.bookingSync().isStarted());
        } else {
            // Still signed in: the shell and its booking sync go on.
            QTRY_VERIFY(rig.context.bookingSync().isStarted());
            QCOMPARE(gate->phase(), WebAccountGate::Phase::Ready);
            QVERIFY(gate->shell());
        }
    }
};

VYR_TEST_MAIN(WebAccountGateTest)
#include "tst_web_account_gate.moc"
