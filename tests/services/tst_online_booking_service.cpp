/*
 * Checks the exchange between the salon's store and its online booking service, together with the
 * review decisions, the deposit notices, the public link and the job queue. A BookingSyncRig joins
 * a store, a fake service and a fake native channel; a case puts bookings or reviews on the
 * service, calls sync() and compares the rows, the settings, the acknowledgements and the notices
 * left behind. An empty string from sync() or decide() means success, otherwise it is the error
 * text. Repeated calls on one rig build on each other, so their order matters.
 */
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QPromise>
#include <QTest>

#include "core/app_error.h"
#include "data/booking_import.h"
#include "data/sql/sql_database.h"
#include "services/booking_event_notifications.h"
#include "services/booking_job_chain.h"
#include "services/change_counter.h"
#include "services/mode_context.h"
#include "services/online_booking_service.h"
#include "support/booking_sync_rig.h"
#include "support/salon_fixture.h"
#include "support/test_main.h"

using namespace std::chrono_literals;

// Needed for the FakeReply column of the refused exchanges, which Qt Test keeps in a QVariant.
Q_DECLARE_METATYPE(FakeReply)

namespace {

const QString kSlug = BookingSyncRig::kSlug;

// Gives the compact JSON form, so the number 1 compares as "1", and strings would keep their
// quotes.
QString text(const Json& value) {
    return QString::fromStdString(value.dump());
}

// A review list that has not been stored yet reads as JSON null. Iterating over null visits
// nothing, so importErrors() then returns an empty list.
Json storedReviews(BookingSyncRig& rig) {
    return Json::parse(rig.setting(BookingSettingKey::paymentReviews).value_or("null").toStdString());
}

// The import_error of every stored review entry, by id.
QStringList importErrors(BookingSyncRig& rig) {
    QStringList errors;
    for (const Json& entry : storedReviews(rig)) {
        errors.append(QString::fromStdString(entry.value("id", "") + "=" + entry.value("import_error", "")));
    }
    return errors;
}

// Throws when the acknowledgement has no booking_ids or an id is not a string, so a malformed
// request fails the test instead of passing as an empty list.
QStringList ackedIds(const FakeRequest& ack) {
    QStringList ids;
    for (const Json& id : ack.json->at("booking_ids")) {
        ids.append(QString::fromStdString(id.get<std::string>()));
    }
    return ids;
}

// The notify calls the runner received, as "title|body".
QStringList notices(FakeNativeChannel& channel) {
    QStringList shown;
    // Counts what was asked of the runner, whether or not it answered that the notice was shown.
    // The deposit test relies on this to see the repeated attempt.
    for (const FakeNativeChannel::Call& call : channel.calls()) {
        if (call.method == "notify") {
            const QVariantMap arguments = call.arguments.toMap();
            shown.append(arguments.value("title").toString() + "|" + arguments.value("body").toString());
        }
    }
    return shown;
}

// Turns an exception into a value that QCOMPARE can show. The task is taken by value and so lives
// in this coroutine's frame until it is done; success gives an empty string.
QCoro::Task<QString> failureOfTask(QCoro::Task<> task) {
    QString failure;
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    co_return failure;
}

// Adapts a task with a result to failureOfTask(), which takes one without. An exception passes
// straight through the co_await.
QCoro::Task<> withoutResult(QCoro::Task<int> task) {
    co_await std::move(task);
}

// The decision's error text, empty when it was carried out.
QString decide(BookingSyncRig& rig, const Json& entry, bool approve) {
    // The client is a local, so the wait has to end before this function returns; handing the task
    // out instead would leave it working on a destroyed service.
    OnlineBookingService client(rig.context());
    return QCoro::waitFor(failureOfTask(client.reviewBooking(entry, approve)));
}

}  // namespace

