/*
 * Drives the automatic booking sync against a fake web service and checks what a run sends, what
 * it stores and how overlapping runs combine. Each test builds its own rig, stores the settings it
 * needs, starts a run through syncNow(), start() or requestSoon() and lets the event loop turn
 * until the work is done. Only then does it read the requests the service received, the stored
 * error, the revision counter or the database, because the calls return while a run is still under
 * way.
 */
#include <QTest>
#include <algorithm>

#include "data/booking_import.h"
#include "data/catalogue.h"
#include "data/sql/sql_database.h"
#include "services/automatic_booking_sync_service.h"
#include "services/change_counter.h"
#include "services/mode_context.h"
#include "support/booking_sync_rig.h"
#include "support/test_main.h"

using namespace std::chrono_literals;

namespace {

const QString kSlug = BookingSyncRig::kSlug;

// Stores the settings of a JSON object: a text value is written, null removes the row.
void applySettings(BookingSyncRig& rig, const QString& settings) {
    // Values have to be JSON text or null. get<std::string>() throws on a number or a boolean, so
    // a switch is written as "1" and not as 1.
    const Json parsed = Json::parse(settings.toStdString());
    for (const auto& [key, value] : parsed.items()) {
        if (value.is_null()) {
            // A missing row is a case of its own: defaults apply there, while a stored blank text
            // may be taken as it stands.
            rig.store().database()->execute("DELETE FROM app_settings WHERE key=?",
                                            {QString::fromStdString(key)});
        } else {
            rig.save(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
        }
    }
}

// Waits until the driver has no run under way; false when it never settles.
bool settled(AutomaticBookingSyncService& driver) {
    // The event loop turns during the wait, which the run needs to get its reply. Callers wrap the
    // result in QVERIFY, so a run that hangs ends the test instead of giving misleading counts
    // later.
    return QTest::qWaitFor([&] { return !driver.isRunning(); }, kWaitMs);
}

// Keeps the order in which the object yields its keys, so comparing two lists checks the order of
// the fields as well as their names.
QStringList keysOf(const Json& object) {
    QStringList keys;
    for (const auto& [key, value] : object.items()) {
        keys.append(QString::fromStdString(key));
    }
    return keys;
}

}  // namespace

class TestAutomaticBookingSync : public QObject {
    Q_OBJECT

private slots:
    void settingsBecomeTheSyncBody_data() {
        QTest::addColumn<QString>("settings");  // {a}, {b}: active services, {c}: an inactive one
        QTest::addColumn<bool>("allowDisabled");
        QTest::addColumn<QString>("profile");   // booking_public_profile, none when empty
        QTest::addColumn<QString>("expected");  // the body from slug to payment_settings
        // The payment part when its settings say nothing usable: card and bank on, gateway off,
        // deposit 0 and the texts empty.
        const QString absentPayment =
            R"("payment_settings":{"deposit_amount":0,"pay_card":true,"pay_bank":true,)"
            R"("pay_gateway":false,"card_number":"","account_number":"","iban":"",)"
            R"("account_holder":""})";
        // The slug is trimmed and put in lower case, so " Salon-One " becomes "salon-one". With
        // their rows removed, the salon name takes its default and the list holds both active
        // services.
        QTest::newRow("absent settings")
            << R"({"booking_enabled": "1", "booking_slug": " Salon-One ", "booking_salon_name": null, )"
               R"("booking_service_ids": null})"
            << false << QString()
            << R"({"slug":"salon-one","salon_name":"ژوک","enabled":true,"online_service_ids":[{a},{b}],)"
               R"("cancel_minutes":120,)" +
                   absentPayment + "}";
        // From "{c},x,{b},{c},{b}" only b remains: c is inactive, x is no number and the second b
        // is a repeat. "abc" falls back to 120 minutes, "1,500,000" loses its commas, and "yes"
        // leaves the bank switch on. Forcing the run sends it but does not change enabled, which
        // stays false.
        QTest::newRow("custom list, forced while off")
            << R"({"booking_enabled": "0", "booking_slug": "salon-one", "booking_salon_name": "  سالن ماه ", )"
               R"("booking_service_selection_mode": "custom", "booking_service_ids": "{c},x,{b},{c},{b}", )"
               R"("booking_cancel_minutes": "abc", "booking_deposit_amount": "1,500,000", )"
               R"("booking_pay_card": "0", "booking_pay_bank": "yes", "booking_pay_gateway": "1", )"
               R"("booking_card_number": "6037 9911", "booking_account_number": "12-34", "booking_iban": "IR12", )"
               R"("booking_account_holder": "مینا"})"
            << true << R"({"province_code":"08"})"
            << R"({"slug":"salon-one","salon_name":"سالن ماه","enabled":false,"online_service_ids":[{b}],)"
               R"("cancel_minutes":120,"payment_settings":{"deposit_amount":1500000,"pay_card":false,)"
               R"("pay_bank":true,"pay_gateway":true,"card_number":"6037 9911","account_number":"12-34",)"
               R"("iban":"IR12","account_holder":"مینا"}})";
        // Mode "all" overrides the stored list, so inactive c is ignored and a and b are sent. A
        // blank name is sent empty, not replaced by the default. " 60 " is read as 60, but a
        // deposit in Persian digits gives 0, and "true" does not switch the gateway on, though "1"
        // does in the row above.
        QTest::newRow("all services, blank name, Persian digits")
            << R"({"booking_enabled": "1", "booking_slug": "salon-one", "booking_salon_name": "  ", )"
               R"("booking_service_selection_mode": "all", "booking_service_ids": "{c}", )"
               R"("booking_cancel_minutes": " 60 ", "booking_deposit_amount": "۱۵۰۰", )"
               R"("booking_pay_gateway": "true"})"
            << false << QString()
            << R"({"slug":"salon-one","salon_name":"","enabled":true,"online_service_ids":[{a},{b}],)"
               R"("cancel_minutes":60,)" +
                   absentPayment + "}";
        // Unlike the first row, booking_service_ids is not removed here. The value the rig starts
        // with stays, and it gives an empty list instead of all active services.
        QTest::newRow("the empty list seeded")
            << R"({"booking_enabled": "1", "booking_slug": "salon-one"})" << false << QString()
            << R"({"slug":"salon-one","salon_name":"ژوک","enabled":true,)"
               R"("online_service_ids":[],"cancel_minutes":120,)" +
                   absentPayment + "}";
    }

