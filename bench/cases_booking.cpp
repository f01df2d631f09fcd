// The online booking sync's reads: every run (every 30 s while online booking is on, and when a screen
// asks) sends the booking page a snapshot of the salon and the statuses of the bookings it imported.
#include "data/booking_import.h"
#include "store_case.h"

// Each case pairs a store call with plain SQL over the same data. The lambdas hold references to
// the bench's store and connection, so the bench must outlive the returned cases; the window is a
// local and is therefore copied into them.
std::vector<StoreCase> bookingCases(StoreBench& bench) {
    AppDatabase& store = bench.store;
    PlainSqlite& plain = bench.plain;
    const QDateTime now(bench.today, QTime(10, 0));
    // The sync's window of busy times and time off: the next 60 days.
    const std::vector<PlainSqlite::Value> window{storedText(now), storedText(now.addDays(60))};

    return {
        {"onlineBookingSnapshot",
         [&store] { return qint64(BookingImport(store).onlineBookingSnapshot().size()); },
         [&plain, window] {
             // The row counts of the separate reads are added up. Busy times and time off are
             // taken by overlap, end after the window's start and start before its end, so an
             // appointment from 9:30 to 10:30 today still counts at 10:00. In SQLite, CROSS JOIN
             // fixes the join order: staff is the outer loop and appointments are looked up for
             // each member. The ledger is summed per customer before it is joined, which keeps one
             // row per customer, with 0 for those without payments or used points.
             return plain.query("SELECT * FROM services WHERE active=1 ORDER BY title") +
                    plain.query("SELECT * FROM staff WHERE active=1 ORDER BY name") +
                    plain.query("SELECT * FROM staff_services") +
                    plain.query(
                        "SELECT key, value FROM app_settings WHERE key IN ('opening_hour','closing_hour',"
                        "'closed_weekdays','loyalty_spend_per_point','loyalty_point_value')") +
                    plain.query(
                        "SELECT a.id, a.staff_id, a.start_at, a.end_at, a.status FROM staff s "
                        "CROSS JOIN appointments a ON a.staff_id=s.id WHERE a.status NOT IN "
                        "('cancelled','no_show') "
                        "AND a.end_at>?1 AND a.start_at<?2 ORDER BY a.start_at, a.id",
                        window) +
                    plain.query(
                        "SELECT id, staff_id, start_at, end_at FROM staff_time_off WHERE end_at>?1 AND "
                        "start_at<?2 "
                        "ORDER BY start_at, id",
                        window) +
                    plain.query(
                        "SELECT c.phone, COALESCE(p.paid, 0), COALESCE(u.used, 0) FROM customers c "
                        "LEFT JOIN customer_paid p ON p.customer_id=c.id LEFT JOIN (SELECT customer_id, "
                        "SUM(points) AS used FROM loyalty_ledger WHERE points<0 GROUP BY customer_id) u "
                        "ON u.customer_id=c.id WHERE trim(c.phone)<>'' ORDER BY c.id");
         }},
        {"onlineBookingStatusUpdates",
         [&store] { return qint64(BookingImport(store).onlineBookingStatusUpdates().size()); },
         [&plain] {
             // Only bookings that reached a final status are read. The subquery takes the title of
             // the appointment's line with the lowest id; an appointment without lines still gives
             // a row, with a null title.
             return plain.query(
                 "SELECT i.remote_id, a.status, a.total_amount, s.name, a.start_at, (SELECT l.title_snapshot "
                 "FROM appointment_services l WHERE l.appointment_id=a.id ORDER BY l.id LIMIT 1) "
                 "FROM online_booking_imports i JOIN appointments a ON a.id=i.appointment_id "
                 "JOIN staff s ON s.id=a.staff_id WHERE a.status IN ('done','cancelled','no_show')");
         }},
    };
}