// Each case builds its own rig, so stored settings, the revision counter and the recorded requests
// do not carry over between tests.
class TestOnlineBookingService : public QObject {
    Q_OBJECT

private slots:
    // The body of a small salon with a part of every kind, to the byte: where and on which thread it
    // is built must not change what the booking service reads.
    void syncBodyIsSentToTheByte() {
        BookingSyncRig rig;
        rig.enableBooking();
        // The profile is stored as JSON text with province_code before about. The expected body
        // keeps that order, so parsing it into an object with sorted keys would change the bytes.
        rig.save(BookingSettingKey::publicProfile,
                 "{\"province_code\":\"08\",\"about\":\"سالن \\\"ماه\\\"\"}");
        SqlDatabase& sql = *rig.store().database();
        sql.insert("staff_services", Row::of({{"staff_id", rig.staff}, {"service_id", *rig.cut.id()}}));
        // The note explains the absence for the salon itself. The time_off entry expected below
        // carries the staff member and the times but not the note.
        sql.insert("staff_time_off", Row::of({{"staff_id", rig.staff},
                                              {"start_at", "2025-03-04T09:00:00.000"},
                                              {"end_at", "2025-03-04T13:00:00.000"},
                                              {"note", "دندانپزشک"}}));
        // The blank and the dash are expected to be gone from the phone in the loyalty list:
        // 09123456789.
        const qint64 sara = sql.insert("customers", Row::of({{"name", "سارا"},
                                                             {"phone", "0912 345-6789"},
                                                             {"created_at", "2024-05-01T10:00:00.000"}}));
        // A customer whose phone is blank has nothing to be matched by and is absent from the
        // expected loyalty list.
        sql.insert(
            "customers",
            Row::of({{"name", "بی شماره"}, {"phone", " "}, {"created_at", "2024-05-02T10:00:00.000"}}));
        // Has a phone, in Persian digits, but no payment and no ledger entry, hence no points and
        // no loyalty entry either.
        sql.insert(
            "customers",
            Row::of({{"name", "نو"}, {"phone", "۰۹۳۵۱۱۱۲۲۳۳"}, {"created_at", "2024-05-03T10:00:00.000"}}));
        // With 100000 spent per point this payment earns 25 points. The ledger entry that follows
        // takes one off, which leaves the 24 in the expected body.
        sql.insert(
            "payments",
            Row::of({{"customer_id", sara}, {"amount", 2500000}, {"paid_at", "2025-02-01T10:00:00.000"}}));
        sql.insert(
            "loyalty_ledger",
            Row::of({{"customer_id", sara}, {"points", -1}, {"created_at", "2025-02-02T10:00:00.000"}}));
        // Lies after the rig's clock, 1 March at noon, and is the single entry expected under
        // busy. Being inserted first, it gets the id 1 found there.
        insertAppointmentRow(sql, sara, rig.staff, at("2025-03-02T10:00"), at("2025-03-02T11:00"), "reserved",
                             {rig.cut});
        const qint64 done = insertAppointmentRow(sql, sara, rig.staff, at("2025-02-20T10:00"),
                                                 at("2025-02-20T11:00"), "done", {rig.cut});
        // Ties the finished visit to a remote booking. That is what brings it into status_updates;
        // as a past visit it does not appear under busy.
        sql.insert("online_booking_imports", Row::of({{"remote_id", "r-1"},
                                                      {"appointment_id", done},
                                                      {"imported_at", "2025-02-19T10:00:00.000"}}));

        QCOMPARE(rig.sync(), QString());

        QCOMPARE(rig.service().syncs().size(), 1);
        // The comparison is textual, so key order, absent blanks, 10.0 against a plain 0, and null
        // for an unset commission are all fixed. The ids are 1 because the rig's tables start
        // empty. A new field in the body has to be added here at its exact place.
        const QByteArray expected =
            R"({"app_key":"beauty_salon",)"
            R"("device_id":"65f5b2b0d6d8bdfc74e3269865448ba3a2bea884898f496238ec6919711a6930",)"
            R"("slug":"salon-one",)"
            R"("salon_name":"ژوک",)"
            R"("enabled":true,)"
            R"("online_service_ids":[1],)"
            R"("cancel_minutes":120,)"
            R"("payment_settings":{"deposit_amount":0},)"
            "\"public_profile\":{\"province_code\":\"08\",\"about\":\"سالن \\\"ماه\\\"\"},"
            R"("status_updates":[{"remote_id":"r-1","status":"done","amount":0,"service_name":"کوتاهی مو","staff_name":"مینا","performed_at":"2025-02-20T10:00:00.000"}],)"
            R"("services":[{"id":1,"title":"کوتاهی مو","category":"مو","price":500000,"duration_minutes":60,"description":"","active":1}],)"
            R"("staff":[{"id":1,"name":"مینا","phone":"","commission_type":"percent","commission_value":10.0,"work_type":"percent","monthly_rent":0,"fixed_salary":0,"active":1,"note":""}],)"
            R"("staff_services":[{"staff_id":1,"service_id":1,"commission_type":null,"commission_value":null}],)"
            R"("hours":{"opening_hour":"9","closing_hour":"21","closed_weekdays":""},)"
            R"("busy":[{"id":1,"staff_id":1,"start_at":"2025-03-02T10:00:00.000","end_at":"2025-03-02T11:00:00.000","status":"reserved"}],)"
            R"("time_off":[{"id":1,"staff_id":1,"start_at":"2025-03-04T09:00:00.000","end_at":"2025-03-04T13:00:00.000"}],)"
            R"("loyalty":[{"phone":"09123456789","points":24}],)"
            R"("loyalty_settings":{"spend":100000,"value":1000}})";
        QCOMPARE(QString::fromUtf8(rig.service().syncs().first().body), QString::fromUtf8(expected));
    }