    void settingsBecomeTheSyncBody() {
        QFETCH(QString, settings);
        QFETCH(bool, allowDisabled);
        QFETCH(QString, profile);
        QFETCH(QString, expected);
        BookingSyncRig rig;
        Catalogue catalogue(rig.store());
        // The rig brings one active service, a. An active b and an inactive c are added so that
        // the rows can tell a filtered list from a copied one.
        const qint64 b = catalogue.addService(SalonService("گریم", "مو", 900000, 90, true));
        const qint64 c = catalogue.addService(SalonService("ناخن", "مو", 300000, 30, false));
        // Ids are known only now that the services exist. Both texts are filled in before they are
        // parsed, as a bare {a} in the expected list is not valid JSON.
        for (QString* text : {&settings, &expected}) {
            text->replace("{a}", QString::number(*rig.cut.id())).replace("{b}", QString::number(b));
            text->replace("{c}", QString::number(c));
        }
        applySettings(rig, settings);
        if (!profile.isEmpty()) {
            rig.save(BookingSettingKey::publicProfile, profile);
        }

        rig.driver().syncNow(allowDisabled);
        QVERIFY(settled(rig.driver()));

        QCOMPARE(rig.service().syncs().size(), 1);
        // Held by value, because body below is a reference into it.
        const FakeRequest sent = rig.service().syncs().first();
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(sent.header("X-App-Secret"), QByteArray(FakeBookingService::kApplicationKey));
        const Json& body = *sent.json;
        // The complete set of fields in sending order. A field that is added, dropped or moved in
        // the body has to be changed here too.
        QStringList keys{"app_key",
                         "device_id",
                         "slug",
                         "salon_name",
                         "enabled",
                         "online_service_ids",
                         "cancel_minutes",
                         "payment_settings",
                         "status_updates",
                         "services",
                         "staff",
                         "staff_services",
                         "hours",
                         "busy",
                         "time_off",
                         "loyalty",
                         "loyalty_settings"};
        if (!profile.isEmpty()) {
            // The profile goes in just before status_updates, and the field is left out altogether
            // when none is stored.
            keys.insert(keys.indexOf("status_updates"), "public_profile");
            QCOMPARE(QString::fromStdString(body.at("public_profile").dump()),
                     QString(R"({"province_code":"08"})"));
        }
        QCOMPARE(keysOf(body), keys);
        QCOMPARE(body.at("app_key").get<std::string>(), std::string("beauty_salon"));
        QCOMPARE(body.at("device_id").get<std::string>().size(), size_t(64));
        // Copies the six fields under test into an object of their own, in the order the expected
        // text uses, since dump() writes keys in the object's order.
        Json part = Json::object();
        for (const char* key :
             {"slug", "salon_name", "enabled", "online_service_ids", "cancel_minutes", "payment_settings"}) {
            part[key] = body.at(key);
        }
        // The expected text is parsed and dumped again, so spacing in the data rows makes no
        // difference.
        QCOMPARE(QString::fromStdString(part.dump()),
                 QString::fromStdString(Json::parse(expected.toStdString()).dump()));
    }

