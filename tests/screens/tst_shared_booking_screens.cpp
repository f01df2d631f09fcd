#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <chrono>

#include "core/clock.h"
#include "data/app_database.h"
#include "data/booking_import.h"
#include "data/settings.h"
#include "screens/booking/booking_review_list.h"
#include "screens/booking/online_booking_screen.h"
#include "screens/campaign/return_campaign_screen.h"
#include "screens/messaging/salon_sms_screen.h"
#include "services/automatic_booking_sync_service.h"
#include "services/change_counter.h"
#include "support/money_fixture.h"
#include "support/screen_driver.h"
#include "support/shared_account_fixture.h"
#include "support/test_main.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

using namespace std::chrono_literals;

namespace {

// JSON compared as its text: Qt Test has no printer for it.
QString dumped(const Json& value) {
    return QString::fromStdString(value.dump());
}

const QString kSlug = "salon-one";

// A deposit report as the booking service lists it.
Json report(const char* id, const char* name) {
    return Json{{"id", id},
                {"customer_name", name},
                {"deposit_amount", 300000},
                {"payment_method", "card"},
                {"payment_tracking", "7788"},
                {"start_at", "2026-03-02T10:00:00"},
                {"end_at", "2026-03-02T11:00:00"},
                {"staff_local_id", 1}};
}

}  // namespace

// The online-booking page, the SMS panel and the return-customer campaign in shared-account mode:
// every read and write goes to the fake shared-account API, and another device's changes arrive
// as a change of the shared revision.
class SharedBookingScreensTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SharedModeRig> m_rig;
    std::unique_ptr<Navigator> m_navigator;
    OnlineBookingScreen* m_screen = nullptr;

    FakeSharedAccountApi& api() { return m_rig->account.api; }
    AppDatabase& store() { return m_rig->context.store(); }
    // Another device (or this test) writing straight to the server's database.
    void saveOnServer(const QString& key, const QString& value) {
        SalonSettings(store()).saveSetting(key, value);
    }
    std::optional<QString> onServer(const QString& key) { return SalonSettings(store()).setting(key); }
    void anotherDeviceChanged() { m_rig->context.sharedRevision().publish(); }

    // "/database" requests whose body holds text: the form's saves are the only ones that carry
    // booking_public_profile, the form's loads the only reads of every booking setting.
    int databaseRequestsWith(const QByteArray& first, const QByteArray& second = {}) {
        int count = 0;
        for (const FakeRequest& request : api().requests("/database")) {
            count += request.body.contains(first) && request.body.contains(second);
        }
        return count;
    }
    int formSaves() { return databaseRequestsWith("INSERT INTO app_settings", "booking_public_profile"); }
    int formLoads() { return databaseRequestsWith("LIKE 'booking_%'"); }

    void show(QWidget* page) {
        m_navigator = std::make_unique<Navigator>();
        m_navigator->replaceAll(page);
        m_navigator->resize(900, 700);
        m_navigator->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_navigator.get(), kWaitMs));
    }
    void openBookingScreen() {
        m_screen = new OnlineBookingScreen;
        show(m_screen);
        QTRY_VERIFY(m_screen->isLoaded());
    }
    void closeScreen() {
        m_navigator.reset();
        QTRY_COMPARE(OnlineBookingScreen::savesUnderWay(), 0);
    }
    template <class T = QLineEdit>
    T* field(const QString& name) {
        T* found = m_navigator->findChild<T*>(name);
        Q_ASSERT(found);
        return found;
    }