    void bookingIsImportedAcknowledgedAndNeverImportedAgain() {
        BookingSyncRig rig;
        // Taken before the sync, because the rig's setup may already have moved the counter; the
        // check below looks at the difference.
        const qint64 revision = rig.context().bookingSyncRevision().value();
        // Tehran is 3:30 ahead of UTC in March 2025.
        rig.service().addPendingBooking(kSlug,
                                        rig.booking("b-1", "2025-03-03T06:30:00Z", "2025-03-03T07:30:00Z"));

        QCOMPARE(rig.sync(), QString());

        // 06:30 UTC plus 3:30 is 10:00, so the store holds local time without a zone.
        QCOMPARE(rig.column("SELECT start_at || '|' || end_at || '|' || status FROM appointments"),
                 QStringList{"2025-03-03T10:00:00.000|2025-03-03T11:00:00.000|reserved"});
        QCOMPARE(rig.column("SELECT name || '|' || phone FROM customers"),
                 QStringList{"Sara رضایی|09121234567"});
        QCOMPARE(text(rig.lastResult.at("imported")), QString("1"));
        // The start is reported just as the service sent it, in UTC, not in the local form that
        // was stored.
        QCOMPARE(text(rig.lastResult.at("imported_starts")), QString(R"(["2025-03-03T06:30:00Z"])"));
        QCOMPARE(rig.service().acks().size(), 1);
        QCOMPARE(ackedIds(rig.service().acks().first()), QStringList{"b-1"});
        QCOMPARE(rig.service().acks().first().header("X-App-Secret"),
                 QByteArray(FakeBookingService::kApplicationKey));
        QCOMPARE(rig.setting(BookingSettingKey::lastAutoSync), QString("2025-03-01T12:00:00.000"));
        QCOMPARE(rig.setting(BookingSettingKey::lastAutoSyncResult), QString("1"));
        QCOMPARE(rig.setting(BookingSettingKey::lastAutoSyncError), QString(""));
        // An empty list is stored as well, which tells "nothing to review" apart from a setting
        // that was not written yet.
        QCOMPARE(rig.setting(BookingSettingKey::paymentReviews), QString("[]"));
        // Once after the review list is stored, once after the status.
        QCOMPARE(rig.context().bookingSyncRevision().value(), revision + 2);

        // The acknowledged booking is no longer pending, so this exchange brings nothing, and the
        // stored count goes from 1 to 0.
        QCOMPARE(rig.sync(), QString());
        QCOMPARE(text(rig.lastResult.at("imported")), QString("0"));
        QCOMPARE(rig.column("SELECT COUNT(*) FROM appointments"), QStringList{"1"});
        QCOMPARE(rig.service().acks().size(), 1);  // nothing left to acknowledge
        QCOMPARE(rig.setting(BookingSettingKey::lastAutoSyncResult), QString("0"));
    }