    void runsThatStopSendNothing_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("allowDisabled");
        QTest::newRow("switched off") << R"({"booking_enabled": "0", "booking_slug": "salon-one"})" << false;
        // A missing switch counts as off, just like "0".
        QTest::newRow("never switched on")
            << R"({"booking_enabled": null, "booking_slug": "salon-one"})" << false;
        // Forcing overrides the switch but not the check of the slug: trimmed, " ab " has two
        // characters, which is too short.
        QTest::newRow("two characters, forced")
            << R"({"booking_enabled": "1", "booking_slug": " ab "})" << true;
        // The hyphen in "salon-one" is accepted in the other tests; an underscore in the same
        // place is not.
        QTest::newRow("an underscore") << R"({"booking_enabled": "1", "booking_slug": "salon_one"})" << false;
    }

    void runsThatStopSendNothing() {
        QFETCH(QString, settings);
        QFETCH(bool, allowDisabled);
        BookingSyncRig rig;
        applySettings(rig, settings);
        // Read after the settings are stored, so that changes made by the set-up cannot be
        // mistaken for the run's.
        const qint64 revision = rig.context().bookingSyncRevision().value();

        // A run that stops early must still finish its future, or whoever waits on it would hang.
        const QFuture<void> run = rig.driver().syncNow(allowDisabled);
        QTRY_VERIFY(run.isFinished());

        QVERIFY(rig.service().web().requests().isEmpty());
        // No row at all, which differs from the empty text a successful run leaves. Together with
        // the unchanged revision it shows that such a run writes nothing.
        QCOMPARE(rig.setting(BookingSettingKey::lastAutoSyncError), std::nullopt);
        QCOMPARE(rig.context().bookingSyncRevision().value(), revision);
    }

    void callersJoinTheRunOrChainOneMoreEach() {
        BookingSyncRig rig;
        rig.enableBooking();
        AutomaticBookingSyncService& driver = rig.driver();

        // Everything here runs before the first run can answer: the calls meet a run under way.
        const QList<QFuture<void>> joined{driver.syncNow(), driver.syncNow(), driver.syncNow()};
        QVERIFY(driver.isRunning());
        QTRY_VERIFY(
            std::all_of(joined.begin(), joined.end(), [](const QFuture<void>& f) { return f.isFinished(); }));
        QVERIFY(settled(driver));
        QCOMPARE(rig.service().syncs().size(), 1);

        // The plain call starts a run. Each forced call then adds a run of its own instead of
        // joining, so these four calls add four requests to the earlier one, five in all.
        const QList<QFuture<void>> chained{driver.syncNow(), driver.syncNow(true), driver.syncNow(true),
                                           driver.syncNow(true)};
        QTRY_VERIFY(std::all_of(chained.begin(), chained.end(),
                                [](const QFuture<void>& f) { return f.isFinished(); }));
        QVERIFY(settled(driver));
        QCOMPARE(rig.service().syncs().size(), 1 + 4);
    }

    void startRunsAtOnceAndThenPeriodically() {
        BookingSyncRig rig;
        rig.enableBooking();
        AutomaticBookingSyncService& driver = rig.driver();
        driver.start();
        driver.start();  // keeps its one timer
        QVERIFY(driver.isStarted());
        // One run comes at once and at least two from the timer. Only a lower bound is tested,
        // because the timer goes on until stop() and the exact count depends on timing.
        QTRY_VERIFY(rig.service().syncs().size() >= 3);
        driver.stop();
        QVERIFY(!driver.isStarted());
    }

