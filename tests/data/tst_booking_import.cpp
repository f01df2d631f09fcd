/*
 * Checks how online bookings enter a salon database and what goes back out, by running the real
 * calls and comparing stored rows or dumped JSON with literal expectations. Each test pins the
 * clock before it builds its fixture, then seeds staff, services and appointments. From there it
 * imports bookings, applies remote updates to them, or asks for the status list and the page
 * snapshot. The link between a remote booking and its appointment is a row in
 * online_booking_imports, so tests either create it through an import or insert it directly.
 * Results are read back with plain SQL, apart from the code under test.
 */
#include <QTest>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/records.h"
#include "data/booking_import.h"
#include "data/catalogue.h"
#include "data/payments.h"
#include "data/settings.h"
#include "data/staff_records.h"
#include "support/salon_fixture.h"
#include "support/test_main.h"

namespace {

// Expected timestamps and time windows below are worked out from this noon value. Moving it
// changes the stamped created_at and imported_at, and which appointments and time off the snapshot
// test expects.
const QDateTime kNow(QDate(2025, 3, 1), QTime(12, 0));

// Rows of the tables an import writes, as "customers|appointments|lines|imports|reminders".
QString writtenRows(SalonFixture& fx) {
    // Joining the five counts into one text lets a single comparison show that no table gained or
    // lost rows. COUNT is not null even for an empty table, so the concatenation cannot collapse
    // to NULL.
    return fx
        .column(
            "SELECT (SELECT COUNT(*) FROM customers) || '|' || (SELECT COUNT(*) FROM appointments) || '|' || "
            "(SELECT COUNT(*) FROM appointment_services) || '|' || "
            "(SELECT COUNT(*) FROM online_booking_imports) || '|' || "
            "(SELECT COUNT(*) FROM appointment_reminders)")
        .first();
}

// Does no checking of its own, so a test can build a booking with an unknown service or an end
// before its start and leave the refusal to the import.
OnlineBooking booking(const QString& remoteId, qint64 serviceId, qint64 staffId, const QString& start,
                      const QString& end, const QString& phone = "09121234567") {
    // The fields are filled by position. Service and staff ids are both qint64 and stand side by
    // side, so swapping them would still compile.
    return {remoteId, "سارا", phone, serviceId, staffId, at(start), at(end)};
}

// A salon with one commission staff member (10%) and one service, the clock pinned to kNow.
struct BookingSalon {
    // Member order matters: members are built top to bottom, so time is pinned before the fixture
    // exists, and staff and cut can use fx. Destruction runs in reverse, which keeps the clock
    // pinned until the fixture is gone.
    PinnedClock clock{kNow};
    SalonFixture fx;
    qint64 staff = fx.addStaff("مینا", "percent", 10);
    SalonService cut = fx.addService("کوتاهی مو", 500000);

