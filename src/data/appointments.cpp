// Appointment records: booking, the period lists, the invoice row and the reminder rows.
#include <cmath>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/money_limit.h"
#include "core/rounding.h"
#include "data/app_database.h"
#include "data/appointments.h"
#include "data/booking_availability.h"
#include "data/existing_rows.h"
#include "data/shared_server.h"
#include "data/sql/sql_database.h"

using namespace Qt::StringLiterals;

namespace {

// Both the day-ahead reminder and the 7-day window of ensureAutomaticReminders() are built from
// this.
constexpr qint64 kDaySeconds = 24 * 60 * 60;

// A day before the start, or now when that has passed.
QDateTime reminderTime(const QDateTime& start, const QDateTime& now) {
    const QDateTime dayBefore = start.addSecs(-kDaySeconds);
    // The reminder never lies before now. With a start 30 hours away it falls 6 hours from now;
    // with a start 5 hours away the day before is already 19 hours past, so it is due at once.
    return dayBefore > now ? dayBefore : now;
}

}  // namespace

// Reads through the given executor, so addAppointment() can call it inside its own transaction.
// The LEFT JOIN keeps the staff row when the service has no override; override_staff is then null,
// which is how the code tells a missing override row from one with empty fields.
qint64 AppointmentBook::bookingCommission(SqlExecutor& executor, qint64 staffId, qint64 serviceId,
                                          qint64 price) {
    const Rows rows = executor.rawQuery(
        u"SELECT s.work_type, s.commission_type, s.commission_value, ss.staff_id AS override_staff, "
        "ss.commission_type AS override_type, ss.commission_value AS override_value "
        "FROM staff s LEFT JOIN staff_services ss ON ss.staff_id=s.id AND ss.service_id=? WHERE s.id=?"_s,
        {serviceId, staffId});
    // An unknown staff id earns nothing rather than raising; addAppointment() has already refused
    // such an id by the time it asks.
    if (rows.isEmpty()) {
        return 0;
    }
    const Row& row = rows.first();
    if (rowText(row, u"work_type", u"percent"_s) != u"percent"_s) {
        return 0;
    }
    // Type and value are taken one by one: an override may give only one of them.
    const bool overridden = !row.value(u"override_staff").isNull();
    // Suppose the staff member has type percent and value 10, and the override has a null type and
    // value 15. The type stays percent, the value becomes 15, and a price of 200000 gives 30000.
    // With no override row the same price gives 20000.
    const QString type = overridden && !row.value(u"override_type").isNull()
                             ? rowText(row, u"override_type")
                             : rowText(row, u"commission_type", u"percent"_s);
    const double value = overridden && !row.value(u"override_value").isNull()
                             ? rowReal(row, u"override_value")
                             : rowReal(row, u"commission_value");
    // A fixed commission ignores the price: the value itself is the amount.
    if (type == u"fixed"_s) {
        return roundHalfAwayFromZero(value);
    }
    if (type == u"percent"_s) {
        return roundHalfAwayFromZero(double(price) * value / 100.0);
    }
    // A type that is neither fixed nor percent gives no commission instead of an error, so a new
    // type needs its own branch above.
    return 0;
}