    void failedAcknowledgementIsRepeatedByTheNextSync() {
        BookingSyncRig rig;
        rig.service().addPendingBooking(kSlug,
                                        rig.booking("b-1", "2025-03-03T10:00:00", "2025-03-03T11:00:00"));
        // The import succeeds and only the acknowledgement fails. The appointment is kept while
        // sync() still reports an error, since the site goes on treating the booking as pending.
        rig.service().setAckStatus(503);

        QCOMPARE(
            rig.sync(),
            QString("Bad state: نوبت در اپ ذخیره شد ولی تأیید دریافت به سایت نرسید؛ دوباره همگامسازی کنید."));
        // The stored text is the bare message; the "Bad state: " prefix belongs to the error text
        // that sync() returns.
        QCOMPARE(rig.setting(BookingSettingKey::lastAutoSyncError),
                 QString("نوبت در اپ ذخیره شد ولی تأیید دریافت به سایت نرسید؛ دوباره همگامسازی کنید."));
        QCOMPARE(rig.column("SELECT COUNT(*) FROM appointments"), QStringList{"1"});

        // The service offers b-1 again. It is recognised as imported, so the count is 0 and no
        // second appointment appears, yet it has to be acknowledged again or it would stay
        // pending.
        rig.service().setAckStatus(200);
        QCOMPARE(rig.sync(), QString());
        QCOMPARE(text(rig.lastResult.at("imported")), QString("0"));
        QCOMPARE(ackedIds(rig.service().acks().last()), QStringList{"b-1"});
        QCOMPARE(rig.service().pendingIds(kSlug), QStringList());
        QCOMPARE(rig.column("SELECT COUNT(*) FROM appointments"), QStringList{"1"});
        QCOMPARE(rig.setting(BookingSettingKey::lastAutoSyncError), QString(""));
    }

    void failedImportsWaitForReviewWhileTheOthersAreAcknowledged() {
        BookingSyncRig rig;
        // Each booking from here on is sound except for one field, so its review entry can be
        // traced to that field: b-2 lacks the phone, b-3 has a blank name, b-5 lacks the staff
        // member and b-6 names a service that is not found.
        Json noPhone = rig.booking("b-2", "2025-03-03T12:00:00", "2025-03-03T13:00:00");
        noPhone.erase("phone");
        Json blankName = rig.booking("b-3", "2025-03-03T14:00:00", "2025-03-03T15:00:00");
        blankName["customer_name"] = "  ";
        Json noStaff = rig.booking("b-5", "2025-03-04T10:00:00", "2025-03-04T11:00:00");
        noStaff.erase("staff_local_id");
        Json goneService = rig.booking("b-6", "2025-03-04T12:00:00", "2025-03-04T13:00:00");
        goneService["service_local_id"] = 9999;
        // The order matters for b-4: its 10:30 to 11:30 collides with b-1's 10:00 to 11:00, which
        // was imported just before. The sound b-7 comes last, to show that the failures in between
        // do not stop the run.
        for (const Json& booking :
             {rig.booking("b-1", "2025-03-03T10:00:00", "2025-03-03T11:00:00"), noPhone, blankName,
              rig.booking("b-4", "2025-03-03T10:30:00", "2025-03-03T11:30:00"), noStaff, goneService,
              rig.booking("b-7", "2025-03-05T10:00:00", "2025-03-05T11:00:00")}) {
            rig.service().addPendingBooking(kSlug, booking);
        }

        QCOMPARE(rig.sync(), QString());

        QCOMPARE(ackedIds(rig.service().acks().first()), (QStringList{"b-1", "b-7"}));
        // The failed ones are not acknowledged, so the service keeps them pending and they can be
        // tried again.
        QCOMPARE(rig.service().pendingIds(kSlug), (QStringList{"b-2", "b-3", "b-4", "b-5", "b-6"}));
        QCOMPARE(rig.column("SELECT start_at FROM appointments ORDER BY start_at"),
                 (QStringList{"2025-03-03T10:00:00.000", "2025-03-05T10:00:00.000"}));
        // The two imported bookings share one customer, and the failed ones left none behind, b-4
        // included, which does carry a name and a phone.
        QCOMPARE(rig.column("SELECT COUNT(*) FROM customers"), QStringList{"1"});
        // One entry per failed booking, in the order received. The missing staff member keeps a
        // "TypeError: " prefix in its text, unlike the others.
        QCOMPARE(importErrors(rig),
                 (QStringList{"b-2=شماره تماس مشتری در رزرو آنلاین نیامده است؛ رزرو ثبت نشد.",
                              "b-3=نام مشتری در رزرو آنلاین نیامده است؛ رزرو ثبت نشد.",
                              "b-4=این پرسنل در این بازه نوبت دیگری دارد.",
                              "b-5=TypeError: پرسنل رزرو آنلاین مشخص نیست.",
                              "b-6=خدمت رزرو آنلاین در برنامه پیدا نشد."}));
        QCOMPARE(text(rig.lastResult.at("imported")), QString("2"));
    }