    // Returns the id of the appointment the booking became. It uses this salon's own service and
    // staff member, so a test varies just the remote id, times and phone.
    qint64 import(const QString& remoteId, const QString& start, const QString& end,
                  const QString& phone = "09121234567") {
        return BookingImport(fx.db()).importOnlineBooking(
            booking(remoteId, *cut.id(), staff, start, end, phone));
    }
};

// Takes the list by value, so the caller's copy keeps its order. It serves comparisons where the
// row order is not part of what is checked.
QStringList sorted(QStringList texts) {
    texts.sort();
    return texts;
}

}  // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name, which then runs once per row. Every run builds its own fixture,
// so the tests share no salon data and may run in any order.
class TestBookingImport : public QObject {
    Q_OBJECT

private slots:
    void importBooksAReservedAppointment() {
        BookingSalon s;
        SalonFixture& fx = s.fx;

        const qint64 id = s.import("r-1", "2025-03-03T10:00:00", "2025-03-03T11:00:00");

        // In SQL, joining text with a NULL gives NULL, so this also proves that each of the four
        // columns is filled. created_at is the pinned time of the import, not the time of the
        // booking.
        QCOMPARE(fx.column("SELECT name || '|' || phone || '|' || note || '|' || created_at FROM customers"),
                 QStringList{"سارا|09121234567|ثبتشده از رزرو آنلاین|2025-03-01T12:00:00.000"});
        // The total is the price of the one service, 500000, with no discount. The empty part
        // after the last bar is a discount code stored as empty text, since a NULL would wipe out
        // the whole string.
        QCOMPARE(
            fx.column(
                "SELECT staff_id || '|' || start_at || '|' || end_at || '|' || status || '|' || note || "
                "'|' || total_amount || '|' || discount_amount || '|' || discount_code FROM appointments "
                "WHERE id = ?",
                {id}),
            QStringList{QString("%1|2025-03-03T10:00:00.000|2025-03-03T11:00:00.000|reserved|رزرو آنلاین|"
                                "500000|0|")
                            .arg(s.staff)});
        // The commission is fixed at import time from the staff member's rate: 10% of 500000 is
        // 50000. Title and price are stored on the line as well.
        QCOMPARE(fx.column(
                     "SELECT service_id || '|' || title_snapshot || '|' || price || '|' || commission_amount "
                     "FROM appointment_services WHERE appointment_id = ?",
                     {id}),
                 QStringList{QString("%1|کوتاهی مو|500000|50000").arg(*s.cut.id())});
        QCOMPARE(fx.column("SELECT remote_id || '|' || appointment_id || '|' || imported_at FROM "
                           "online_booking_imports"),
                 QStringList{QString("r-1|%1|2025-03-01T12:00:00.000").arg(id)});
        QCOMPARE(writtenRows(fx), QString("1|1|1|1|0"));  // no reminder of its own
        QVERIFY(BookingImport(fx.db()).onlineBookingImported("r-1"));
        QVERIFY(!BookingImport(fx.db()).onlineBookingImported("r-2"));
    }

    // Importing is idempotent by remote id: a second call returns the existing appointment's id
    // and adds no rows.
    void importOfAKnownBookingReturnsItsAppointment() {
        BookingSalon s;
        SalonFixture& fx = s.fx;
        const qint64 first = s.import("r-1", "2025-03-03T10:00", "2025-03-03T11:00");

        // Even a booking that would now be refused (its service is unknown) answers the same appointment.
        const qint64 again = BookingImport(fx.db()).importOnlineBooking(
            booking("r-1", 999, s.staff, "2025-03-04T10:00", "2025-03-04T11:00", "09350000000"));
        QCOMPARE(again, first);
        QCOMPARE(writtenRows(fx), QString("1|1|1|1|0"));
    }

    // Each row is meant to hit one refusal. The first two use 14:00 to 15:00, which is free of the
    // appointment and time off seeded by the test, so a clash cannot hide the expected message.
    void refusedImportWritesNothing_data() {
        QTest::addColumn<bool>("knownService");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("unknown service") << false << "2025-03-03T14:00"
                                         << "2025-03-03T15:00"
                                         << "خدمت رزرو آنلاین در برنامه پیدا نشد.";
        QTest::newRow("end before start") << true << "2025-03-03T15:00"
                                          << "2025-03-03T14:00"
                                          << "بازه زمانی نوبت معتبر نیست.";
        // The time off runs from 17:00 to 18:00, so this booking overlaps it by its last half
        // hour. A partial overlap is enough for a refusal.
        QTest::newRow("staff time off") << true << "2025-03-03T16:30"
                                        << "2025-03-03T17:30"
                                        << "این پرسنل در بخشی از زمان انتخابشده مرخصی دارد.";
        // Overlaps the seeded 10:00 to 11:00 appointment from 10:30 to 11:00. That appointment
        // belongs to another customer, so the clash is about the staff member.
        QTest::newRow("staff booked") << true << "2025-03-03T10:30"
                                      << "2025-03-03T11:30"
                                      << "این پرسنل در این بازه نوبت دیگری دارد.";
    }

    void refusedImportWritesNothing() {
        QFETCH(bool, knownService);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, refusal);
        BookingSalon s;
        SalonFixture& fx = s.fx;
        fx.addAppointmentRow(fx.addCustomer("مریم", "09350000000"), s.staff, at("2025-03-03T10:00"),
                             at("2025-03-03T11:00"));
        StaffRoster(fx.db()).addStaffTimeOff(s.staff, at("2025-03-03T17:00"), at("2025-03-03T18:00"), "");
        // Counted after seeding, so the later comparison sees just what the refused import did.
        // The booking's phone belongs to no seeded customer, so a customer left behind by a
        // refused import would raise the first count.
        const QString before = writtenRows(fx);