// Books in one of two ways. In shared-account mode the request goes out as a command and the id
// comes from its result; in local mode the checks and the inserts run in one transaction. There
// the checks all come before the first insert, so a refused booking has written no row.
qint64 AppointmentBook::addAppointment(qint64 customerId, qint64 staffId, const SalonService& service,
                                       const QDateTime& start, const QDateTime& end, const QString& note) {
    // Refused in both modes before anything is sent: an invalid time would read as past, and the
    // price is frozen on the appointment as the bill.
    checkValidTime(start);
    checkValidTime(end);
    checkMoneyAmount(service.price());
    if (mode() == AppMode::SharedAccount) {
        // The server checks the booking and books it; nothing is written here.
        const Json data = {{"customer_id", customerId},
                           {"staff_id", staffId},
                           {"service_id", service.id() ? Json(*service.id()) : Json()},
                           {"service_snapshot",
                            {{"title", toStd(service.title())},
                             {"price", service.price()},
                             {"duration_minutes", service.durationMinutes()}}},
                           {"start_at", toStd(isoLocalText(start))},
                           {"end_at", toStd(isoLocalText(end))},
                           {"note", toStd(note)},
                           {"working_hours", true}};
        // This return keeps the local path below from running as well, which would book the
        // appointment a second time in the local sense: checks, rows and reminder belong to the
        // server here.
        return commandResultId(store().sharedServer().sendCommand(u"appointment.create"_s, data));
    }
    // Everything inside goes through txn, including the conflict check and the commission lookup,
    // so the period found free and the row that takes it belong to the same transaction.
    return database()->transaction([&](SqlExecutor& txn) {
        // A start equal to the present moment is refused too. checkBooking() does not look at the
        // clock, so this is the one test for past times on the local path.
        if (!(start > Clock::now())) {
            throw AppError::state(
                u"برای زمان گذشته نمیتوان نوبت جدید ثبت کرد؛ سوابق همان روز را مشاهده کنید."_s);
        }
        requireExisting(txn, NamedRow::Customer, customerId);
        requireExisting(txn, NamedRow::StaffMember, staffId);
        // A service that carries no id is looked up as id 0 and so passes through the same
        // existence check as any other.
        const qint64 serviceId = service.id().value_or(0);
        requireExisting(txn, NamedRow::Service, serviceId);
        // There is no row of this appointment yet, hence nothing to exclude. Asking for working
        // hours adds the tests for an active staff member, an open weekday and the opening hours.
        BookingAvailability::checkBooking(
            txn, staffId, start, end,
            {.customerId = customerId, .excludeId = std::nullopt, .workingHours = true});
        // The price is copied into total_amount, and the status is one that the conflict check
        // counts as blocking, so from here on the period is taken for both the staff member and
        // the customer.
        const qint64 id = txn.insert(u"appointments"_s, Row::of({
                                                            {u"customer_id"_s, customerId},
                                                            {u"staff_id"_s, staffId},
                                                            {u"start_at"_s, isoLocalText(start)},
                                                            {u"end_at"_s, isoLocalText(end)},
                                                            {u"status"_s, u"reserved"_s},
                                                            {u"note"_s, note},
                                                            {u"total_amount"_s, service.price()},
                                                        }));
        // The line holds copies of the title, price and commission. The lists, the invoice and the
        // reminders read title_snapshot from here, so renaming the service later does not change
        // how this appointment reads.
        txn.insert(u"appointment_services"_s,
                   Row::of({
                       {u"appointment_id"_s, id},
                       {u"service_id"_s, serviceId},
                       {u"title_snapshot"_s, service.title()},
                       {u"price"_s, service.price()},
                       {u"commission_amount"_s, bookingCommission(txn, staffId, serviceId, service.price())},
                   }));
        // The clock is read again because the start may have arrived since the first test. Such a
        // booking still stands but gets no reminder row.
        const QDateTime now = Clock::now();
        if (start > now) {
            // This row also keeps ensureAutomaticReminders() away, which passes over appointments
            // that have a reminder row of whatever state.
            txn.insert(u"appointment_reminders"_s,
                       Row::of({
                           {u"appointment_id"_s, id},
                           {u"remind_at"_s, isoLocalText(reminderTime(start, now))},
                           {u"channel"_s, u"manual"_s},
                           {u"sent"_s, 0},
                       }));
        }
        return id;
    });
}

// The bounds are compared with start_at as text, so they must be in the format isoLocalText()
// stores. An appointment starting exactly at the end bound belongs to the next period, so two
// adjoining periods never both list it. In SQLite, CROSS JOIN fixes staff as the outer loop; a
// plain JOIN would let the planner reorder the tables.
Rows AppointmentBook::appointments(const QDateTime& from, const QDateTime& to) {
    // The staff loop lets each staff member's part come from the staff-time index; the titles are
    // grouped only for the appointments picked.
    return database()->rawQuery(
        u"WITH picked AS ("
        "SELECT a.*, s.work_type, s.name AS staff_name, c.name AS customer_name "
        "FROM staff s CROSS JOIN appointments a ON a.staff_id=s.id JOIN customers c ON c.id=a.customer_id "
        "WHERE a.start_at>=? AND a.start_at<?), "
        "titles AS (SELECT appointment_id, group_concat(title_snapshot, '، ') AS service_title "
        "FROM appointment_services WHERE appointment_id IN (SELECT id FROM picked) GROUP BY appointment_id) "
        "SELECT picked.*, COALESCE(titles.service_title, 'خدمت') AS service_title "
        "FROM picked LEFT JOIN titles ON titles.appointment_id=picked.id ORDER BY picked.start_at, picked.id"_s,
        {isoLocalText(from), isoLocalText(to)});
}

