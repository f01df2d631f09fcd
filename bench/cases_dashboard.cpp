// The advanced dashboard's reads (the business analysis reads the same figures): a period's figures
// beside the period before, its top services, staff, busy hours and weekdays and its customers' mix;
// opening also reads the open debts and the campaign's result, both over the whole history (so its
// goal is a whole-salon list's).
#include "data/dashboard.h"
#include "screens/analytics/dashboard_figures.h"
#include "store_case.h"

namespace {

// The done appointments of a period, each staff member's from the staff-time index.
const QByteArray kDone =
    "FROM staff s CROSS JOIN appointments a ON a.staff_id=s.id WHERE a.status='done' AND a.start_at>=? "
    "AND a.start_at<? ";

qint64 periodFiguresFloor(PlainSqlite& plain, const Period& period) {
    const std::vector<PlainSqlite::Value> values = periodValues(period);
    std::vector<PlainSqlite::Value> topValues = values;
    topValues.emplace_back(qint64(8));
    // The mix binds the period's start first, for the visits before it.
    std::vector<PlainSqlite::Value> mixValues{storedText(period.from)};
    mixValues.insert(mixValues.end(), values.begin(), values.end());
    const auto run = [&plain](const QByteArray& sql, const std::vector<PlainSqlite::Value>& bound) {
        return plain.query(sql.constData(), bound);
    };
    return dashboardFloor(plain, period) + dashboardFloor(plain, previousPeriod(period)) +
           run("SELECT AVG(a.total_amount) " + kDone, values) +
           run("SELECT l.title_snapshot, COUNT(*) AS visits, SUM(l.price) AS revenue FROM staff s "
               "CROSS JOIN appointments a ON a.staff_id=s.id JOIN appointment_services l ON "
               "l.appointment_id=a.id "
               "WHERE a.status='done' AND a.start_at>=? AND a.start_at<? AND s.work_type<>'rent' "
               "GROUP BY l.title_snapshot ORDER BY revenue DESC, visits DESC, l.title_snapshot LIMIT ?",
               topValues) +
           staffPerformanceFloor(plain, period) +
           run("SELECT substr(a.start_at, 12, 2) AS hour, COUNT(*) AS n " + kDone +
                   "GROUP BY hour ORDER BY n DESC, hour",
               values) +
           run("SELECT strftime('%w', a.start_at) AS day, COUNT(*) AS n " + kDone +
                   "GROUP BY day ORDER BY n DESC, day",
               values) +
           run("SELECT COUNT(*), SUM(EXISTS (SELECT 1 FROM appointments b WHERE b.customer_id=d.customer_id "
               "AND b.start_at<? AND b.status='done')) FROM (SELECT DISTINCT a.customer_id " +
                   kDone + ") d",
               mixValues);
}

}  // namespace

std::vector<StoreCase> dashboardCases(StoreBench& bench) {
    AppDatabase& store = bench.store;
    PlainSqlite& plain = bench.plain;
    const QByteArray now = storedText(QDateTime(bench.today, QTime(10, 0)));
    const Period last30 = dashboardPeriod(DashboardPeriodKey::last30, bench.today);
    const Period gregorianMonth = dashboardPeriod(DashboardPeriodKey::month, bench.today);

    return {
        {"advanced dashboard figures, opening (30 days)",
         [&store, last30] { return qint64(readDashboardFigures(store, last30).staff.size()); },
         [&plain, last30, now] {
             return periodFiguresFloor(plain, last30) + openDebtTotalFloor(plain) +
                    campaignReportFloor(plain, now);
         },
         400},
        {"advanced dashboard figures, chip (30 days)",
         [&store, last30] {
             return qint64(readDashboardFigures(store, last30, StandingFigures{}).staff.size());
         },
         [&plain, last30] { return periodFiguresFloor(plain, last30); }, 100},
        {"advanced dashboard figures, chip (this month)",
         [&store, gregorianMonth] {
             return qint64(readDashboardFigures(store, gregorianMonth, StandingFigures{}).staff.size());
         },
         [&plain, gregorianMonth] { return periodFiguresFloor(plain, gregorianMonth); }, 100},
    };
}