    void burstOfRequestsRunsOnceForcedAfterTheLast() {
        BookingSyncRig rig;
        rig.save(BookingSettingKey::slug, kSlug);  // online booking off
        AutomaticBookingSyncService& driver = rig.driver();
        driver.requestSoon();
        driver.requestSoon();
        driver.requestSoon();
        // All three conditions are needed: with only the first two the wait could end before a
        // request has been sent, and with only the last it could end while a further run is
        // waiting or under way.
        QTRY_VERIFY(!driver.isRunRequested() && !driver.isRunning() && !rig.service().syncs().isEmpty());
        QCOMPARE(rig.service().syncs().size(), 1);
        // Booking is off, so a plain run would have stopped without a request. That one arrived,
        // with enabled false, shows that requestSoon() forces its run.
        QVERIFY(rig.service().syncs().first().json->at("enabled") == Json(false));
    }

    void timedOutExchangeLeavesTheBookingForTheNextRun() {
        BookingSyncRig rig;
        rig.enableBooking();
        AutomaticBookingSyncService& driver = rig.driver();
        // The limit of 300 ms is what the first run hits. The other two values play no part, as
        // neither start() nor requestSoon() is called.
        driver.setTiming({.period = 30s, .soonDelay = 1s, .requestLimit = 300ms});
        const Json booking = rig.booking("b-1", "2025-03-03T10:00:00", "2025-03-03T11:00:00");
        rig.service().addPendingBooking(kSlug, booking);
        // The reply comes after the limit: the exchange has failed by then and the reply is dropped.
        rig.service().scriptSyncReplies(
            {FakeReply::json(Json{{"ok", true}, {"pending_bookings", Json::array({booking})}})
                 .after(kWaitLimit)});

        driver.syncNow();
        QVERIFY(settled(driver));
        QCOMPARE(rig.setting(BookingSettingKey::lastAutoSyncError),
                 QString("TimeoutException: پاسخ سرور در زمان مقرر نرسید؛ دوباره تلاش کنید."));
        QCOMPARE(rig.column("SELECT COUNT(*) FROM appointments"), QStringList{"0"});
        // Without an acknowledgement the service keeps the booking pending, and that is what lets
        // the next run fetch it.
        QVERIFY(rig.service().acks().isEmpty());

        // The scripted reply is used up, so the service now answers from its own pending list,
        // within the longer limit.
        driver.setTiming({.period = 30s, .soonDelay = 1s, .requestLimit = kWaitLimit});
        driver.syncNow();
        QVERIFY(settled(driver));
        // Success empties the stored error but keeps its row, so the value is an empty text and
        // not nullopt.
        QCOMPARE(rig.setting(BookingSettingKey::lastAutoSyncError), QString(""));
        QCOMPARE(rig.column("SELECT COUNT(*) FROM appointments"), QStringList{"1"});
        QCOMPARE(rig.service().pendingIds(kSlug), QStringList());
    }

    void successfulRunPlansRemindersOfTheImportedBookings() {
        BookingSyncRig rig;
        rig.enableBooking();
        rig.service().addPendingBooking(kSlug,
                                        rig.booking("b-1", "2025-03-03T10:00:00", "2025-03-03T11:00:00"));
        rig.driver().syncNow();
        QVERIFY(settled(rig.driver()));
        // The reminder is planned by the same run that imports the booking, one day before its
        // start: 3 March at 10:00 gives 2 March at 10:00.
        QCOMPARE(rig.column("SELECT channel || '|' || remind_at FROM appointment_reminders"),
                 QStringList{"auto|2025-03-02T10:00:00.000"});
    }

    void failureInsideARunIsStoredAndSwallowed() {
        BookingSyncRig rig;
        rig.enableBooking();
        // Without this entry the run has no server address and fails before it can send anything.
        rig.installation().remove("web_origin");
        const qint64 revision = rig.context().bookingSyncRevision().value();
        const QFuture<void> run = rig.driver().syncNow();
        QTRY_VERIFY(run.isFinished());
        // An exception stored in a QFuture marks it as cancelled, so this shows that the failure
        // was not handed to the caller.
        QVERIFY(!run.isCanceled());
        QCOMPARE(rig.setting(BookingSettingKey::lastAutoSyncError),
                 QString("نشانی سرور برنامه در تنظیمات نصب برنامه تعیین نشده است."));
        // A failed run raises the revision by exactly one, in contrast to a run that stops early
        // and leaves it as it was.
        QCOMPARE(rig.context().bookingSyncRevision().value(), revision + 1);
    }
};

VYR_TEST_MAIN(TestAutomaticBookingSync)
#include "tst_automatic_booking_sync.moc"