Rows AppointmentBook::appointmentsRange(const QDateTime& from, const QDateTime& to) {
    return appointments(from, to);
}

// Unlike appointments(), service_title here is the title of the first service line by id, not all
// titles joined. paid sums the payments of the appointment: 100000 and 50000 give 150000, and no
// payment gives 0 instead of null.
Row AppointmentBook::appointmentInvoice(qint64 appointmentId) {
    const Rows rows = database()->rawQuery(
        u"SELECT a.*, s.work_type, c.name AS customer_name, c.phone AS customer_phone, s.name AS staff_name, "
        "COALESCE((SELECT title_snapshot FROM appointment_services WHERE appointment_id=a.id ORDER BY id "
        "LIMIT 1), "
        "'خدمت') AS service_title, "
        "COALESCE((SELECT SUM(amount) FROM payments WHERE appointment_id=a.id), 0) AS paid "
        "FROM appointments a JOIN customers c ON c.id=a.customer_id JOIN staff s ON s.id=a.staff_id "
        "WHERE a.id=?"_s,
        {appointmentId});
    return rows.isEmpty() ? Row() : rows.first();
}

// The reminder writes run without a transaction. An appointment that has ever had a reminder row
// never gets an automatic one, so each write below keeps a row in place at every moment: a reminder
// switched off or marked done stays so, and overlapping writers cannot add a second one.

void AppointmentBook::addReminder(qint64 appointmentId, const QDateTime& remindAt) {
    const auto db = database();
    // No appointment is ever deleted, so the check stays true for the two writes below.
    requireExisting(*db, NamedRow::Appointment, appointmentId);
    // The new row goes in before the old ones come out. The other way round there would be a
    // moment without a row, in which ensureAutomaticReminders() could add its own.
    const qint64 id = db->insert(u"appointment_reminders"_s, Row::of({
                                                                 {u"appointment_id"_s, appointmentId},
                                                                 {u"remind_at"_s, isoLocalText(remindAt)},
                                                                 {u"channel"_s, u"manual"_s},
                                                                 {u"sent"_s, 0},
                                                             }));
    // Only unsent rows go, and the new one is spared by its id. With row 4 sent, row 7 unsent and
    // row 9 just added, 7 is deleted while 4 and 9 stay.
    db->rawDelete(u"DELETE FROM appointment_reminders WHERE appointment_id=? AND sent=0 AND id<>?"_s,
                  {appointmentId, id});
}

void AppointmentBook::removeAppointmentReminder(qint64 appointmentId) {
    // The insert must come before the update. If the update ran first and found no row, an
    // automatic reminder could slip in before the insert, whose guard would then do nothing and
    // leave that reminder open.
    const auto db = database();
    // A closed row marks "no reminder wanted" when the appointment has none yet.
    db->rawInsert(
        u"INSERT INTO appointment_reminders(appointment_id, remind_at, channel, sent) "
        "SELECT ?, ?, ?, 1 "
        "WHERE NOT EXISTS (SELECT 1 FROM appointment_reminders WHERE appointment_id=?)"_s,
        {appointmentId, isoLocalText(Clock::now()), ReminderChannel::switchedOff, appointmentId});
    // Closes whatever is still open, including a row added just before. Rows already sent keep
    // their channel, so they can still be told from switched-off ones.
    db->rawUpdate(u"UPDATE appointment_reminders SET sent=1, channel=? WHERE appointment_id=? AND sent=0"_s,
                  {ReminderChannel::switchedOff, appointmentId});
}