        const auto failure = failureOf([&] {
            BookingImport(fx.db()).importOnlineBooking(
                booking("r-1", knownService ? *s.cut.id() : 999, s.staff, start, end));
        });
        // QVERIFY leaves the test when there was no failure, which keeps the dereferences below
        // from touching an empty result.
        QVERIFY(failure);
        QCOMPARE(failure->kind(), AppError::Kind::State);
        QCOMPARE(failure->message(), refusal);
        QCOMPARE(writtenRows(fx), before);
        QVERIFY(!BookingImport(fx.db()).onlineBookingImported("r-1"));
    }

    // An import checks less than one might expect: a clash in the customer's own day and a time
    // outside business hours do not stop it. Only the result count is needed here, since a refusal
    // would leave it at 1.
    void importLeavesTheCustomerAndTheHoursToTheSalon() {
        BookingSalon s;
        SalonFixture& fx = s.fx;
        const qint64 other = fx.addStaff("نگار");
        const qint64 customer = fx.addCustomer("سارا", "09121234567");
        // Same customer and same hour as the import below, but with another staff member. Closing
        // time is 21, so 21:30 is also outside the hours.
        fx.addAppointmentRow(customer, other, at("2025-03-03T21:30"), at("2025-03-03T22:30"));
        SalonSettings(fx.db()).saveBusinessHours(9, 21, {});

        // The customer is busy with another staff member, and the time lies after closing.
        s.import("r-1", "2025-03-03T21:30", "2025-03-03T22:30");
        // Counting by this customer's id also proves that the import found her by phone instead of
        // creating a second customer.
        QCOMPARE(fx.value("SELECT COUNT(*) FROM appointments WHERE customer_id = ?", {customer}).toInt(), 2);
    }

    // Phones are compared as stored text, without normalising. A spaced or +98 form of the same
    // number counts as a new customer, saved with the phone exactly as it was sent.
    void customerIsFoundByTheExactPhone_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QStringList>("customers");  // name|phone after the import, by id
        QTest::newRow("same phone") << "09121234567"
                                    << QStringList{"مریم|09121234567", "مریم دوم|09121234567"};
        QTest::newRow("spaces") << "0912 123 4567"
                                << QStringList{"مریم|09121234567", "مریم دوم|09121234567",
                                               "سارا|0912 123 4567"};
        QTest::newRow("country code")
            << "+989121234567"
            << QStringList{"مریم|09121234567", "مریم دوم|09121234567", "سارا|+989121234567"};
    }

    void customerIsFoundByTheExactPhone() {
        QFETCH(QString, phone);
        QFETCH(QStringList, customers);
        BookingSalon s;
        SalonFixture& fx = s.fx;
        const qint64 first = fx.addCustomer("مریم", "09121234567");
        // Two customers share the phone on purpose, so that a match has to choose between them.
        fx.addCustomer("مریم دوم", "09121234567");

        const qint64 id = s.import("r-1", "2025-03-03T10:00", "2025-03-03T11:00", phone);
        QCOMPARE(fx.column("SELECT name || '|' || phone FROM customers ORDER BY id"), customers);
        const qint64 owner = fx.value("SELECT customer_id FROM appointments WHERE id = ?", {id}).toLongLong();
        // Works in both directions: two customers afterwards mean that the import reused one,
        // which must be the first, while three mean that a new one was created and must own the
        // appointment.
        QCOMPARE(owner == first, customers.size() == 2);  // a match goes to the first such customer
    }

    // The remote words map onto local statuses: completed becomes done, while confirmed and
    // reserved both leave the appointment reserved. Each expected text ends with the stock, which
    // shows whether the change consumed materials.
    void remoteUpdatesChangeImportedAppointments_data() {
        QTest::addColumn<QString>("entry");     // JSON of one remote update of booking "r-1"
        QTest::addColumn<QString>("expected");  // status|start_at|end_at|stock afterwards
        const QString kept = "2025-03-03T10:00:00.000|2025-03-03T11:00:00.000";
        QTest::newRow("cancelled") << R"({"id":"r-1","status":"cancelled"})"
                                   << "cancelled|" + kept + "|10.0";
        QTest::newRow("no-show") << R"({"id":"r-1","status":"no_show"})"
                                 << "no_show|" + kept + "|10.0";
        QTest::newRow("reserved changes nothing") << R"({"id":"r-1","status":"reserved"})"
                                                  << "reserved|" + kept + "|10.0";
        // Stock starts at 10 and the service uses 2, so completing leaves 8.0. The other rows must
        // stay at 10.0.
        QTest::newRow("completed consumes the materials") << R"({"id":"r-1","status":"completed"})"
                                                          << "done|" + kept + "|8.0";
        // Times with a Z are converted to local time before they are stored: 08:00 UTC becomes
        // 11:30. The expectation therefore needs a local offset of +03:30.
        QTest::newRow("times in UTC")
            << R"({"id":"r-1","status":"confirmed","start_at":"2025-03-03T08:00:00Z",
                                            "end_at":"2025-03-03T09:00:00Z"})"
            << "reserved|2025-03-03T11:30:00.000|2025-03-03T12:30:00.000|10.0";
        // A null start_at counts as not sent, so the stored 10:00 start is kept and combined with
        // the new end. The entry has no status either, and the appointment stays reserved.
        QTest::newRow("only a new end") << R"({"id":"r-1","start_at":null,"end_at":"2025-03-03T11:30:00"})"
                                        << "reserved|2025-03-03T10:00:00.000|2025-03-03T11:30:00.000|10.0";
        // A cancelled or missed appointment keeps its own times: one sent along is not checked, and
        // could end before it starts.
        QTest::newRow("cancel with a time")
            << R"({"id":"r-1","status":"cancelled","start_at":"2025-03-03T16:00"})"
            << "cancelled|" + kept + "|10.0";
        QTest::newRow("no-show with both times, the end first")
            << R"({"id":"r-1","status":"no_show","start_at":"2025-03-03T12:00","end_at":"2025-03-03T10:00"})"
            << "no_show|" + kept + "|10.0";
        // An entry with an unknown id or none is skipped without an error, so it cannot block the
        // rest of a batch.
        QTest::newRow("unknown booking") << R"({"id":"r-9","status":"cancelled"})"
                                         << "reserved|" + kept + "|10.0";
        QTest::newRow("no id") << R"({"status":"cancelled"})"
                               << "reserved|" + kept + "|10.0";
        // An id sent as a JSON number is matched as text: 17 finds the booking stored under "17".
        QTest::newRow("numeric id") << R"({"id":17,"status":"cancelled"})"
                                    << "cancelled|" + kept + "|10.0";
    }

    void remoteUpdatesChangeImportedAppointments() {
        QFETCH(QString, entry);
        QFETCH(QString, expected);
        PinnedClock clock(kNow);
        SalonFixture fx;
        const qint64 staff = fx.addStaff("مینا");
        const SalonService color = fx.addService("رنگ مو", 1500000);
        const qint64 dye = fx.addMaterial("رنگ", 10, 30000);
        fx.useMaterial(*color.id(), dye, 2);
        // Picks the remote id by searching the raw JSON for 17. A new data row with those digits
        // anywhere else, such as a time of 17:00, would import under the wrong id and its update
        // would find nothing.
        const QString remoteId = entry.contains("17") ? "17" : "r-1";
        BookingImport(fx.db()).importOnlineBooking(
            booking(remoteId, *color.id(), staff, "2025-03-03T10:00", "2025-03-03T11:00"));

        BookingImport(fx.db()).applyOnlineBookingRemoteUpdates(
            Json::array({Json::parse(entry.toStdString())}));
        // The join has no condition, which gives a single row as long as there is exactly one
        // appointment and one inventory item. A second of either would multiply the result.
        QCOMPARE(fx.column("SELECT a.status || '|' || a.start_at || '|' || a.end_at || '|' || i.stock "
                           "FROM appointments a, inventory_items i"),
                 QStringList{expected});
    }

    // Done is final for remote updates: neither a cancellation nor a new time is applied, and
    // neither is reported as an error. The new slot is free, so no clash explains the unchanged
    // start.
    void remoteUpdatesLeaveDoneAppointmentsAlone() {
        BookingSalon s;
        SalonFixture& fx = s.fx;
        const qint64 id = s.import("r-1", "2025-03-03T10:00", "2025-03-03T11:00");
        // Sets the status directly in the table, so the test does not depend on how an appointment
        // is normally completed.
        fx.sql().rawUpdate("UPDATE appointments SET status = 'done' WHERE id = ?", {id});

        BookingImport(fx.db()).applyOnlineBookingRemoteUpdates(Json::parse(
            R"([{"id":"r-1","status":"cancelled"},{"id":"r-1","start_at":"2025-03-03T15:00","end_at":"2025-03-03T16:00"}])"));
        QCOMPARE(fx.column("SELECT status || '|' || start_at FROM appointments"),
                 QStringList{"done|2025-03-03T10:00:00.000"});
    }

    // Each row is the second entry of a batch whose first entry is valid. The first row's time,
    // 12:30 to 13:30, overlaps the appointment seeded at 13:00.
    void refusedRemoteUpdateRollsBackTheBatch_data() {
        QTest::addColumn<QString>("secondEntry");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("new time overlaps the staff member's appointment")
            << R"({"id":"r-2","start_at":"2025-03-03T12:30","end_at":"2025-03-03T13:30"})"
            << "این پرسنل در این بازه نوبت دیگری دارد.";
        // The stored time is checked again although it does not change.
        QTest::newRow("same time, since blocked by time off")
            << R"({"id":"r-2","start_at":"2025-03-03T14:00","end_at":"2025-03-03T15:00"})"
            << "این پرسنل در بخشی از زمان انتخابشده مرخصی دارد.";
    }

    // A batch of updates is applied as a whole or not at all. One refused entry also undoes the
    // entries before it.
    void refusedRemoteUpdateRollsBackTheBatch() {
        QFETCH(QString, secondEntry);
        QFETCH(QString, refusal);
        BookingSalon s;
        SalonFixture& fx = s.fx;
        s.import("r-1", "2025-03-03T10:00", "2025-03-03T11:00");
        s.import("r-2", "2025-03-03T14:00", "2025-03-03T15:00");
        fx.addAppointmentRow(fx.addCustomer("مریم", "09350000000"), s.staff, at("2025-03-03T13:00"),
                             at("2025-03-03T14:00"));
        // Added after the imports because it covers part of r-2's 14:00 to 15:00 slot. Seeded
        // earlier, it would make the import itself fail instead of the update.
        StaffRoster(fx.db()).addStaffTimeOff(s.staff, at("2025-03-03T14:30"), at("2025-03-03T16:00"), "");

        const QString error = refusalOf([&] {
            BookingImport(fx.db()).applyOnlineBookingRemoteUpdates(
                Json::array({Json::parse(R"({"id":"r-1","status":"cancelled"})"),
                             Json::parse(secondEntry.toStdString())}));
        });
        QCOMPARE(error, refusal);
        // The subquery leaves out the directly seeded 13:00 appointment, which has no import row.
        // Finding r-1 still reserved is the proof of the rollback, since its cancellation alone
        // would have succeeded.
        QCOMPARE(fx.column("SELECT status || '|' || start_at FROM appointments WHERE id IN "
                           "(SELECT appointment_id FROM online_booking_imports) ORDER BY id"),
                 QStringList({"reserved|2025-03-03T10:00:00.000", "reserved|2025-03-03T14:00:00.000"}));
    }

    // The filter keeps an entry if applying it would alter the stored appointment, and returns the
    // kept entries unmodified and in their original order.
    void sharedAccountSendsOnlyChangingUpdates() {
        BookingSalon s;
        SalonFixture& fx = s.fx;
        s.import("open", "2025-03-03T10:00", "2025-03-03T11:00");
        const qint64 done = s.import("done", "2025-03-03T12:00", "2025-03-03T13:00");
        const qint64 cancelled = s.import("gone", "2025-03-03T14:00", "2025-03-03T15:00");
        fx.sql().rawUpdate("UPDATE appointments SET status = 'done' WHERE id = ?", {done});
        fx.sql().rawUpdate("UPDATE appointments SET status = 'cancelled' WHERE id = ?", {cancelled});

        // Each entry is judged against the database, not against the entries before it, so open
        // may be both completed and cancelled. The fourth entry is dropped because 06:30 UTC is
        // 10:00 local, which together with 11:00 equals the stored times. For gone, the repeated
        // cancellation is dropped even with a time attached, but a switch to no_show is kept. The
        // done and unknown bookings have nothing to change.
        const Json updates = Json::parse(R"([
            {"id":"open","status":"completed"},
            {"id":"open","status":"cancelled"},
            {"id":"open","status":"reserved"},
            {"id":"open","start_at":"2025-03-03T06:30:00Z","end_at":"2025-03-03T11:00:00"},
            {"id":"open","start_at":"2025-03-03T10:30:00"},
            {"id":"gone","status":"cancelled"},
            {"id":"gone","status":"cancelled","start_at":"2025-03-03T16:00:00"},
            {"id":"gone","status":"no_show"},
            {"id":"done","status":"cancelled"},
            {"id":"unknown","status":"completed"}
        ])");
        const Json kept = remoteUpdatesThatChange(fx.sql(), updates);
        QCOMPARE(
            QString::fromStdString(kept.dump()),
            QString(R"([{"id":"open","status":"completed"},{"id":"open","status":"cancelled"},)"
                    R"({"id":"open","start_at":"2025-03-03T10:30:00"},{"id":"gone","status":"no_show"}])"));
    }

    // Imports whose appointment is done, cancelled or missed are reported, and a reserved one is
    // left out. performed_at is the start of the appointment, not the time of import.
    void statusUpdatesReportFinishedImports() {
        PinnedClock clock(kNow);
        SalonFixture fx;
        const qint64 mina = fx.addStaff("مینا");
        const qint64 negar = fx.addStaff("نگار");
        const SalonService cut = fx.addService("کوتاهی مو", 500000);
        const SalonService color = fx.addService("رنگ مو", 1500000);
        const qint64 customer = fx.addCustomer();
        // Links an existing appointment to a remote id directly, which allows past appointments in
        // any status without going through an import.
        const auto imported = [&](const QString& remoteId, qint64 appointment) {
            fx.sql().insert("online_booking_imports", Row::of({{"remote_id", remoteId},
                                                               {"appointment_id", appointment},
                                                               {"imported_at", "2025-02-01T10:00:00.000"}}));
        };
        // This appointment has two services and the report names the first. The cancelled one
        // below has none and gets the generic word for a service instead.
        imported("r-done", fx.addAppointmentRow(customer, mina, at("2025-02-10T10:00"),
                                                at("2025-02-10T11:00"), "done", {cut, color}));
        imported("r-cancelled", fx.addAppointmentRow(customer, negar, at("2025-02-11T10:00"),
                                                     at("2025-02-11T11:00"), "cancelled"));
        imported("r-no-show", fx.addAppointmentRow(customer, mina, at("2025-02-12T10:00"),
                                                   at("2025-02-12T11:00"), "no_show", {color}));
        imported("r-reserved",
                 fx.addAppointmentRow(customer, mina, at("2025-03-12T10:00"), at("2025-03-12T11:00")));
        // The two services list at 500000 + 1500000 = 2000000, so a different total shows that the
        // reported amount is the appointment's total and not the sum of its prices. The cancelled
        // and missed entries report 0.
        fx.sql().rawUpdate("UPDATE appointments SET total_amount = 1800000 WHERE status = 'done'");

        QStringList entries;
        for (const Json& entry : BookingImport(fx.db()).onlineBookingStatusUpdates()) {
            entries << QString::fromStdString(entry.dump());
        }
        // remote_id is the first key of each dumped object, so sorting the texts orders them by
        // remote id.
        QCOMPARE(sorted(entries),
                 QStringList(
                     {R"({"remote_id":"r-cancelled","status":"cancelled","amount":0,"service_name":"خدمت",)"
                      R"("staff_name":"نگار","performed_at":"2025-02-11T10:00:00.000"})",
                      R"({"remote_id":"r-done","status":"done","amount":1800000,"service_name":"کوتاهی مو",)"
                      R"("staff_name":"مینا","performed_at":"2025-02-10T10:00:00.000"})",
                      R"({"remote_id":"r-no-show","status":"no_show","amount":0,"service_name":"رنگ مو",)"
                      R"("staff_name":"مینا","performed_at":"2025-02-12T10:00:00.000"})"}));
    }

    // Inactive staff and services stay out of the snapshot, and busy times and time off are
    // limited to what still matters after the pinned now.
    void snapshotCarriesWhatTheBookingPageNeeds() {
        PinnedClock clock(kNow);
        SalonFixture fx;
        const qint64 mina = fx.addStaff("مینا", "percent", 10);
        const qint64 negar = fx.addStaff("نگار");
        const qint64 gone = fx.addStaff("آزاده");
        StaffRoster(fx.db()).setStaffActive(gone, false);
        const SalonService nails = fx.addService("ناخن", 300000, 45);
        const SalonService cut = fx.addService("کوتاهی مو", 500000);
        SalonService old("اصلاح قدیمی", "مو", 100000, 30, false);
        Catalogue(fx.db()).addService(old);
        // Replaces the general 10% with a fixed 70000 for this one service. It must appear under
        // staff_services while the staff entry still shows 10.0.
        StaffRoster(fx.db()).setStaffServiceCommission({mina, *cut.id(), QString("fixed"), 70000.0});
        const qint64 customer = fx.addCustomer();
        // Seeds rows straight through the fixture, so overlapping times for the same staff member
        // are accepted, as in the first two calls.
        const auto appointment = [&](const char* start, const char* end, const char* status = "reserved") {
            return fx.addAppointmentRow(customer, negar, at(start), at(end), status);
        };
        appointment("2025-03-01T10:00", "2025-03-01T12:00");  // ended before now
        // Already started but ending at 13:00, after now, so it still occupies the staff member.
        // Being done does not take it out of the busy list, whereas cancelled and no_show do.
        const qint64 running = appointment("2025-03-01T11:00", "2025-03-01T13:00", "done");
        const qint64 late = appointment("2025-04-30T11:59", "2025-04-30T13:00");  // starts inside 60 days
        appointment("2025-04-30T12:00", "2025-04-30T13:00");                      // at now + 60 days
        appointment("2025-03-02T10:00", "2025-03-02T11:00", "cancelled");
        appointment("2025-03-02T12:00", "2025-03-02T13:00", "no_show");
        const qint64 away =
            StaffRoster(fx.db()).addStaffTimeOff(mina, at("2025-03-01T09:00"), at("2025-03-01T12:30"), "");
        // Ends exactly at now and is left out, while the one above runs until 12:30 and is
        // included. An end equal to now counts as past.
        StaffRoster(fx.db()).addStaffTimeOff(mina, at("2025-02-01T09:00"), at("2025-03-01T12:00"), "");
        // Just this one setting is saved, so the closing hour of 21 and the empty list of closed
        // weekdays in the expected hours are defaults.
        SalonSettings(fx.db()).saveSetting("opening_hour", "10");

        const Json snapshot = BookingImport(fx.db()).onlineBookingSnapshot();
        QStringList keys;
        for (const auto& [key, value] : snapshot.items()) {
            keys << QString::fromStdString(key);
        }
        // Compares the keys in the order they were added, and the dumps below rely on the same
        // order within each object.
        QCOMPARE(keys, QStringList({"services", "staff", "staff_services", "hours", "busy", "time_off",
                                    "loyalty", "loyalty_settings"}));
        // By code point ن (U+0646) comes before ک (U+06A9), the reverse of the Persian alphabet,
        // so the first title here is not the alphabetical one. The literal ids depend on the order
        // in which the services were added.
        QCOMPARE(
            QString::fromStdString(snapshot["services"].dump()),
            // Titles sort as the database compares texts.
            QString(
                R"([{"id":1,"title":"ناخن","category":"مو","price":300000,"duration_minutes":45,)"
                R"("description":"","active":1},{"id":2,"title":"کوتاهی مو","category":"مو","price":500000,)"
                R"("duration_minutes":60,"description":"","active":1}])"));
        QCOMPARE(
            QString::fromStdString(snapshot["staff"].dump()),
            QString(
                R"([{"id":1,"name":"مینا","phone":"","commission_type":"percent","commission_value":10.0,)"
                R"("work_type":"percent","monthly_rent":0,"fixed_salary":0,"active":1,"note":""},)"
                R"({"id":2,"name":"نگار","phone":"","commission_type":"percent","commission_value":0.0,)"
                R"("work_type":"percent","monthly_rent":0,"fixed_salary":0,"active":1,"note":""}])"));
        QCOMPARE(
            QString::fromStdString(snapshot["staff_services"].dump()),
            QString(
                R"([{"staff_id":1,"service_id":2,"commission_type":"fixed","commission_value":70000.0}])"));
        QCOMPARE(QString::fromStdString(snapshot["hours"].dump()),
                 QString(R"({"opening_hour":"10","closing_hour":"21","closed_weekdays":""})"));
        QStringList busy;
        for (const Json& entry : snapshot["busy"]) {
            // Pins the size of an entry, so a field added to the busy list, for example one about
            // the customer, fails here instead of reaching the booking page unnoticed.
            QCOMPARE(entry.size(), size_t(5));
            busy << QString::number(entry["id"].get<qint64>()) + "|" +
                        QString::fromStdString(entry["status"]);
        }
        QCOMPARE(sorted(busy), sorted({QString("%1|done").arg(running), QString("%1|reserved").arg(late)}));
        QCOMPARE(QString::fromStdString(snapshot["time_off"].dump()),
                 QString(R"([{"id":%1,"staff_id":1,"start_at":"2025-03-01T09:00:00.000",)"
                         R"("end_at":"2025-03-01T12:30:00.000"}])")
                     .arg(away));
        QCOMPARE(QString::fromStdString(snapshot["loyalty_settings"].dump()),
                 QString(R"({"spend":100000,"value":1000})"));
    }

    // Both rows use the same payments and differ in the spend needed per point. Phones are reduced
    // to their digits, so a leading +98 stays as 98 and is not turned into 0.
    void snapshotLoyaltyEntries_data() {
        QTest::addColumn<QString>("spend");
        QTest::addColumn<QString>("expected");
        QTest::newRow("points by phone digits")
            << "100000"
            << R"([{"phone":"09123456789","points":1},{"phone":"09350000000","points":0},)"
               R"({"phone":"989120001111","points":3}])";
        // With a spend below 1 there is no rate to divide by, and each customer gets 0 points but
        // is still listed.
        QTest::newRow("spend below 1")
            << "0"
            << R"([{"phone":"09123456789","points":0},{"phone":"09350000000","points":0},)"
               R"({"phone":"989120001111","points":0}])";
    }

    void snapshotLoyaltyEntries() {
        QFETCH(QString, spend);
        QFETCH(QString, expected);
        PinnedClock clock(kNow);
        SalonFixture fx;
        SalonSettings(fx.db()).saveSetting("loyalty_spend_per_point", spend);
        const qint64 renter = fx.addStaff("نگار", "rent");
        const qint64 spaced = fx.addCustomer("سارا", " 0912 345-6789 ");
        const qint64 spent = fx.addCustomer("مریم", "09350000000");
        const qint64 prefixed = fx.addCustomer("زهرا", "+98 (912) 000-1111");
        // This customer and the next have no digits in their phone, so they have no key to be
        // looked up by and are missing from the expected list.
        fx.addCustomer("بی شماره", "");
        fx.addCustomer("نشانه", " - () ");
        // Without the third argument the payment is stored with a null appointment. Such a payment
        // still earns points.
        const auto pay = [&](qint64 customer, qint64 amount, const QVariant& appointment = {}) {
            fx.sql().insert("payments", Row::of({{"customer_id", customer},
                                                 {"appointment_id", appointment},
                                                 {"amount", amount},
                                                 {"paid_at", "2025-02-01T10:00:00.000"}}));
        };
        // 250,000 earns 2 points; one spent, and a positive ledger row adds nothing.
        pay(spaced, 250000);
        PaymentLedger(fx.db()).addLoyaltyPoints(spaced, -1, "");
        PaymentLedger(fx.db()).addLoyaltyPoints(spaced, 5, "");
        // More spent than earned stays at 0.
        pay(spent, 100000);
        PaymentLedger(fx.db()).addLoyaltyPoints(spent, -4, "");
        // A payment to a chair renter earns nothing.
        pay(prefixed, 399999);
        pay(prefixed, 900000,
            fx.addAppointmentRow(prefixed, renter, at("2025-02-01T10:00"), at("2025-02-01T11:00"), "done"));

        QCOMPARE(QString::fromStdString(BookingImport(fx.db()).onlineBookingSnapshot()["loyalty"].dump()),
                 expected);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// here, after the class definition it refers to.
VYR_TEST_MAIN(TestBookingImport)
#include "tst_booking_import.moc"
