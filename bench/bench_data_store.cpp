// Times the data store's reads (and a write) that grow with the salon, each as a screen or a page asks
// for it on the generated five-year salon, beside its floor: a plain SQLite query, written by hand,
// that gives the same rows on the same file. Goal: within 2x the floor, and for the desk's reads
// under 100 ms (a whole-salon list that a screen opens on: under 400 ms).
// Then the operations of one day on the five-year salon beside the same on a salon with a month of
// history: the goal is the same cost (within 1.5x, timing noise allowed for).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/calendar_periods.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/memory_reuse.h"
#include "data/app_database.h"
#include "data/appointments.h"
#include "data/booking_availability.h"
#include "data/dashboard.h"
#include "data/sql/database_factory.h"
#include "data/sql/sqlite_database_factory.h"
#include "median.h"
#include "plain_sqlite.h"
#include "salon_generator.h"
#include "store_case.h"

namespace {

constexpr qint64 kStaffId = 7;
constexpr qint64 kCustomerId = 4242;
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

// The path, once the store has opened the file (so its open steps have run).
const QString& opened(AppDatabase& store, const QString& path) {
    store.database();
    return path;
}

// One generated salon opened both ways: through the store and straight.
struct BenchSalon {
    explicit BenchSalon(const QString& path) : store(path), plain(opened(store, path)) {}
    AppDatabase store;
    PlainSqlite plain;
};

// The first column of the statement's first row, as a number.
qint64 firstNumber(PlainSqlite& plain, const char* sql) {
    QByteArray text;
    plain.query(sql, {}, &text);
    return text.toLongLong();
}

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
    PlainSqlite writable(path, PlainSqlite::Access::ReadWrite);
    PlainSqlite& plain = salon.plain;
    StoreBench bench{
        .store = salon.store,
        .plain = plain,
        .writable = writable,
        .today = bench::today(),
        .staffId = kStaffId,
        .busiestStaffId =
            firstNumber(plain,
                        "SELECT a.staff_id FROM staff s CROSS JOIN appointments a ON a.staff_id=s.id "
                        "WHERE s.work_type='percent' AND a.status='done' GROUP BY a.staff_id "
                        "ORDER BY COUNT(*) DESC, a.staff_id LIMIT 1"),
        .salariedStaffId =
            firstNumber(plain, "SELECT id FROM staff WHERE work_type='fixed' ORDER BY id LIMIT 1"),
        .customerId = kCustomerId,
        .busiestCustomerId = firstNumber(
            plain, "SELECT customer_id FROM customer_visits ORDER BY visits DESC, customer_id LIMIT 1"),
    };

    std::vector<StoreCase> cases;
    for (auto part : {frontDeskCases, customerCases, moneyCases, staffCases, campaignCases, dashboardCases,
                      bookingCases}) {
        std::vector<StoreCase> more = part(bench);
        cases.insert(cases.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }

    std::printf(
        "\n| operation | ours (ms) | floor (ms) | ratio | rows | floor rows | goal | check |\n"
        "|---|---:|---:|---:|---:|---:|---|---|\n");
    // An argument picks the operations whose name contains it.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    bool allMet = true;
    for (const StoreCase& entry : cases) {
        if (!QString::fromStdString(entry.name).contains(only)) {
            continue;
        }
        qint64 ourRows = 0;
        qint64 floorRows = 0;
        const auto [ours, floor, ratio] = inTurns(entry.ours, &ourRows, entry.floor, &floorRows);
        if (entry.after) {
            entry.after();
        }
        const bool met = (entry.targetMs <= 0 || ours <= entry.targetMs) && ratio <= kTargetRatio;
        allMet = allMet && met;
        const QByteArray goal = entry.targetMs > 0
                                    ? QByteArray(", < ") + QByteArray::number(entry.targetMs) + " ms"
                                    : QByteArray();
        std::printf("| %s | %.2f | %.2f | %.2f | %lld | %lld | <= %.0fx floor%s | %s |\n", entry.name.c_str(),
                    ours, floor, ratio, ourRows, floorRows, kTargetRatio, goal.constData(),
                    met ? "ok" : "MISSED");
        std::fflush(stdout);
    }

    // The day's operations on a salon with five years of history and on one with a month: the same day,
    // the same staff member and customer.
    const Period day = dayPeriod(bench::today().addDays(3));
    const Period today = dayPeriod(bench::today());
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