std::optional<Row> AppointmentBook::appointmentReminder(qint64 appointmentId) {
    // Two unsent rows can exist for a moment while addReminder() replaces one; the highest id is
    // the replacement.
    const Rows rows = database()->rawQuery(
        u"SELECT * FROM appointment_reminders WHERE appointment_id=? AND sent=0 ORDER BY id DESC LIMIT 1"_s,
        {appointmentId});
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return rows.first();
}

namespace {

// Unsent reminders of reserved appointments, with the filter given on the reminder r.
QString pendingRemindersSql(const QString& filter) {
    // The filter is pasted in as SQL text, so values belong in bound parameters, as
    // pendingReminder() does. With MIN(id) as the only aggregate, SQLite takes the bare
    // title_snapshot from the row that holds the minimum, which makes it the title of the first
    // line. A reminder whose customer row is missing is kept, with null name and phone.
    return u"WITH pending AS ("
           "SELECT r.*, c.name AS customer_name, c.phone AS phone, a.start_at AS start_at "
           "FROM appointment_reminders r JOIN appointments a ON a.id=r.appointment_id "
           "LEFT JOIN customers c ON c.id=a.customer_id WHERE r.sent=0 AND a.status='reserved' AND %1), "
           "titles AS (SELECT appointment_id, MIN(id) AS first_line, title_snapshot FROM "
           "appointment_services "
           "WHERE appointment_id IN (SELECT appointment_id FROM pending) GROUP BY appointment_id) "
           "SELECT pending.*, COALESCE(titles.title_snapshot, 'خدمت') AS service_title "
           "FROM pending LEFT JOIN titles ON titles.appointment_id=pending.appointment_id "
           "ORDER BY pending.remind_at, pending.id"_s.arg(filter);
}

}  // namespace

Rows AppointmentBook::pendingReminders() {
    // The filter 1 is a condition that is true for each row, so nothing more is left out.
    return database()->rawQuery(pendingRemindersSql(u"1"_s));
}

std::optional<Row> AppointmentBook::pendingReminder(qint64 reminderId) {
    // The id is added to the same conditions, so a reminder since sent, or one whose appointment
    // has been cancelled, comes back as nothing.
    const Rows rows = database()->rawQuery(pendingRemindersSql(u"r.id=?"_s), {reminderId});
    return rows.isEmpty() ? std::nullopt : std::optional(rows.first());
}

void AppointmentBook::ensureAutomaticReminders() {
    if (mode() != AppMode::Local) {
        return;  // shared-account mode raises no reminders
    }
    const auto db = database();
    // Read once, so the window and the reminder times are measured from the same instant.
    const QDateTime now = Clock::now();
    // Both bounds are strict. NOT EXISTS looks at rows of every state, so a reminder that was sent
    // or switched off counts as well and is not raised again.
    const Rows due = db->rawQuery(
        u"SELECT a.id, a.start_at FROM staff s CROSS JOIN appointments a ON a.staff_id=s.id "
        "WHERE a.status='reserved' AND a.start_at>? AND a.start_at<? "
        "AND NOT EXISTS (SELECT 1 FROM appointment_reminders r WHERE r.appointment_id=a.id)"_s,
        {isoLocalText(now), isoLocalText(now.addSecs(7 * kDaySeconds))});
    for (const Row& row : due) {
        const qint64 id = rowInt(row, u"id");
        // The stored text is parsed back to a time to go one day back: a start 3 days away is
        // reminded in 2 days, a start 10 hours away at once.
        const QDateTime start = parseIsoDateTime(rowText(row, u"start_at"));
        // One guarded statement: a run that overlaps this one finds the row and adds nothing.
        db->rawInsert(
            u"INSERT INTO appointment_reminders(appointment_id, remind_at, channel, sent) "
            "SELECT ?, ?, 'auto', 0 "
            "WHERE NOT EXISTS (SELECT 1 FROM appointment_reminders WHERE appointment_id=?)"_s,
            {id, isoLocalText(reminderTime(start, now)), id});
    }
}

// Closes this one row and leaves its channel as it was. The row has to stay in the table, since
// its presence is what stops a new automatic reminder.
void AppointmentBook::markReminderSent(qint64 reminderId) {
    database()->rawUpdate(u"UPDATE appointment_reminders SET sent=1 WHERE id=?"_s, {reminderId});
}
