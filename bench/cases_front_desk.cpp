// The front desk's reads: free times, the day's list, the calendar's week and month, the reminders.
#include "data/appointments.h"
#include "data/booking_availability.h"
#include "store_case.h"

namespace {

// The appointments of a period with their staff, customer and service titles in line order.
qint64 appointmentsFloor(PlainSqlite& plain, const Period& period) {
    // In SQLite CROSS JOIN fixes the loop order, staff outside and appointments inside, so the
    // rows come staff member by staff member and the ORDER BY is needed to put them in time order.
    // An appointment that starts exactly at the period's end is left out.
    return plain.query(
        "SELECT a.*, s.work_type, s.name, c.name, COALESCE((SELECT group_concat(l.title_snapshot, '، ') "
        "FROM appointment_services l WHERE l.appointment_id=a.id), 'خدمت') "
        "FROM staff s CROSS JOIN appointments a ON a.staff_id=s.id JOIN customers c ON c.id=a.customer_id "
        "WHERE a.start_at>=? AND a.start_at<? ORDER BY a.start_at, a.id",
        periodValues(period));
}

}  // namespace

std::vector<StoreCase> frontDeskCases(StoreBench& bench) {
    AppDatabase& store = bench.store;
    PlainSqlite& plain = bench.plain;
    // One day, three days ahead, serves both the free times and the day's list.
    const Period day = dayPeriod(bench.today.addDays(3));
    // The floor compares stored text, so the day's bounds are turned into it once here; the
    // store's calls take the Period's own times.
    const QByteArray dayFrom = storedText(day.from);
    const QByteArray dayTo = storedText(day.to);
    // The calendar's week runs from Sunday; its month is the Gregorian one.
    const QDate sunday = bench.today.addDays(-(bench.today.dayOfWeek() % 7));
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so the remainder by 7 is the number of
    // days since Sunday: a Wednesday (3) goes back three days and a Sunday (7 % 7 = 0) stays. The
    // end is the next Sunday's start, itself left out.
    const Period week{sunday.startOfDay(), sunday.addDays(7).startOfDay()};
    const Period month = gregorianMonthPeriod(bench.today);
    const qint64 staffId = bench.staffId;
    const qint64 customerId = bench.customerId;

    const auto slotFloor = [&plain, staffId, customerId, dayFrom, dayTo](bool withCustomer) {
        qint64 rows = plain.query(
            "SELECT key, value FROM app_settings WHERE key IN "
            "('opening_hour','closing_hour','closed_weekdays')");
        if (withCustomer) {
            // The second half skips this staff member with staff_id<>?, or the customer's bookings
            // with them would come twice under UNION ALL. The unary + keeps SQLite from using an
            // index for the start_at test.
            rows += plain.query(
                "SELECT staff_id, start_at, end_at FROM appointments "
                "WHERE staff_id=? AND status NOT IN ('cancelled','no_show') AND +start_at<? AND end_at>? "
                "UNION ALL SELECT staff_id, start_at, end_at FROM appointments "
                "WHERE customer_id=? AND staff_id<>? AND status NOT IN ('cancelled','no_show') AND "
                "+start_at<? AND end_at>?",
                {staffId, dayTo, dayFrom, customerId, staffId, dayTo, dayFrom});
        } else {
            // Finds overlaps, not just starts: a booking from 23:30 to 00:30 belongs to both days.
            // The day's end is bound before its start; swapped, the test would find only bookings
            // that cover the whole day.
            rows += plain.query(
                "SELECT staff_id, start_at, end_at FROM appointments "
                "WHERE staff_id=? AND status NOT IN ('cancelled','no_show') AND +start_at<? AND end_at>?",
                {staffId, dayTo, dayFrom});
        }
        // The same overlap test finds a leave of several days on its middle days too, when it
        // neither starts nor ends on this day.
        return rows + plain.query(
                          "SELECT * FROM staff_time_off WHERE staff_id=? AND start_at<? AND end_at>? "
                          "ORDER BY start_at, id",
                          {staffId, dayTo, dayFrom});
    };
    // A fixed ten o'clock makes the floor read the same span at whatever hour the bench runs.
    const QByteArray now = storedText(QDateTime(bench.today, QTime(10, 0)));
    const QByteArray weekAhead = storedText(QDateTime(bench.today.addDays(7), QTime(10, 0)));

    return {
        {"bookingSlots (staff, day)",
         [&store, day, staffId] {
             return qint64(BookingAvailability(store).bookingSlots(day.from, 60, staffId).size());
         },
         [slotFloor] { return slotFloor(false); }, 100},
        {"bookingSlots (staff, day, customer)",
         [&store, day, staffId, customerId] {
             return qint64(BookingAvailability(store).bookingSlots(day.from, 60, staffId, customerId).size());
         },
         [slotFloor] { return slotFloor(true); }, 100},
        {"appointments of the day",
         [&store, day] { return qint64(AppointmentBook(store).appointments(day.from, day.to).size()); },
         [&plain, day] { return appointmentsFloor(plain, day); }, 100},
        {"appointmentsRange (the calendar's week)",
         [&store, week] {
             // The week and the month go through appointmentsRange and the day through
             // appointments, but all three are set against appointmentsFloor.
             return qint64(AppointmentBook(store).appointmentsRange(week.from, week.to).size());
         },
         [&plain, week] { return appointmentsFloor(plain, week); }, 100},
        {"appointmentsRange (the calendar's month)",
         [&store, month] {
             return qint64(AppointmentBook(store).appointmentsRange(month.from, month.to).size());
         },
         [&plain, month] { return appointmentsFloor(plain, month); }},
        // The home screen plans the reminders as it opens: the coming week's missing ones first, then
        // every pending one (as the reminders screen lists them).
        {"ensureAutomaticReminders",
         [&store] {
             AppointmentBook(store).ensureAutomaticReminders();
             return qint64(1);
         },
         [&plain, now, weekAhead] {
             // Any reminder row, sent or not, takes an appointment out. Both bounds are strict, so
             // one that starts exactly at ten today or a week later isn't read.
             return plain.query(
                 "SELECT a.id, a.start_at FROM staff s CROSS JOIN appointments a ON a.staff_id=s.id "
                 "WHERE a.status='reserved' AND a.start_at>? AND a.start_at<? "
                 "AND NOT EXISTS (SELECT 1 FROM appointment_reminders r WHERE r.appointment_id=a.id)",
                 {now, weekAhead});
         },
         100},
        {"pendingReminders", [&store] { return qint64(AppointmentBook(store).pendingReminders().size()); },
         [&plain] {
             // The join on appointments is what drops the unsent reminders of visits no longer
             // reserved, such as cancelled ones. The LEFT JOIN keeps a reminder whose customer has
             // no row, with a NULL name and phone.
             return plain.query(
                 "SELECT r.*, c.name, c.phone, a.start_at, COALESCE((SELECT l.title_snapshot "
                 "FROM appointment_services l WHERE l.appointment_id=r.appointment_id ORDER BY l.id LIMIT "
                 "1), "
                 "'خدمت') FROM appointment_reminders r JOIN appointments a ON a.id=r.appointment_id "
                 "LEFT JOIN customers c ON c.id=a.customer_id WHERE r.sent=0 AND a.status='reserved' "
                 "ORDER BY r.remind_at, r.id");
         }},
    };
}
