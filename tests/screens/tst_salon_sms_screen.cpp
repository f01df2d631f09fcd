/*
 * Drives the SMS panel screen through its widgets and checks both sides of each exchange: what the
 * screen shows and what the fake web service received. init() prepares a "not connected" status
 * reply and an owner account that points at the fake service. A test that wants another status
 * registers it before opening the screen, because the status is asked for during opening. Replies
 * to connect, prepare and send are likewise registered before the click that needs them. The owner
 * account is static state of SalonSms, so cleanup() has to take it back.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "fakes/fake_web_service.h"
#include "fakes/test_certificates.h"
#include "screens/backup/backup_account_dialog.h"
#include "screens/messaging/salon_sms_screen.h"
#include "services/salon_sms.h"
#include "support/backup_fixture.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/test_main.h"
#include "ui/dialogs.h"
#include "ui/navigator.h"
#include "ui/screen_tasks.h"
#include "ui/snack_bar.h"

namespace {

// JSON compared as its text: Qt Test has no printer for it.
QString dumped(const Json& value) {
    // The text keeps JSON types apart: the string "3" and the number 3 give different dumps, so a
    // comparison also fails on a right value of the wrong type.
    return QString::fromStdString(value.dump());
}

const QDateTime kNow(QDate(2025, 6, 1), QTime(12, 0));
const QString kStatus = "/native-backup/salon-sms/status";

// The owner's account as linked on the backup screen, at the fake service.
class LinkedOwner : public SmsOwnerAccount {
public:
    // Keeps its own copy of the address, so the account may outlive the service it names, as in
    // plainHttpServiceIsRefused(), where the service is a local.
    explicit LinkedOwner(QUrl base) : m_base(std::move(base)) {}
    QUrl endpoint() const override { return m_base; }
    QCoro::Task<QString> token() const override { co_return "owner-token"; }

private:
    QUrl m_base;
};

// `connected` stays a Json value so that a test can put in true, the text "1" or the number 1
// unconverted. The rest of the reply is the same in each case.
Json connectedStatus(const Json& connected) {
    return Json{
        {"ok", true},
        {"connected", connected},
        {"username", "rose"},
        {"sender", "3000123"},
        {"message", "پنل متصل است."},
        {"logs", Json::array({Json{
                     {"created_at", "1404/03/10 10:00"},
                     {"count", 2},
                     {"state", "finished"},
                     {"results", Json::array({Json{{"recipient", "09121234567"}, {"state", "accepted"}},
                                              Json{{"recipient", "09351234567"}, {"state", "lost"}}})}}})}};
}

}  // namespace

class SalonSmsScreenTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SeededScreen> m_salon;
    std::unique_ptr<TrustedTestRoot> m_root;
    std::unique_ptr<FakeWebService> m_service;
    SalonSmsScreen* m_screen = nullptr;

    // The owner's account is linked (its own tests are the backup account's).
    static SmsPanelGate linked() {
        // Answers the gate at once with true, so the screen goes on to the status request without
        // a linking dialog. The declined-link test uses salonSmsScreen() instead, which is passed
        // no gate.
        return [](QWidget*) -> QCoro::Task<bool> { co_return true; };
    }
    // Waits until the first load is over; otherwise a test could click while the status request is
    // still running. A failed check in here returns from this helper only, not from the calling
    // test.
    void openScreen(const QString& recipients = {}, const QString& message = {}) {
        m_screen = new SalonSmsScreen(recipients, message, linked());
        QVERIFY(m_salon->show(m_screen, 900));
        QTRY_VERIFY(m_screen->isReady() && !m_screen->isBusy());
    }
    template <class T = QLineEdit>
    T* field(const QString& name) {
        return m_screen->findChild<T*>(name);
    }
    // The action completes the path, so requests("status") counts the calls answered under
    // kStatus.
    QList<FakeRequest> requests(const QString& action) {
        return m_service->requests("POST", "/native-backup/salon-sms/" + action);
    }

private slots:
    // The root is created before the HTTPS service and outlives it in cleanup(). The account comes
    // last because it needs the address of the running service.
    void init() {
        m_salon = std::make_unique<SeededScreen>(kNow);
        m_root = std::make_unique<TrustedTestRoot>();
        m_service = std::make_unique<FakeWebService>(FakeWebService::Transport::Https);
        m_service->on("POST", kStatus, FakeReply::json(Json{{"ok", true}, {"connected", false}}));
        SalonSms::setOwnerAccount(std::make_shared<LinkedOwner>(m_service->url("/native-backup/")));
    }
    // The screen goes first, while the account and service it uses still exist. Left in place, the
    // static account would carry over into the next test.
    void cleanup() {
        m_salon.reset();
        SalonSms::setOwnerAccount(nullptr);
        m_service.reset();
        m_root.reset();
    }

    // Starts unconnected with the recipients hidden and ends with them shown. The connect reply
    // carries only ok and credit, yet that is enough to count as connected: no second status
    // request follows.
    void connectSendsTheFieldsWithTheOwnersToken() {
        openScreen();
        QVERIFY(!field<QWidget>("smsRecipients")->isVisible());
        typeText(field("smsUsername"), "rose");
        typeText(field("smsPassword"), "s3cret");
        typeText(field("smsSender"), "3000123");
        m_service->on("POST", "/native-backup/salon-sms/connect",
                      FakeReply::json(Json{{"ok", true}, {"credit", 1200}}));
        field<QPushButton>("smsConnect")->click();
        QTRY_COMPARE(m_screen->info(), QString("اعتبار پنل: 1200 (واحد طبق پنل پیامک)"));
        QCOMPARE(field("smsPassword")->text(), QString());
        QCOMPARE(field("smsPassword")->echoMode(), QLineEdit::Password);
        QVERIFY(m_screen->isConnected());
        QVERIFY(field<QWidget>("smsRecipients")->isVisible());

        const FakeRequest sent = requests("connect").first();
        // The whole body is compared, so an extra field fails the test just as a missing one does.
        QCOMPARE(dumped(*sent.json),
                 dumped((Json{{"username", "rose"}, {"password", "s3cret"}, {"sender", "3000123"}})));
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer owner-token"));
        QCOMPARE(sent.header("Origin"), m_service->origin().toString().toUtf8());
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(requests("status").size(), 1);  // the gate's status
    }

    // The reply's own message is shown when there is one, otherwise a general sentence. The last
    // row pairs status 500 with ok true: both must report success before the panel counts as
    // connected.
    void refusalsShowTheirTextAndKeepThePassword_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("info");
        QTest::newRow("refused without a message")
            << 200 << QByteArray(R"({"ok":false})") << "Bad state: اتصال پنل شخصی انجام نشد.";
        QTest::newRow("refused with a message")
            << 401 << QByteArray(R"({"ok":false,"message":"رمز نادرست است."})")
            << "Bad state: رمز نادرست است.";
        QTest::newRow("ok but an error status")
            << 500 << QByteArray(R"({"ok":true})") << "Bad state: اتصال پنل شخصی انجام نشد.";
    }
    void refusalsShowTheirTextAndKeepThePassword() {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, info);
        openScreen();
        // Only the password is filled in, since the prepared reply decides the outcome whatever
        // the request holds.
        typeText(field("smsPassword"), "s3cret");
        m_service->on("POST", "/native-backup/salon-sms/connect",
                      FakeReply::text(reply, status, "application/json"));
        field<QPushButton>("smsConnect")->click();
        QTRY_COMPARE(m_screen->info(), info);
        QCOMPARE(field("smsPassword")->text(), QString("s3cret"));
        QVERIFY(!m_screen->isConnected());
        QVERIFY(!m_screen->info().contains("s3cret"));
    }

    // The values are JSON source text: "text 1" includes its quotes and parses to a string,
    // "number 1" parses to a number. Only the boolean opens the sending part.
    void onlyConnectedTrueOpensSending_data() {
        QTest::addColumn<QByteArray>("connected");
        QTest::addColumn<bool>("open");
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("text 1") << QByteArray("\"1\"") << false;
        QTest::newRow("number 1") << QByteArray("1") << false;
    }
    void onlyConnectedTrueOpensSending() {
        QFETCH(QByteArray, connected);
        QFETCH(bool, open);
        m_service->on("POST", kStatus,
                      FakeReply::json(connectedStatus(Json::parse(connected.toStdString()))));
        openScreen();
        QCOMPARE(m_screen->isConnected(), open);
        QCOMPARE(field<QWidget>("smsRecipients")->isVisible(), open);
        // Account fields, message and log are filled from the reply in all three rows, also when
        // sending stays closed.
        QCOMPARE(field("smsUsername")->text(), QString("rose"));
        QCOMPARE(field("smsSender")->text(), QString("3000123"));
        QCOMPARE(m_screen->info(), QString("پنل متصل است."));
        QCOMPARE(m_screen->findChildren<QWidget*>("smsLog").size(), 1);
    }

    // Follows the full path: status, prepare, consent, send, status again. Prepare returns the id
    // req-7, and send carries just that id and the confirmation, not the recipients or the text a
    // second time.
    void previewThenSendAfterConsent() {
        m_service->on("POST", kStatus, FakeReply::json(connectedStatus(true)));
        openScreen("09121234567", "نوبت شما فردا ساعت ۱۰ است.");
        QCOMPARE(field<QPlainTextEdit>("smsRecipients")->toPlainText(), QString("09121234567"));
        m_service->on("POST", "/native-backup/salon-sms/prepare",
                      FakeReply::json(Json{{"ok", true},
                                           {"id", "req-7"},
                                           {"sender", "3000123"},
                                           {"count", 1},
                                           {"recipients", Json::array({"09121234567"})},
                                           {"text", "نوبت شما فردا ساعت ۱۰ است."},
                                           {"message", "هزینه تقریبی: ۱ پیامک"}}));
        m_service->on("POST", "/native-backup/salon-sms/send",
                      FakeReply::json(Json{{"ok", true}, {"message", "ثبت شد."}}));
        field<QPushButton>("smsPreview")->click();
        FormDialog* dialog = waitForDialog(m_screen);
        QVERIFY(dialog);
        QCOMPARE(dumped(*requests("prepare").first().json),
                 dumped((Json{{"recipients", "09121234567"}, {"text", "نوبت شما فردا ساعت ۱۰ است."}})));
        // The accept button follows the box both ways: off at first, on after one click, off after
        // two, on after three.
        QVERIFY(!dialog->acceptButton()->isEnabled());
        auto* consent = dialog->findChild<QCheckBox*>("smsConsent");
        consent->click();
        QVERIFY(dialog->acceptButton()->isEnabled());
        consent->click();
        QVERIFY(!dialog->acceptButton()->isEnabled());
        consent->click();
        dialog->acceptButton()->click();

        // One request from opening and one after sending make 2. Waiting for the busy state to end
        // as well lets the last check see the final text, which is the status message and no
        // longer the send reply's.
        QTRY_COMPARE(requests("status").size(), 2);  // the status after the send
        QTRY_VERIFY(!m_screen->isBusy());
        QCOMPARE(dumped(*requests("send").first().json), dumped((Json{{"id", "req-7"}, {"confirm", true}})));
        QCOMPARE(m_screen->info(), QString("پنل متصل است."));
    }

    // Rejecting the confirmation ends the flow after prepare. The reply has only ok and a numeric
    // id here, and the dialog is still expected.
    void dismissedConfirmationSendsNothing() {
        m_service->on("POST", kStatus, FakeReply::json(connectedStatus(true)));
        openScreen("09121234567", "سلام");
        m_service->on("POST", "/native-backup/salon-sms/prepare",
                      FakeReply::json(Json{{"ok", true}, {"id", 3}}));
        field<QPushButton>("smsPreview")->click();
        FormDialog* dialog = waitForDialog(m_screen);
        QVERIFY(dialog);
        dialog->reject();
        QTRY_VERIFY(m_screen->findChildren<FormDialog*>().isEmpty());
        QVERIFY(requests("send").isEmpty());
    }

    // With no owner account, opening the panel brings up the linking dialog. Rejecting it must
    // remove the pushed page again, with neither fake service asked for a status.
    void declinedLinkingOfTheOwnerClosesThePanel() {
        SalonSms::setOwnerAccount(nullptr);  // the backup owner's account, not linked
        BackupFixture backup;
        // An empty page lies underneath, so a depth of 1 means that the panel is gone.
        QVERIFY(m_salon->show(new QWidget, 900));
        Navigator* navigator = m_salon->navigator();
        // The navigator is a parameter, not a capture: a coroutine keeps its parameters in its own
        // frame, while captures live in the temporary lambda and would be gone when it resumes.
        startTask(navigator, [](Navigator* shell) -> QCoro::Task<> {
            QCoro::Task<QVariant> shown = shell->push(salonSmsScreen("09121234567", "سلام"));
            co_await std::move(shown);
        }(navigator));
        auto* linking = waitForDialog<BackupAccountDialog>(navigator);
        QVERIFY(linking);
        linking->reject();
        QTRY_COMPARE(navigator->depth(), 1);
        QVERIFY(m_service->requests().isEmpty());
        QVERIFY(backup.service.requests("salon-sms/status").isEmpty());
    }

    // The refusal must come before anything is sent, so the service sees no request. The screen is
    // shown by hand because openScreen() would also wait for isReady(), which this test does not
    // claim.
    void plainHttpServiceIsRefused() {
        FakeWebService plain(FakeWebService::Transport::Http);
        SalonSms::setOwnerAccount(std::make_shared<LinkedOwner>(plain.url("/native-backup/")));
        m_screen = new SalonSmsScreen({}, {}, linked());
        QVERIFY(m_salon->show(m_screen, 900));
        QTRY_COMPARE(m_screen->info(), QString("Bad state: نشانی سرویس پنل پیامک امن نیست."));
        QVERIFY(plain.requests().isEmpty());
    }
};

VYR_TEST_MAIN(SalonSmsScreenTest)
#include "tst_salon_sms_screen.moc"