private slots:
    void init() {
        m_rig = std::make_unique<SharedModeRig>();
        m_rig->signIn(Json{{"authenticated", true},
                           {"phone", "09121234567"},
                           {"device_id", "device-7"},
                           {"storage_epoch", std::string(32, 'e')}});
        // The sync a save asks for stays asked: its exchange is not this test's.
        m_rig->context.bookingSync().setTiming({.period = 1h, .soonDelay = 1h});
        saveOnServer(BookingSettingKey::slug, kSlug);  // connected before
    }
    void cleanup() {
        closeScreen();
        m_rig.reset();
    }

    void editIsSavedAsOneSettingsRequest() {
        openBookingScreen();
        QCOMPARE(formLoads(), 1);
        QCOMPARE(formSaves(), 0);
        QCOMPARE(field<QLabel>("workerLink")->text(), api().origin().toString() + "/book/" + kSlug);

        retype(field("accountHolder"), "Sara");
        QTRY_COMPARE(formSaves(), 1);
        QTRY_VERIFY(!m_screen->isEditPending());
        QCOMPARE(onServer(BookingSettingKey::accountHolder), QString("Sara"));
        QCOMPARE(onServer(BookingSettingKey::slug), kSlug);
        QVERIFY(m_rig->context.bookingSync().isRunRequested());
    }

    // Another device changed the settings while this screen was open.
    void revisionReloadsTheFormUnlessAnEditIsPending() {
        saveOnServer(BookingSettingKey::accountHolder, "Mina");
        openBookingScreen();
        QCOMPARE(field("accountHolder")->text(), QString("Mina"));

        saveOnServer(BookingSettingKey::accountHolder, "Nika");
        anotherDeviceChanged();
        QTRY_COMPARE(field("accountHolder")->text(), QString("Nika"));
        QVERIFY(!m_screen->isEditPending());

        // An edited link id holds back every automatic save, so the edit stays pending.
        retype(field("slug"), "salon-two");
        retype(field("iban"), "IR12");
        QVERIFY(m_screen->isEditPending());
        saveOnServer(BookingSettingKey::accountHolder, "Sahar");
        anotherDeviceChanged();
        QCOMPARE(field("slug")->text(), QString("salon-two"));

        // Undone by hand, nothing is pending: the next change is read again, the skipped one with it.
        retype(field("slug"), kSlug);
        retype(field("iban"), "");
        QVERIFY(!m_screen->isEditPending());
        anotherDeviceChanged();
        QTRY_COMPARE(field("accountHolder")->text(), QString("Sahar"));
        QCOMPARE(formLoads(), 3);  // opening and the two changes read while nothing was pending
        QCOMPARE(formSaves(), 0);
    }

    // Another device changed something else while the user stands in a field, its cursor at its
    // start: the form read again leaves that field as it is, and a field another device changed
    // takes the new text.
    void revisionLeavesAFieldInHandAsItIs() {
        saveOnServer(BookingSettingKey::accountHolder, "Mina");
        openBookingScreen();
        QLineEdit* holder = field("accountHolder");
        holder->setFocus();
        holder->setCursorPosition(0);
        const int loads = formLoads();
        saveOnServer(BookingSettingKey::iban, "IR99");
        anotherDeviceChanged();
        QTRY_COMPARE(field("iban")->text(), QString("IR99"));
        QCOMPARE(formLoads(), loads + 1);
        QCOMPARE(holder->text(), QString("Mina"));
        QCOMPARE(holder->cursorPosition(), 0);
    }

    void closingWritesOnlyAPendingEdit_data() {
        QTest::addColumn<QString>("typedIban");  // empty: nothing edited
        QTest::newRow("not edited") << "";
        QTest::newRow("edited") << "IR12";
    }
    void closingWritesOnlyAPendingEdit() {
        QFETCH(QString, typedIban);
        openBookingScreen();
        if (!typedIban.isEmpty()) {
            retype(field("iban"), typedIban);
        }
        // Meanwhile another device changed a setting this screen shows, unnoticed so far.
        saveOnServer(BookingSettingKey::accountHolder, "Nika");
        closeScreen();  // before the automatic save's wait ends
        QCOMPARE(onServer(BookingSettingKey::iban).value_or(QString()), typedIban);
        if (typedIban.isEmpty()) {
            QCOMPARE(formSaves(), 0);
            QCOMPARE(onServer(BookingSettingKey::accountHolder), QString("Nika"));
        } else {
            QVERIFY(formSaves() >= 1);  // on closing, unless the automatic save came first
        }
    }

    void paymentRefreshFetchesTheInboxAndSavesNoSetting() {
        Json failedImport = report("r-9", "Mahsa");
        failedImport["import_error"] = "این زمان با نوبت دیگری تداخل دارد.";
        saveOnServer(BookingSettingKey::paymentReviews,
                     QString::fromStdString(Json{report("r-0", "Old"), failedImport}.dump()));
        openBookingScreen();
        auto* list = field<BookingReviewList>("reviewList");
        QCOMPARE(list->titles(), (QStringList{"Old • 300000 تومان", "Mahsa • 300000 تومان"}));

        api().answerPost("/booking/app/inbox", Json{{"payment_reviews", {report("r-1", "Sara")}}});
        field<QToolButton>("refreshReviews")->click();
        QVERIFY(m_screen->isBusy());
        QTRY_VERIFY(!m_screen->isBusy());
        QCOMPARE(list->titles(), (QStringList{"Sara • 300000 تومان", "Mahsa • 300000 تومان"}));
        const QList<FakeRequest> sent = api().requests("/booking/app/inbox");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(dumped(*sent[0].json), dumped(Json{{"device_id", "device-7"}, {"sync_protocol", 2}}));
        QVERIFY(!sent[0].hasHeader("X-App-Secret"));
        QCOMPARE(onServer(BookingSettingKey::paymentReviews),
                 QString::fromStdString(Json{report("r-1", "Sara"), failedImport}.dump()));
        QCOMPARE(formSaves(), 0);
        QVERIFY(!m_rig->context.bookingSync().isRunRequested());

        // A refusal without a message keeps the list and says so.
        api().web().on("POST", FakeSharedAccountApi::path("/booking/app/inbox"),
                       FakeReply::json(Json{{"ok", false}}));
        field<QToolButton>("refreshReviews")->click();
        QTRY_COMPARE(currentSnackBarText(m_screen),
                     QString("Bad state: فهرست پرداختها دریافت نشد؛ دوباره تلاش کنید."));
        QTRY_VERIFY(!m_screen->isBusy());
        QCOMPARE(list->titles(), (QStringList{"Sara • 300000 تومان", "Mahsa • 300000 تومان"}));
    }

    void smsPanelGoesThroughTheSession() {
        api().answerPost("/salon-sms/status", Json{{"connected", true},
                                                   {"username", "rose"},
                                                   {"sender", "3000123"},
                                                   {"message", "پنل متصل است."}});
        auto* panel = new SalonSmsScreen("09121234567", "یادآوری نوبت");
        show(panel);
        QTRY_VERIFY(panel->isReady() && !panel->isBusy());
        QCOMPARE(panel->info(), QString("پنل متصل است."));
        QVERIFY(panel->isConnected());
        QCOMPARE(field("smsUsername")->text(), QString("rose"));
        const QList<FakeRequest> status = api().requests("/salon-sms/status");
        QCOMPARE(status.size(), 1);
        QCOMPARE(dumped(*status[0].json), dumped(Json{{"sync_protocol", 2}}));
        QVERIFY(!status[0].hasHeader("Authorization"));

        // The API's refusal shows its message alone; the password stays for another try.
        api().web().on("POST", FakeSharedAccountApi::path("/salon-sms/connect"),
                       FakeReply::json(Json{{"ok", false}, {"message", "رمز وبسرویس درست نیست."}}, 400));
        typeText(field("smsPassword"), "s3cret");
        field<QPushButton>("smsConnect")->click();
        QTRY_COMPARE(panel->info(), QString("رمز وبسرویس درست نیست."));
        QCOMPARE(field("smsPassword")->text(), QString("s3cret"));
        const QList<FakeRequest> connect = api().requests("/salon-sms/connect");
        QCOMPARE(connect.size(), 1);
        QCOMPARE(
            dumped(*connect[0].json),
            dumped(Json{
                {"username", "rose"}, {"password", "s3cret"}, {"sender", "3000123"}, {"sync_protocol", 2}}));
    }

    // The campaign redraws on a change of the shared data without reading it again.
    void campaignRedrawsOnARevisionChange() {
        const PinnedClock clock(QDateTime(QDate(2026, 3, 31), QTime(12, 0)));
        MoneySeed seed(*store().database());
        const qint64 mina = seed.staff("Mina");
        seed.appointment(seed.customer("Sara", "09121234567"), mina, "2026-03-01T18:00:00.000", "done",
                         100000);
        auto* campaign = new ReturnCampaignScreen;
        show(campaign);
        const auto dueCards = [campaign] { return campaign->findChildren<QWidget*>("dueCustomer").size(); };
        QTRY_VERIFY(!campaign->isLoading());
        QCOMPARE(dueCards(), 1);

        seed.appointment(seed.customer("Nika", "09351234567"), mina, "2026-02-01T18:00:00.000", "done",
                         100000);
        anotherDeviceChanged();
        QVERIFY(!campaign->isLoading());
        QTRY_COMPARE(dueCards(), 1);
    }
};

VYR_TEST_MAIN(SharedBookingScreensTest)
#include "tst_shared_booking_screens.moc"