    void refusedExchangesStoreTheirReason_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("stored");  // {base} stands for the origin
        // The status is filled in per row with arg(). {base} has to wait until the test has built
        // its rig, because the fake service's origin is not known while the rows are made.
        const QString where = "HTTP %1 • {base}/app/sync • ";
        QTest::newRow("ok false") << FakeReply::json(Json{{"ok", false}, {"message", "پیوند گرفته شده است"}})
                                  << where.arg(200) + "پیوند گرفته شده است";
        // A null message counts as absent and gives way to the general sentence; detail and error
        // are then appended, separated by bullets.
        QTest::newRow("no message, detail and code")
            << FakeReply::json(
                   Json{{"ok", false}, {"detail", "slug"}, {"error", "E42"}, {"message", nullptr}}, 409)
            << where.arg(409) + "همگامسازی رزرو آنلاین انجام نشد. • slug • E42";
        // The HTTP status outranks the body: ok true does not make a 500 a success.
        QTest::newRow("ok true under 500") << FakeReply::json(Json{{"ok", true}}, 500)
                                           << where.arg(500) + "همگامسازی رزرو آنلاین انجام نشد.";
        QTest::newRow("empty 502") << FakeReply::text("", 502)
                                   << where.arg(502) + "پاسخ نامعتبر سرور: (خالی)";
        // Valid JSON that is not an object is treated like an unreadable page and quoted in the
        // error.
        QTest::newRow("a list") << FakeReply::json(Json::array({1, 2}))
                                << where.arg(200) + "پاسخ نامعتبر سرور: [1,2]";
        // The page is 6 + 1000 + 7 = 1013 characters long. The stored text keeps the first 300,
        // that is the opening tag and 294 times x, followed by an ellipsis.
        const QByteArray page = "<html>" + QByteArray(1000, 'x') + "</html>";
        QTest::newRow("a long page cut short")
            << FakeReply::text(page, 200, "text/html")
            << where.arg(200) + "پاسخ نامعتبر سرور: " + QString::fromLatin1(page.left(300)) + "…";
    }

    void refusedExchangesStoreTheirReason() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, stored);
        BookingSyncRig rig;
        stored.replace("{base}", rig.service().origin().toString());
        rig.service().addPendingBooking(kSlug,
                                        rig.booking("b-1", "2025-03-03T10:00:00", "2025-03-03T11:00:00"));
        // One scripted reply covers the first sync only; the second sync at the end of this test
        // gets the service's normal answer.
        rig.service().scriptSyncReplies({reply});
        const qint64 revision = rig.context().bookingSyncRevision().value();

        QCOMPARE(rig.sync(), "Bad state: " + stored);

        QCOMPARE(rig.setting(BookingSettingKey::lastAutoSyncError), stored);
        // The time of the last sync and the review list stay unset, since a refused exchange must
        // not look like a completed one.
        QCOMPARE(rig.setting(BookingSettingKey::lastAutoSync), std::nullopt);
        QCOMPARE(rig.setting(BookingSettingKey::paymentReviews), std::nullopt);
        // Up by one, for the stored error. An accepted exchange adds two, because it stores the
        // review list as well.
        QCOMPARE(rig.context().bookingSyncRevision().value(), revision + 1);
        QCOMPARE(rig.column("SELECT COUNT(*) FROM appointments"), QStringList{"0"});

        // The next accepted exchange clears the error.
        QCOMPARE(rig.sync(), QString());
        QCOMPARE(rig.setting(BookingSettingKey::lastAutoSyncError), QString(""));
    }

    void wrongApplicationKeyIsRefused() {
        BookingSyncRig rig;
        // The fake service compares the key and answers 401 with its own message, which ends up
        // behind the status and the address as in the refusals above.
        rig.installation().set("application_key", "not-the-key");

        QCOMPARE(rig.sync(), "Bad state: HTTP 401 • " + rig.service().origin().toString() +
                                 "/app/sync • کلید برنامه پذیرفته نشد.");
    }

    void refusedRemoteUpdateFailsTheExchangeBeforeTheImports() {
        BookingSyncRig rig;
        rig.service().addPendingBooking(kSlug,
                                        rig.booking("b-1", "2025-03-03T10:00:00", "2025-03-03T11:00:00"));
        QCOMPARE(rig.sync(), QString());
        // The first sync created this customer; the local appointment below reuses it to take the
        // same staff member from 14:00 to 15:00.
        const qint64 customer = rig.column("SELECT id FROM customers").first().toLongLong();
        insertAppointmentRow(*rig.store().database(), customer, rig.staff, at("2025-03-03T14:00"),
                             at("2025-03-03T15:00"));
        // The site moves b-1 onto the other appointment, and a new booking arrives with it.
        rig.service().setRemoteUpdates(kSlug, Json::array({Json{{"id", "b-1"},
                                                                {"status", "confirmed"},
                                                                {"start_at", "2025-03-03T14:00:00"},
                                                                {"end_at", "2025-03-03T15:00:00"}}}));
        // Could be imported on its own, as its day is free. That it stays out shows that the
        // remote updates are applied before the imports and that their failure ends the exchange.
        rig.service().addPendingBooking(kSlug,
                                        rig.booking("b-2", "2025-03-04T10:00:00", "2025-03-04T11:00:00"));

        QCOMPARE(rig.sync(), QString("Bad state: این پرسنل در این بازه نوبت دیگری دارد."));

        QCOMPARE(rig.setting(BookingSettingKey::lastAutoSyncError),
                 QString("این پرسنل در این بازه نوبت دیگری دارد."));
        // b-1 keeps its 10:00 start, so the refused move left no trace, and there is no third row
        // for b-2.
        QCOMPARE(rig.column("SELECT start_at FROM appointments ORDER BY id"),
                 (QStringList{"2025-03-03T10:00:00.000", "2025-03-03T14:00:00.000"}));
        QCOMPARE(rig.service().acks().size(), 1);  // the first sync's
        // Not acknowledged, so b-2 is not lost and remains available to a later sync.
        QCOMPARE(rig.service().pendingIds(kSlug), QStringList{"b-2"});
    }

    void depositReportsAreAnnouncedOnceShown() {
        BookingSyncRig rig;
        bool shown = false;
        // Captures shown by reference, so flipping the variable later changes the runner's answer
        // without a new handler. The reference is valid because both live until the end of this
        // test.
        rig.channel().setHandler("notify", [&](const QVariant&) { return QVariant(shown); });
        Json reported = rig.booking("b-1", "2025-03-03T10:00:00", "2025-03-03T11:00:00");
        // The blanks around the tracking must not matter. Trimmed, it equals the one in the review
        // entry below, so both describe one event and give one notice instead of two.
        reported["payment_tracking"] = " 123456 ";
        rig.service().addPendingBooking(kSlug, reported);
        rig.service().addPaymentReview(kSlug, Json{{"id", "b-1"},
                                                   {"customer_name", "سارا"},
                                                   {"payment_tracking", "123456"},
                                                   {"status", "payment_review"}});
        const QString oneNotice =
            "اعلام واریز جدید — نیازمند تأیید|سارا • برای بررسی، بخش رزرو آنلاین را باز کنید.";

        QCOMPARE(rig.sync(), QString());
        QCOMPARE(notices(rig.channel()), QStringList{oneNotice});
        // The runner answered false, so nothing is recorded; recording the attempt would silence
        // the report for good.
        QCOMPARE(rig.column("SELECT COUNT(*) FROM booking_event_alerts"), QStringList{"0"});

        // Not shown: announced again by the next sync, and recorded once it was shown.
        shown = true;
        QCOMPARE(rig.sync(), QString());
        QCOMPARE(notices(rig.channel()), (QStringList{oneNotice, oneNotice}));
        // The key joins slug, kind, booking id and tracking, so a new tracking for the same
        // booking would be a new event. The delivery time is in UTC: the rig's noon less 3:30 is
        // 08:30.
        QCOMPARE(rig.column("SELECT event_key || ' ' || delivered_at FROM booking_event_alerts"),
                 QStringList{"salon-one|payment|b-1|123456 2025-03-01T08:30:00.000Z"});

        // Two more reports: one notification that counts them, the known one left out.
        for (const char* id : {"b-8", "b-9"}) {
            rig.service().addPaymentReview(kSlug, Json{{"id", id}, {"status", "payment_review"}});
        }
        QCOMPARE(rig.sync(), QString());
        // The summary counts what is new: the two added reports. b-1 is already recorded, and
        // there are no booking requests, hence the 0.
        QCOMPARE(notices(rig.channel()).last(),
                 "اعلام واریز جدید — نیازمند تأیید|0 درخواست رزرو و 2 اعلام واریز جدید؛ بخش رزرو آنلاین را "
                 "بررسی کنید.");
        // All three reports are recorded by now, so this sync adds no notice and the total stays
        // at 3.
        QCOMPARE(rig.sync(), QString());
        QCOMPARE(notices(rig.channel()).size(), 3);
    }

    void alertsOfASync_data() {
        QTest::addColumn<QString>("pending");
        QTest::addColumn<QString>("reviews");
        QTest::addColumn<QStringList>("alerts");  // "key=label"
        QTest::newRow("booking without a deposit report") << R"([{"id": 1, "customer_name": "سارا"}])"
                                                          << "[]" << QStringList();
        // A numeric id and tracking are written as plain text into the key, which ends in 1|77.
        QTest::newRow("booking with a tracking")
            << R"([{"id": 1, "customer_name": "سارا", "payment_tracking": 77}])"
            << "[]" << QStringList{"s|payment|1|77=سارا"};
        // b is in both lists with the same tracking and gives one alert, with the name from the
        // review list and the place from the pending list. a has neither name nor tracking: its
        // label falls back to the word for customer, and its key ends in an empty part.
        QTest::newRow("review entry's name wins")
            << R"([{"id": "b", "customer_name": "x", "payment_tracking": "9"}])"
            << R"([{"id": "a", "status": "payment_review"}, {"id": "b", "customer_name": "y", "payment_tracking": "9"}])"
            << QStringList{"s|payment|b|9=y", "s|payment|a|=مشتری"};
        // Without an id there is no stable key to recognise the report by later, so a missing and
        // a null id are both skipped. A review that is already approved needs no notice.
        QTest::newRow("no id, or a review not awaited")
            << R"([{"payment_tracking": "9"}, {"id": null, "payment_tracking": "9"}])"
            << R"([{"id": "c", "status": "approved"}])" << QStringList();
    }

    void alertsOfASync() {
        QFETCH(QString, pending);
        QFETCH(QString, reviews);
        QFETCH(QStringList, alerts);
        QStringList found;
        // Calls the function directly with the slug "s", so no store, runner or record of earlier
        // alerts is involved.
        for (const BookingAlert& alert :
             bookingAlerts("s", Json::parse(pending.toStdString()), Json::parse(reviews.toStdString()))) {
            found.append(alert.eventKey + "=" + alert.customerLabel);
        }
        QCOMPARE(found, alerts);
    }

    void reviewDecisions() {
        BookingSyncRig rig;
        const Json report{{"id", "b-1"},
                          {"customer_name", "سارا"},
                          {"staff_local_id", rig.staff},
                          {"start_at", "2025-03-03T10:00:00"},
                          {"end_at", "2025-03-03T11:00:00"},
                          {"payment_tracking", "55"},
                          {"status", "payment_review"}};
        const Json other{{"id", "b-2"}, {"status", "payment_review"}};
        rig.service().addPaymentReview(kSlug, report);
        rig.service().addPaymentReview(kSlug, other);
        // Shares the id b-1 with the report. Approving must clear every stored entry of that
        // booking, so the list goes from three entries to the one for b-2.
        Json failedImport = report;
        failedImport["import_error"] = "x";
        // The local list is written directly, because the test needs a state with two entries for
        // one booking without running a sync.
        rig.save(BookingSettingKey::paymentReviews, text(Json::array({report, other, failedImport})));
        const qint64 customer = rig.store().database()->insert(
            "customers",
            Row::of({{"name", "لیلا"}, {"phone", "09350000000"}, {"created_at", "2025-01-01T10:00:00"}}));
        // 10:30 to 11:30 overlaps the reported 10:00 to 11:00 for the same staff member.
        const qint64 busy = insertAppointmentRow(*rig.store().database(), customer, rig.staff,
                                                 at("2025-03-03T10:30"), at("2025-03-03T11:30"));

        // The staff member is no longer free: refused before anything is sent.
        QCOMPARE(decide(rig, report, true), QString("Bad state: این پرسنل در این بازه نوبت دیگری دارد."));
        QCOMPARE(rig.service().web().requests("POST", "/app/payment-review").size(), 0);
        QCOMPARE(storedReviews(rig).size(), size_t(3));

        // A cancelled appointment no longer occupies the staff member, so the same decision now
        // goes through.
        rig.store().database()->execute("UPDATE appointments SET status='cancelled' WHERE id=?", {busy});
        const qint64 revision = rig.context().bookingSyncRevision().value();
        QCOMPARE(decide(rig, report, true), QString());
        QCOMPARE(rig.service().approvedIds(), QStringList{"b-1"});
        // The entries leave the local list as part of the decision, without a sync in between, and
        // the revision moves by one to announce it.
        QCOMPARE(text(storedReviews(rig)), text(Json::array({other})));
        QCOMPARE(rig.context().bookingSyncRevision().value(), revision + 1);

        // A rejection books no time, so it works for an entry that has neither a staff member nor
        // a start.
        QCOMPARE(decide(rig, other, false), QString());
        QCOMPARE(rig.service().rejectedIds(), QStringList{"b-2"});
        QCOMPARE(rig.setting(BookingSettingKey::paymentReviews), QString("[]"));
        // Rejecting what the service no longer knows: its message, the list left as it is.
        QCOMPARE(decide(rig, other, false), QString("Bad state: درخواست پیدا نشد."));
    }

    void bookingLinkOpensOnlyTheOriginsBookingPage() {
        ScopedInstallationSettings installation;
        // Only scheme, host and port are used; the path and the query are dropped. The slug is
        // trimmed and lower-cased, so " Salon-One " ends as /book/salon-one.
        installation.set("web_origin", "https://vyr.example:8443/some/path?q=1");
        QCOMPARE(OnlineBookingService::bookingLink(" Salon-One "),
                 QUrl("https://vyr.example:8443/book/salon-one"));
        // A slug that could climb out of the /book/ path is refused instead of being escaped or
        // shortened.
        QCOMPARE(refusalOf([] { OnlineBookingService::bookingLink("../admin"); }),
                 QString("شناسه لینک رزرو آنلاین معتبر نیست."));
        // The slug is valid here, so the refusal has to come from the origin, whose scheme cannot
        // serve a web page. The exact text is left open.
        installation.set("web_origin", "javascript:alert(1)");
        QVERIFY(!refusalOf([] { OnlineBookingService::bookingLink("salon-one"); }).isEmpty());
    }

    void jobsOfTheChainRunOneAfterAnother() {
        BookingJobChain chain;
        QStringList steps;
        // Holds job a at its co_await until the test calls finish(), which makes the overlap that
        // the chain must prevent reproducible.
        QPromise<void> gate;
        gate.start();
        // Builds a job that logs its start, waits for the given future, logs its end, then throws
        // or returns 1. Name, future and flag are copied into the returned function; steps is held
        // by reference and must outlive the jobs.
        auto job = [&](QString name, QFuture<void> wait, bool fail) -> std::function<QCoro::Task<int>()> {
            return [&steps, name, wait, fail]() -> QCoro::Task<int> {
                steps.append(name + " starts");
                // A copy is needed because captures are const in a lambda that is not mutable, and
                // a const future cannot be moved from.
                QFuture<void> waiting = wait;
                co_await std::move(waiting);
                steps.append(name + " ends");
                if (fail) {
                    throw AppError::state("failed");
                }
                co_return 1;
            };
        };
        // The job starts as soon as it is queued, before anyone awaits the returned task.
        QCoro::Task<int> first = chain.enqueue<int>(job("a", gate.future(), true));
        QCoro::Task<int> second = chain.enqueue<int>(job("b", QtFuture::makeReadyFuture(), false));
        // b has a future that is already finished, so nothing but a holds it back.
        QCOMPARE(steps, QStringList{"a starts"});
        gate.finish();
        // A failed job does not hold up the next one, and its caller gets its error.
        QCOMPARE(QCoro::waitFor(std::move(second)), 1);
        QCOMPARE(steps, (QStringList{"a starts", "a ends", "b starts", "b ends"}));
        // The first task is awaited last: its error was kept in the task and reaches the one who
        // awaits it, not the caller of the second job.
        QCOMPARE(QCoro::waitFor(failureOfTask(withoutResult(std::move(first)))),
                 QString("Bad state: failed"));
        // The chain must be free again even though one of its jobs failed.
        QVERIFY(!chain.isBusy());
    }
};

VYR_TEST_MAIN(TestOnlineBookingService)
#include "tst_online_booking_service.moc"
