// The staff's reads: the performance pages, a member's account and its settlement, a member's time off.
#include "core/iso_time.h"
#include "core/staff_contract.h"
#include "data/analytics.h"
#include "data/app_database.h"
#include "data/sql/sql_database.h"
#include "data/staff_accounting.h"
#include "data/staff_records.h"
#include "store_case.h"

namespace {

// The note the benchmark's settlements carry, so they are taken out again.
constexpr char kBenchNote[] = "bench";

// A member's statement as of the moment: the member, the contracts with their complete months'
// charges (the same month arithmetic on the contract rows: no query gives Jalali months), the
// commission of each done appointment (commission staff) and the settlements.
qint64 staffAccountFloor(PlainSqlite& plain, qint64 staffId, bool commission, const QByteArray& at) {
    // Every part adds to one count of rows, which is the function's answer. A member without
    // contracts or settlements simply adds nothing for them.
    qint64 rows = plain.query("SELECT * FROM staff WHERE id=?", {staffId});
    const QDateTime moment = parseIsoDateTime(QString::fromUtf8(at));
    // The columns are read by position below, so the SELECT order matters: 0 is the kind, 1 the
    // monthly amount, 2 the start and 3 the end.
    for (const std::vector<QByteArray>& contract :
         plain.texts("SELECT kind, monthly_amount, start_at, end_at FROM staff_contracts WHERE staff_id=? "
                     "ORDER BY start_at, id",
                     {staffId})) {
        // A NULL end_at is passed on as an empty QVariant, not as empty text, so a contract
        // without an end stays distinct from one whose end is a string. What is added is the
        // number of charges, not their amounts.
        rows += contractCharges(
                    Row::of({{"kind", QString::fromUtf8(contract[0])},
                             {"monthly_amount", contract[1].toLongLong()},
                             {"start_at", QString::fromUtf8(contract[2])},
                             {"end_at", contract[3].isNull() ? QVariant() : QString::fromUtf8(contract[3])}}),
                    moment)
                    .size();
    }
    // The LEFT JOIN keeps a done appointment that has no service lines, with a commission of 0.
    // Grouping by appointment makes one with three lines count as one row, not three.
    if (commission) {
        rows += plain.query(
            "SELECT a.id, a.start_at, COALESCE(SUM(l.commission_amount), 0) FROM appointments a "
            "LEFT JOIN appointment_services l ON l.appointment_id=a.id "
            "WHERE a.staff_id=? AND a.status='done' AND a.start_at<=? GROUP BY a.id ORDER BY a.id",
            {staffId, at});
    }
    // The bound includes the moment itself, so a settlement paid exactly at it is counted.
    return rows + plain.query(
                      "SELECT * FROM staff_settlements WHERE staff_id=? AND paid_at<=? "
                      "ORDER BY paid_at DESC, id DESC",
                      {staffId, at});
}

qint64 rowsOf(const StaffStatement& statement) {
    return qint64(statement.entries.size() + statement.settlements.size());
}

}  // namespace

// Adds up the rows of three reads: one per member with visits, revenue and commission, one per
// member who paid rent in the period, and one per fixed contract. The first two share the bound
// values, from included and to excluded; the contracts are read whatever their dates.
qint64 staffPerformanceFloor(PlainSqlite& plain, const Period& period) {
    const std::vector<PlainSqlite::Value> values = periodValues(period);
    // The status and date conditions stand in the join, not in a WHERE, so a member with no done
    // visit in the period still gets a row with zeros. The service lines repeat their appointment,
    // hence COUNT(DISTINCT a.id): one visit with three lines counts once, while its three prices
    // are all summed.
    return plain.query(
               "SELECT s.id, s.name, s.work_type, s.commission_type, s.commission_value, s.monthly_rent, "
               "s.fixed_salary, COUNT(DISTINCT a.id), COALESCE(SUM(l.price), 0) AS revenue, "
               "CASE WHEN s.work_type='percent' THEN COALESCE(SUM(l.commission_amount), 0) ELSE 0 END "
               "FROM staff s LEFT JOIN appointments a ON a.staff_id=s.id AND a.status='done' "
               "AND a.start_at>=? AND a.start_at<? LEFT JOIN appointment_services l ON l.appointment_id=a.id "
               "GROUP BY s.id ORDER BY revenue DESC, s.id",
               values) +
           plain.query(
               "SELECT staff_id, SUM(amount) FROM staff_settlements WHERE kind='rent' AND paid_at>=? "
               "AND paid_at<? GROUP BY staff_id",
               values) +
           plain.query(
               "SELECT staff_id, monthly_amount, start_at, end_at FROM staff_contracts WHERE kind='fixed'");
}

