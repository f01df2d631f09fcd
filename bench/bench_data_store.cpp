// Times the data store's operations on the generated salon, each beside its floor: the same
// statements run straight on SQLite, on the same file. Goals: within 2x the floor and under 100 ms
// (a whole-salon list that a screen opens on: under 400 ms).
// Then the operations of one day on the five-year salon beside the same on a salon with a month of
// history: the goal is the same cost (within 1.5x, timing noise allowed for).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/calendar_periods.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/memory_reuse.h"
#include "data/analytics.h"
#include "data/app_database.h"
#include "data/appointments.h"
#include "data/booking_availability.h"
#include "data/customers.h"
#include "data/dashboard.h"
#include "data/payments.h"
#include "data/return_campaign.h"
#include "data/sql/database_factory.h"
#include "data/sql/sqlite_database_factory.h"
#include "data/staff_records.h"
#include "median.h"
#include "plain_sqlite.h"
#include "salon_generator.h"
#include "screens/analytics/dashboard_figures.h"
#include "support/recording_database_factory.h"

namespace {

constexpr qint64 kStaffId = 7;
constexpr qint64 kCustomerId = 4242;
constexpr double kTargetMs = 100.0;
constexpr double kTargetRatio = 2.0;
constexpr double kHistoryRatio = 1.5;

// Medians in milliseconds of two works run in turns, so both meet the same load on a shared
// machine, and the median of each turn's ratio of the first to the second. After warm-up turns
// (three, or two fifths of a second); at least 5 turns, more while under two seconds.
struct Turns {
    double first = 0;
    double second = 0;
    double ratio = 0;
};

Turns inTurns(const std::function<qint64()>& first, qint64* firstRows, const std::function<qint64()>& second,
              qint64* secondRows) {
    QElapsedTimer warming;
    warming.start();
    for (int i = 0; i < 3 || warming.elapsed() < 400; ++i) {
        *firstRows = first();
        *secondRows = second();
    }
    const auto timed = [](const std::function<qint64()>& work) {
        QElapsedTimer timer;
        timer.start();
        work();
        return double(timer.nsecsElapsed()) / 1e6;
    };
    std::vector<double> firstTimes;
    std::vector<double> secondTimes;
    std::vector<double> ratios;
    QElapsedTimer total;
    total.start();
    while (firstTimes.size() < 5 || (firstTimes.size() < 25 && total.elapsed() < 2000)) {
        firstTimes.push_back(timed(first));
        secondTimes.push_back(timed(second));
        ratios.push_back(secondTimes.back() > 0 ? firstTimes.back() / secondTimes.back() : 0);
    }
    return {median(firstTimes), median(secondTimes), median(ratios)};
}

QByteArray text(const QDateTime& moment) {
    return isoLocalText(moment).toUtf8();
}

QByteArray likePattern(const char* part) {
    return QByteArray("%") + part + "%";
}

struct Case {
    const char* name;
    std::function<qint64()> ours;
    std::function<qint64()> floor;
    double targetMs = kTargetMs;
};

// The money of a period on a local file (CashFigures' kept money): the whole hours from
// money_by_hour, the two edge hours from the views; rows (hour, income, expense, entries).
struct KeptMoney {
    QByteArray sql;
    std::vector<PlainSqlite::Value> values;
};

KeptMoney keptMoney(const Period& period) {
    const QByteArray from = text(period.from);
    const QByteArray to = text(period.to);
    const QByteArray fromHour = from.left(13);
    const QByteArray toHour = to.left(13);
    QByteArray nextHour = fromHour;
    ++nextHour.back();
    const QByteArray firstEnd = std::min(to, nextHour);
    const QByteArray lastStart = std::max(toHour, nextHour);
    const QByteArray edge =
        "SELECT substr(paid_at, 1, 13), amount, 0, 1 FROM salon_payments WHERE paid_at>=? AND paid_at<? "
        "UNION ALL SELECT substr(expense_at, 1, 13), 0, amount, 1 FROM salon_expenses "
        "WHERE expense_at>=? AND expense_at<?";
    return {"SELECT hour, income, expense, entries FROM money_by_hour WHERE hour>? AND hour<? UNION ALL " +
                edge + " UNION ALL " + edge,
            {fromHour, toHour, from, firstEnd, from, firstEnd, lastStart, to, lastStart, to}};
}

// The trend's statement on a local file (CashFigures::financialTrend).
qint64 trendFloor(PlainSqlite& plain, const Period& period) {
    const KeptMoney money = keptMoney(period);
    const QByteArray sql = "SELECT substr(hour, 1, 7) AS bucket, SUM(income), SUM(expense) FROM (" +
                           money.sql + ") GROUP BY bucket HAVING SUM(entries)>0 ORDER BY bucket";
    return plain.query(sql.constData(), money.values);
}

// The dashboard's statement on a local file (CashFigures::dashboard).
qint64 dashboardFloor(PlainSqlite& plain, const Period& period) {
    KeptMoney money = keptMoney(period);
    const QByteArray sql =
        "WITH money AS (" + money.sql +
        ") SELECT (SELECT COALESCE(SUM(income), 0) FROM money), (SELECT COALESCE(SUM(expense), 0) FROM "
        "money), "
        "(SELECT COUNT(*) FROM staff s CROSS JOIN appointments a ON a.staff_id=s.id "
        "WHERE a.start_at>=? AND a.start_at<?), "
        "(SELECT COUNT(*) FROM staff s CROSS JOIN appointments a ON a.staff_id=s.id "
        "WHERE a.status='done' AND a.start_at>=? AND a.start_at<?), "
        "(SELECT COUNT(*) FROM staff s CROSS JOIN appointments a ON a.staff_id=s.id "
        "WHERE a.status IN ('cancelled','no_show') AND a.start_at>=? AND a.start_at<?)";
    for (int i = 0; i < 3; ++i) {
        money.values.emplace_back(text(period.from));
        money.values.emplace_back(text(period.to));
    }
    return plain.query(sql.constData(), money.values);
}

// The statements of CashFigures::recentPayments: the n-th newest payment's time, then the latest
// rows of the money view since then, n growing until ten rows come.
qint64 recentPaymentsFloor(PlainSqlite& plain) {
    for (qint64 reach = 10;; reach *= 4) {
        QByteArray since;
        plain.query("SELECT paid_at FROM payments ORDER BY paid_at DESC LIMIT 1 OFFSET ?", {reach - 1},
                    &since);
        const QByteArray latest =
            QByteArray("WITH paid AS (SELECT * FROM salon_payments ") +
            (since.isNull() ? "" : "WHERE paid_at>=? ") +
            "ORDER BY paid_at DESC, id DESC LIMIT ?), "
            "titles AS (SELECT appointment_id, group_concat(title_snapshot, '، ') AS titles FROM ("
            "SELECT appointment_id, title_snapshot FROM appointment_services "
            "WHERE appointment_id IN (SELECT appointment_id FROM paid) ORDER BY appointment_id, id) "
            "GROUP BY appointment_id) "
            "SELECT p.*, c.name, st.name, CASE WHEN p.source_type='package' THEN COALESCE('پکیج ' || "
            "pk.title, 'پکیج') WHEN p.source_type='staff_rent' THEN 'دریافت اجاره صندلی' "
            "ELSE COALESCE(t.titles, 'پرداخت') END FROM paid p LEFT JOIN customers c ON "
            "c.id=p.customer_id LEFT JOIN appointments a ON a.id=p.appointment_id LEFT JOIN staff st ON "
            "st.id=CASE WHEN p.source_type='staff_rent' THEN p.source_id ELSE a.staff_id END "
            "LEFT JOIN customer_packages cp ON p.source_type='package' AND cp.id=p.source_id "
            "LEFT JOIN commercial_packages pk ON pk.id=cp.package_id "
            "LEFT JOIN titles t ON t.appointment_id=p.appointment_id ORDER BY p.paid_at DESC, p.id DESC";
        std::vector<PlainSqlite::Value> values;
        if (!since.isNull()) {
            values.emplace_back(since);
        }
        values.emplace_back(qint64(10));
        const qint64 rows = plain.query(latest.constData(), values);
        if (rows >= 10 || since.isNull()) {
            return rows;
        }
    }
}

// The path, once the store has opened the file (so its open steps have run).
const QString& opened(AppDatabase& store, const QString& path) {
    store.database();
    return path;
}

// The floor of a screen's reads: the statements work sends to a store on path, recorded once and
// replayed straight on SQLite.
std::function<qint64()> replayedFloor(PlainSqlite& plain, const QString& folder, const QString& path,
                                      const std::function<void(AppDatabase&)>& work) {
    auto recorder =
        std::make_shared<RecordingDatabaseFactory>(std::make_shared<SqliteDatabaseFactory>(folder));
    DatabaseFactory::setDefaultFactory(recorder);
    {
        AppDatabase recorded(path);
        recorded.database();
        recorder->clear();
        work(recorded);
    }
    DatabaseFactory::setDefaultFactory(std::make_shared<SqliteDatabaseFactory>(folder));
    using Statement = std::pair<QByteArray, std::vector<PlainSqlite::Value>>;
    std::vector<Statement> statements;
    for (const RecordingDatabaseFactory::Call& call : recorder->calls()) {
        if (call.method != QStringLiteral("query")) {
            continue;
        }
        Statement statement{QByteArray::fromStdString(call.arguments["sql"].get<std::string>()), {}};
        if (call.arguments.contains("arguments") && call.arguments["arguments"].is_array()) {
            for (const Json& value : call.arguments["arguments"]) {
                if (value.is_number_integer()) {
                    statement.second.emplace_back(qint64(value.get<long long>()));
                } else {
                    statement.second.emplace_back(QByteArray::fromStdString(value.get<std::string>()));
                }
            }
        }
        statements.push_back(std::move(statement));
    }
    return [&plain, statements] {
        qint64 rows = 0;
        for (const auto& [sql, values] : statements) {
            rows += plain.query(sql.constData(), values);
        }
        return rows;
    };
}

// One generated salon opened both ways: through the store and straight.
struct BenchSalon {
    explicit BenchSalon(const QString& path) : store(path), plain(opened(store, path)) {}
    AppDatabase store;
    PlainSqlite plain;
};

}  // namespace