// Builds the list of staff cases, each pairing a call on the store with plain SQL that reads
// comparable rows. The lambdas refer to the store and connections behind bench, so these must
// outlive the returned list; ids, periods and the moment are captured by value. Calling this also
// deletes leftover benchmark settlements from the database.
std::vector<StoreCase> staffCases(StoreBench& bench) {
    AppDatabase& store = bench.store;
    PlainSqlite& plain = bench.plain;
    PlainSqlite& writable = bench.writable;
    const Period month = jalaliMonthPeriod(bench.today);
    const Period year = jalaliYearPeriod(bench.today.addYears(-1));
    // A fixed moment rather than the wall clock. It is both the upper bound of the plain
    // statements and the paid_at of the plain settlement.
    const QByteArray now = storedText(QDateTime(bench.today, QTime(10, 0)));
    const qint64 staffId = bench.staffId;
    const qint64 busiest = bench.busiestStaffId;
    const qint64 salaried = bench.salariedStaffId;
    const auto activity = [&plain](qint64 member, const Period& period) {
        // The numbered placeholders let three values fill four places, as the member is needed
        // twice. A visit without a customer or without service lines still gives a row, and the
        // commission is 0 unless the member's work_type is 'percent'.
        return plain.query(
            "SELECT a.id, a.customer_id, a.start_at, c.name, COALESCE(group_concat(l.title_snapshot, '، '), "
            "'خدمت'), COALESCE(SUM(l.price), 0), CASE WHEN (SELECT work_type FROM staff WHERE "
            "id=?1)='percent' "
            "THEN COALESCE(SUM(l.commission_amount), 0) ELSE 0 END FROM appointments a "
            "LEFT JOIN customers c ON c.id=a.customer_id LEFT JOIN appointment_services l "
            "ON l.appointment_id=a.id WHERE a.staff_id=?1 AND a.status='done' AND a.start_at>=?2 "
            "AND a.start_at<?3 GROUP BY a.id ORDER BY a.start_at DESC, a.id DESC",
            {member, storedText(period.from), storedText(period.to)});
    };
    // The settlements of earlier runs that stopped half way are taken out first.
    const auto takeOutSettlements = [&writable] {
        // Matches on the note alone, whoever the member is, so both ways of settling below must
        // write kBenchNote or their rows would stay.
        writable.query("DELETE FROM staff_settlements WHERE note=?", {QByteArray(kBenchNote)});
    };
    takeOutSettlements();

    return {
        // The staff performance page: every member's figures and the chosen member's visits.
        {"staffPerformance (Jalali month)",
         [&store, month] {
             return qint64(ProfitAnalytics(store).staffPerformance(month.from, month.to).size());
         },
         [&plain, month] { return staffPerformanceFloor(plain, month); }, 100},
        {"staffActivityDetails (Jalali month)",
         [&store, staffId, month] {
             return qint64(StaffRoster(store).staffActivityDetails(staffId, month.from, month.to).size());
         },
         [activity, staffId, month] { return activity(staffId, month); }, 100},
        {"staffActivityDetails (busiest member, last Jalali year)",
         [&store, busiest, year] {
             return qint64(StaffRoster(store).staffActivityDetails(busiest, year.from, year.to).size());
         },
         [activity, busiest, year] { return activity(busiest, year); }},
        {"staffTimeOff (a member's whole history)",
         [&store, staffId] { return qint64(StaffRoster(store).staffTimeOff(staffId).size()); },
         [&plain, staffId] {
             return plain.query(
                 "SELECT * FROM staff_time_off WHERE staff_id=? ORDER BY start_at DESC, id DESC", {staffId});
         },
         100},
        // A member's account: the commission member with the most done work, and a salaried one.
        {"staffAccount (busiest commission member)",
         [&store, busiest] { return rowsOf(StaffAccounting(store).staffAccount(busiest)); },
         [&plain, busiest, now] { return staffAccountFloor(plain, busiest, true, now); }},
        {"staffAccount (fixed-salary member)",
         [&store, salaried] { return rowsOf(StaffAccounting(store).staffAccount(salaried)); },
         [&plain, salaried, now] { return staffAccountFloor(plain, salaried, false, now); }, 100},
        // Settling 1 toman of that commission member's balance: the statement read and the row
        // written in one transaction. The rows written are taken out once timed.
        {"settleStaff (busiest commission member)",
         [&store, busiest] {
             // This goes through the store's own call, and the note passed here is what lets
             // takeOutSettlements find the row again.
             StaffAccounting(store).settleStaff(busiest, 1, "cash", kBenchNote);
             return qint64(1);
         },
         [&writable, busiest, now, takeOutSettlements] {
             // IMMEDIATE takes SQLite's write lock before the read, so no other connection can
             // write between the statement and the insert.
             writable.query("BEGIN IMMEDIATE");
             // Read through the writable connection, so that it belongs to the open transaction.
             // The count is taken before the insert and leaves the new row out; a further run
             // before the clean-up would count it, since its paid_at equals the bound.
             const qint64 rows = staffAccountFloor(writable, busiest, true, now);
             writable.query(
                 "INSERT INTO staff_settlements(staff_id, kind, amount, method, note, paid_at) "
                 "VALUES (?, 'percent', 1, 'cash', ?, ?)",
                 {busiest, QByteArray(kBenchNote), now});
             writable.query("COMMIT");
             return rows;
         },
         0, takeOutSettlements},
    };
}