int main(int argc, char** argv) {
    keepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    qputenv("TZ", "Asia/Tehran");
    const QString folder = QStringLiteral(VYR_BENCH_DATA_DIR);
    const QString path = QDir(folder).filePath(QStringLiteral("salon_bench.db"));
    const QString monthPath = QDir(folder).filePath(QStringLiteral("salon_bench_month.db"));
    bench::ensureSalon(path, bench::kFiveYears);
    bench::ensureSalon(monthPath, bench::kOneMonth);

    PinnedClock clock(QDateTime(bench::today(), QTime(10, 0)));
    DatabaseFactory::setDefaultFactory(std::make_shared<SqliteDatabaseFactory>(folder));
    QElapsedTimer opening;
    opening.start();
    BenchSalon salon(path);
    std::printf("first open: %.1f ms\n", double(opening.nsecsElapsed()) / 1e6);
    BenchSalon monthSalon(monthPath);
    AppDatabase& store = salon.store;
    PlainSqlite& plain = salon.plain;
    BookingAvailability availability(store);
    const QDate slotDay = bench::today().addDays(3);
    const Period day = dayPeriod(slotDay);
    const Period today = dayPeriod(bench::today());
    const Period month = jalaliMonthPeriod(bench::today());
    const Period year = jalaliYearPeriod(bench::today().addYears(-1));  // a whole year of records
    const Period last30 = dashboardPeriod(DashboardPeriodKey::last30, bench::today());
    const Period gregorianMonth = dashboardPeriod(DashboardPeriodKey::month, bench::today());
    const QByteArray dayFrom = text(day.from);
    const QByteArray dayTo = text(day.to);

    const auto slotFloor = [&](bool withCustomer) {
        qint64 rows = plain.query(
            "SELECT key, value FROM app_settings WHERE key IN "
            "('opening_hour','closing_hour','closed_weekdays')");
        if (withCustomer) {
            rows += plain.query(
                "SELECT staff_id, start_at, end_at FROM appointments "
                "WHERE staff_id=? AND status NOT IN ('cancelled','no_show') AND +start_at<? AND end_at>? "
                "UNION ALL SELECT staff_id, start_at, end_at FROM appointments "
                "WHERE customer_id=? AND staff_id<>? AND status NOT IN ('cancelled','no_show') AND "
                "+start_at<? AND end_at>?",
                {kStaffId, dayTo, dayFrom, kCustomerId, kStaffId, dayTo, dayFrom});
        } else {
            rows += plain.query(
                "SELECT staff_id, start_at, end_at FROM appointments "
                "WHERE staff_id=? AND status NOT IN ('cancelled','no_show') AND +start_at<? AND end_at>?",
                {kStaffId, dayTo, dayFrom});
        }
        return rows + plain.query(
                          "SELECT * FROM staff_time_off WHERE staff_id=? AND start_at<? AND end_at>? "
                          "ORDER BY start_at, id",
                          {kStaffId, dayTo, dayFrom});
    };
    const auto customerFloor = [&](const char* part) {
        if (*part == 0) {
            return plain.query("SELECT id, name, phone, note, created_at FROM customers ORDER BY name, id");
        }
        return plain.query(
            "SELECT id, name, phone, note, created_at FROM customers "
            "WHERE name LIKE ? ESCAPE '\\' OR phone LIKE ? ESCAPE '\\' ORDER BY name, id",
            {likePattern(part), likePattern(part)});
    };
    const auto inPeriod = [](const Period& period, int times) {
        std::vector<PlainSqlite::Value> values;
        for (int i = 0; i < times; ++i) {
            values.emplace_back(text(period.from));
            values.emplace_back(text(period.to));
        }
        return values;
    };

    const char* const namePart = "رضایی";
    const char* const phonePart = "5678";
    std::vector<Case> cases{
        {"bookingSlots (staff, day)",
         [&] { return qint64(availability.bookingSlots(day.from, 60, kStaffId).size()); },
         [&] { return slotFloor(false); }},
        {"bookingSlots (staff, day, customer)",
         [&] { return qint64(availability.bookingSlots(day.from, 60, kStaffId, kCustomerId).size()); },
         [&] { return slotFloor(true); }},
        {"appointments of the day",
         [&] { return qint64(AppointmentBook(store).appointments(day.from, day.to).size()); },
         [&] {
             return plain.query(
                 "WITH picked AS (SELECT a.*, s.work_type, s.name AS staff_name, c.name AS customer_name "
                 "FROM staff s CROSS JOIN appointments a ON a.staff_id=s.id JOIN customers c ON "
                 "c.id=a.customer_id "
                 "WHERE a.start_at>=? AND a.start_at<?), "
                 "titles AS (SELECT appointment_id, group_concat(title_snapshot, '، ') AS service_title "
                 "FROM appointment_services WHERE appointment_id IN (SELECT id FROM picked) GROUP BY "
                 "appointment_id) "
                 "SELECT picked.*, COALESCE(titles.service_title, 'خدمت') AS service_title FROM picked "
                 "LEFT JOIN titles ON titles.appointment_id=picked.id ORDER BY picked.start_at, picked.id",
                 {dayFrom, dayTo});
         }},
        {"customers by name part",
         [&] { return qint64(CustomerStore(store).customers(QString::fromUtf8(namePart)).size()); },
         [&] { return customerFloor(namePart); }},
        {"customers by phone part",
         [&] { return qint64(CustomerStore(store).customers(QString::fromUtf8(phonePart)).size()); },
         [&] { return customerFloor(phonePart); }},
        {"customers (all)", [&] { return qint64(CustomerStore(store).customers().size()); },
         [&] { return customerFloor(""); }},
        {"recentPayments", [&] { return qint64(CashFigures(store).recentPayments().size()); },
         [&] { return recentPaymentsFloor(plain); }},
        {"dashboard (today)",
         [&] { return qint64(CashFigures(store).dashboard(today.from, today.to).size()); },
         [&] { return dashboardFloor(plain, today); }},
        {"realProfitReport (Jalali month)",
         [&] { return qint64(ProfitAnalytics(store).realProfitReport(month.from, month.to).size()); },
         [&] {
             qint64 rows = plain.query(
                 "SELECT (SELECT SUM(amount) FROM salon_payments WHERE paid_at>=? AND paid_at<?), "
                 "(SELECT SUM(amount) FROM salon_payments WHERE paid_at>=? AND paid_at<? "
                 "AND (source_type<>'service' OR appointment_id IS NULL)), "
                 "(SELECT SUM(e.amount) FROM expenses e WHERE e.expense_at>=? AND e.expense_at<? "
                 "AND NOT EXISTS (SELECT 1 FROM inventory_payments ip WHERE ip.expense_id=e.id)), "
                 "(SELECT SUM(e.amount) FROM expenses e WHERE e.expense_at>=? AND e.expense_at<? "
                 "AND EXISTS (SELECT 1 FROM inventory_payments ip WHERE ip.expense_id=e.id)), "
                 "(SELECT SUM(total_amount) FROM inventory_purchases) - "
                 "(SELECT SUM(e.amount) FROM inventory_payments ip JOIN expenses e ON e.id=ip.expense_id "
                 "JOIN inventory_purchases p ON p.id=ip.purchase_id), "
                 "(SELECT SUM(stock * buy_price) FROM inventory_items)",
                 inPeriod(month, 4));
             rows += plain.query(
                 "WITH moved AS (SELECT m.* FROM inventory_items i CROSS JOIN inventory_moves m ON "
                 "m.item_id=i.id "
                 "WHERE m.type='out' AND m.moved_at>=? AND m.moved_at<?) "
                 "SELECT (SELECT SUM(quantity * unit_cost) FROM moved WHERE reason IN ('manual','legacy')), "
                 "(SELECT COUNT(*) FROM moved m WHERE m.unit_cost=0 AND "
                 "NOT EXISTS (SELECT 1 FROM inventory_moves r WHERE r.reverses_move_id=m.id))",
                 inPeriod(month, 1));
             rows += plain.query(
                 "WITH done AS (SELECT a.id, a.staff_id, a.customer_id, a.start_at, a.total_amount, "
                 "s.work_type "
                 "FROM staff s CROSS JOIN appointments a ON a.staff_id=s.id "
                 "WHERE a.status='done' AND a.start_at>=? AND a.start_at<?) "
                 "SELECT (SELECT SUM(total_amount) FROM done WHERE work_type<>'rent'), "
                 "(SELECT SUM(l.commission_amount) FROM done d JOIN appointment_services l "
                 "ON l.appointment_id=d.id WHERE d.work_type='percent'), "
                 "(SELECT SUM(m.quantity * m.unit_cost) FROM done d JOIN inventory_moves m "
                 "ON m.appointment_id=d.id WHERE d.work_type<>'rent' AND m.reason='service' AND "
                 "NOT EXISTS (SELECT 1 FROM inventory_moves r WHERE r.reverses_move_id=m.id))",
                 inPeriod(month, 1));
             return rows + plain.query("SELECT monthly_amount, start_at, end_at, kind FROM staff_contracts");
         }},
        // Every customer with their club points: the screen opens on it.
        {"loyaltyMembers (all customers)",
         [&] { return qint64(PaymentLedger(store).loyaltyMembers().size()); },
         replayedFloor(plain, folder, path, [](AppDatabase& db) { PaymentLedger(db).loyaltyMembers(); })},
        // Every customer with their visits and payments: the follow-up list opens on it.
        {"crmCustomers (all customers)",
         [&] { return qint64(CustomerStore(store).crmCustomers(QStringLiteral("all")).size()); },
         replayedFloor(plain, folder, path,
                       [](AppDatabase& db) { CustomerStore(db).crmCustomers(QStringLiteral("all")); }),
         400.0},
        // The open debts: their sum (the dashboards) and the accounting page's list of them.
        {"open debts, total",
         [&] {
             CustomerStore(store).totalCustomerDebt();
             return qint64(1);
         },
         replayedFloor(plain, folder, path, [](AppDatabase& db) { CustomerStore(db).totalCustomerDebt(); })},
        {"open debts, list (all customers)",
         [&] { return qint64(CustomerStore(store).receivables().size()); },
         replayedFloor(plain, folder, path, [](AppDatabase& db) { CustomerStore(db).receivables(); })},
        // The return campaign's customers due at its first stage: the screen opens on them.
        {"returnCampaignCustomers (30 days)",
         [&] { return qint64(ReturnCampaign(store).returnCampaignCustomers(30).size()); },
         replayedFloor(plain, folder, path,
                       [](AppDatabase& db) { ReturnCampaign(db).returnCampaignCustomers(30); }),
         400.0},
        // The advanced dashboard: opening reads every figure one after the other; a period chip
        // reads again all but the debt and the campaign's result, which no period changes.
        {"advanced dashboard figures, opening (30 days)",
         [&] { return qint64(readDashboardFigures(store, last30).staff.size()); },
         replayedFloor(plain, folder, path, [&](AppDatabase& db) { readDashboardFigures(db, last30); })},
        {"advanced dashboard figures, chip (30 days)",
         [&] { return qint64(readDashboardFigures(store, last30, StandingFigures{}).staff.size()); },
         replayedFloor(plain, folder, path,
                       [&](AppDatabase& db) { readDashboardFigures(db, last30, StandingFigures{}); })},
        {"advanced dashboard figures, chip (this month)",
         [&] { return qint64(readDashboardFigures(store, gregorianMonth, StandingFigures{}).staff.size()); },
         replayedFloor(
             plain, folder, path,
             [&](AppDatabase& db) { readDashboardFigures(db, gregorianMonth, StandingFigures{}); })},
        // The staff performance screen's two reads and the staff profitability screen's one.
        {"staff performance (Jalali month)",
         [&] {
             return qint64(ProfitAnalytics(store).staffPerformance(month.from, month.to).size() +
                           StaffRoster(store).staffActivityDetails(kStaffId, month.from, month.to).size());
         },
         replayedFloor(plain, folder, path,
                       [&](AppDatabase& db) {
                           ProfitAnalytics(db).staffPerformance(month.from, month.to);
                           StaffRoster(db).staffActivityDetails(kStaffId, month.from, month.to);
                       })},
        {"financialTrend (last Jalali year)",
         [&] {
             return qint64(
                 CashFigures(store).financialTrend(year.from, year.to, QStringLiteral("year")).size());
         },
         [&] { return trendFloor(plain, year); }},
    };

    std::printf(
        "\n| operation | ours (ms) | floor (ms) | ratio | rows | floor rows | goal | check |\n"
        "|---|---:|---:|---:|---:|---:|---|---|\n");
    // An argument picks the operations whose name contains it.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    bool allMet = true;
    for (const Case& entry : cases) {
        if (!QString::fromUtf8(entry.name).contains(only)) {
            continue;
        }
        qint64 ourRows = 0;
        qint64 floorRows = 0;
        const auto [ours, floor, ratio] = inTurns(entry.ours, &ourRows, entry.floor, &floorRows);
        const bool met = ours <= entry.targetMs && ratio <= kTargetRatio;
        allMet = allMet && met;
        std::printf("| %s | %.2f | %.2f | %.2f | %lld | %lld | <= %.0fx floor, < %.0f ms | %s |\n",
                    entry.name, ours, floor, ratio, ourRows, floorRows, kTargetRatio, entry.targetMs,
                    met ? "ok" : "MISSED");
        std::fflush(stdout);
    }

    // The day's operations on a salon with five years of history and on one with a month: the same day,
    // the same staff member and customer.
    struct DayCase {
        const char* name;
        std::function<qint64(AppDatabase&)> run;
    };
    const std::vector<DayCase> dayCases{
        {"bookingSlots (staff, day)",
         [&](AppDatabase& db) {
             return qint64(BookingAvailability(db).bookingSlots(day.from, 60, kStaffId).size());
         }},
        {"bookingSlots (staff, day, customer)",
         [&](AppDatabase& db) {
             return qint64(BookingAvailability(db).bookingSlots(day.from, 60, kStaffId, kCustomerId).size());
         }},
        {"appointments of the day",
         [&](AppDatabase& db) { return qint64(AppointmentBook(db).appointments(day.from, day.to).size()); }},
        {"dashboard (today)",
         [&](AppDatabase& db) { return qint64(CashFigures(db).dashboard(today.from, today.to).size()); }},
    };
    std::printf(
        "\n| the day's operation | five years (ms) | one month (ms) | ratio | goal | check |\n"
        "|---|---:|---:|---:|---|---|\n");
    for (const DayCase& entry : dayCases) {
        if (!QString::fromUtf8(entry.name).contains(only)) {
            continue;
        }
        qint64 rows = 0;
        const auto [five, one, ratio] = inTurns([&] { return entry.run(salon.store); }, &rows,
                                                [&] { return entry.run(monthSalon.store); }, &rows);
        const bool met = ratio <= kHistoryRatio;
        allMet = allMet && met;
        std::printf("| %s | %.2f | %.2f | %.2f | <= %.1fx one month | %s |\n", entry.name, five, one, ratio,
                    kHistoryRatio, met ? "ok" : "MISSED");
        std::fflush(stdout);
    }
    return allMet ? 0 : 1;
}
