// A year's financial report on the large generated salon: its three queries run straight one after
// another (the floor), the time from choosing the year until the report shows, the time from
// dragging the page's bar to its end until the cash-outs under the year's payments show, and the
// longest the window's event loop is held up meanwhile (and while the report scrolls through its
// payments, while its payments are read again in place, and while it gives way to the month's), in a
// few turns. Goals: shown within 1.5x the floor, and the window never held up for more than a frame
// (16 ms). Then the day's report chosen right after the year's, which that makes stale, beside the
// day's alone: within 1.5x plus 150 ms.
// VYR_BENCH_TRACE=n lists on stderr every event that kept the window's thread n ms or more.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "core/calendar_periods.h"
#include "core/clock.h"
#include "data/analytics.h"
#include "data/app_database.h"
#include "data/dashboard.h"
#include "data/sql/database_factory.h"
#include "data/sql/sqlite_database_factory.h"
#include "median.h"
#include "opening_stall.h"
#include "salon_generator.h"
#include "screens/reports/reports_screen.h"
#include "ui/list_tile.h"
#include "ui/long_page.h"
#include "ui/theme.h"
#include "ui/tile_list.h"

namespace {

constexpr double kStallGoalMs = 16.0;
constexpr double kShownRatio = 1.5;
constexpr int kTurns = 3;
// A request after a stale one: shown within this much of its time alone.
constexpr double kStaleRatio = 1.5;
constexpr double kStaleAllowanceMs = 150.0;

}  // namespace

int main(int argc, char** argv) {
    bench::prepareProcess();
    bench::TracingApplication application(argc, argv);
    AppTheme::light(AppMode::Local).apply();
    const QString folder = QStringLiteral(VYR_BENCH_DATA_DIR);
    const QString path = QDir(folder).filePath(QStringLiteral("salon_bench.db"));
    bench::ensureSalon(path, bench::kFiveYears);
    DatabaseFactory::setDefaultFactory(std::make_shared<SqliteDatabaseFactory>(folder));
    AppDatabase store(path);
    store.database();
    AppDatabase::setInstance(&store);

    // The last day of a Jalali year full of records: the year report covers all of it.
    const QDate yearEnd = jalaliYearPeriod(bench::today()).from.date().addDays(-1);
    PinnedClock clock(QDateTime(yearEnd, QTime(18, 0)));
    const Period year = jalaliYearPeriod(yearEnd);

    const auto readStraight = [&] {
        QElapsedTimer timer;
        timer.start();
        const qint64 payments =
            qint64(CashFigures(store).financialSummary(year.from, year.to).details.size());
        ProfitAnalytics(store).realProfitReport(year.from, year.to);
        CashFigures(store).financialTrend(year.from, year.to, QStringLiteral("year"));
        return std::pair{payments, double(timer.nsecsElapsed()) / 1e6};
    };

    ReportsScreen screen;
    screen.resize(1180, 700);
    screen.show();
    auto* page = screen.findChild<LongPage*>(QStringLiteral("reportPage"));
    QScrollBar* bar = page->verticalScrollBar();
    // Whether the cash-outs' cards stand in the page's view (at the page's end, the year's last ones).
    const auto cashOutsShown = [&] {
        const QWidget* cashOuts = screen.findChild<QWidget*>(QStringLiteral("expenseRows"));
        return cashOuts && cashOuts->height() > 1 &&
               page->viewport()->rect().intersects(
                   QRect(cashOuts->mapTo(page->viewport(), QPoint()), cashOuts->size()));
    };
    const auto periodTitle = [&] {
        auto* card = screen.findChild<ListTile*>(QStringLiteral("periodCard"));
        return card ? card->title() : QString();
    };
    bench::longestStallMs([&] { return !periodTitle().isEmpty(); });  // the day's report first

    // The floor and the screen in turns, so both meet the same load on a shared machine: the medians
    // of their times and the longest of the stalls.
    qint64 details = 0;
    std::vector<double> floors;
    std::vector<double> shown;
    std::vector<double> toCashOuts;
    double loadStall = 0;
    double endStall = 0;
    double scrollStall = 0;
    double leaveStall = 0;
    double readAgainStall = 0;
    for (int turn = 0; turn < kTurns; ++turn) {
        // Off the window's thread, as the application reads: the memory of its many thousands of rows
        // is then not the window's to give back while the report loads.
        std::pair<qint64, double> straight;
        std::thread reader([&] { straight = readStraight(); });
        reader.join();
        const auto [paymentCount, floorMs] = straight;
        details = paymentCount;
        floors.push_back(floorMs);

        // The window's thread stood still while it waited for the reader: what piled up meanwhile
        // is the bench's, not the report's.
        int settling = 0;
        bench::longestStallMs([&] { return ++settling > 50; });

        QElapsedTimer timer;
        timer.start();
        screen.findChild<QAbstractButton*>(QStringLiteral("segment_year"))->click();
        loadStall =
            std::max(loadStall,
                     bench::longestStallMs([&] { return periodTitle().startsWith(QStringLiteral("سال")); }));
        shown.push_back(double(timer.nsecsElapsed()) / 1e6);

        // The bar dragged to its end: the cash-outs under the year's payments.
        timer.restart();
        endStall = std::max(endStall, bench::longestStallMs(cashOutsShown, [&] {
                                bar->setSliderDown(true);
                                bar->setSliderPosition(bar->maximum());
                                bar->setSliderDown(false);
                            }));
        toCashOuts.push_back(double(timer.nsecsElapsed()) / 1e6);

        // Scrolling up through the payments a screenful at a time, then jumps across the year and
        // back to the top.
        for (int i = 0; i < 20; ++i) {
            int turns = 0;
            const double stall = bench::longestStallMs(
                [&] { return ++turns > 3; }, [&] { bar->setValue(bar->value() - bar->pageStep()); });
            scrollStall = std::max(scrollStall, stall);
        }
        for (const int tenth : {5, 9, 2, 0}) {
            int turns = 0;
            const double stall = bench::longestStallMs(
                [&] { return ++turns > 10; },
                [&] { bar->setSliderPosition(int(qint64(bar->maximum()) * tenth / 10)); });
            scrollStall = std::max(scrollStall, stall);
        }

        // The year's payments read again as the same list, as another device's change reads them:
        // the same rows, then one new at their top. The rows are made beforehand, as the read makes
        // them off the window's thread; the list takes them in place on it.
        TileListModel* payments = screen.findChild<TileListView*>(QStringLiteral("paymentRows"))->tileModel();
        for (const bool newAtTop : {false, true}) {
            QList<TileRow> again;
            again.reserve(payments->rowCount() + 1);
            if (newAtTop) {
                again.append(
                    TileRow{.title = QStringLiteral("new"), .key = QStringLiteral("new %1").arg(turn)});
            }
            for (int row = 0; row < payments->rowCount(); ++row) {
                again.append(payments->rowAt(row));
            }
            int turns = 0;
            readAgainStall =
                std::max(readAgainStall, bench::longestStallMs([&] { return ++turns > 3; },
                                                               [&] { payments->setRows(std::move(again)); }));
        }

        // Back to the month: the year's report gives way with its many thousands of cards.
        QPointer<QWidget> yearPayments = screen.findChild<QWidget*>(QStringLiteral("paymentRows"));
        leaveStall = std::max(
            leaveStall,
            bench::longestStallMs(
                [&] { return !periodTitle().startsWith(QStringLiteral("سال")) && !yearPayments; },
                [&] { screen.findChild<QAbstractButton*>(QStringLiteral("segment_month"))->click(); }));
    }
    // A request made right after a stale one: the day's report chosen right after the year's, beside
    // the day's report chosen alone; each from the month's report with the store idle. The year's
    // reads, stale at once, must not hold the day's up.
    const auto choose = [&](const char* mode) {
        screen.findChild<QAbstractButton*>(QString::fromLatin1(mode))->click();
    };
    const auto dayShown = [&] { return periodTitle().contains(QLatin1Char('/')); };
    const auto fromTheMonth = [&] {
        choose("segment_month");
        bench::longestStallMs(
            [&] { return !dayShown() && !periodTitle().startsWith(QStringLiteral("سال")); });
        bench::longestStallMs([&] { return store.idle(); });
    };
    std::vector<double> dayAlone;
    std::vector<double> dayAfterStale;
    for (int turn = 0; turn < kTurns; ++turn) {
        fromTheMonth();
        QElapsedTimer timer;
        timer.start();
        choose("segment_day");
        bench::longestStallMs(dayShown);
        dayAlone.push_back(double(timer.nsecsElapsed()) / 1e6);

        fromTheMonth();
        timer.restart();
        choose("segment_year");
        choose("segment_day");
        bench::longestStallMs(dayShown);
        dayAfterStale.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double aloneMs = median(dayAlone);
    const double afterStaleMs = median(dayAfterStale);
    const double staleGoalMs = kStaleRatio * aloneMs + kStaleAllowanceMs;
    const bool staleMet = afterStaleMs <= staleGoalMs;
    std::printf(
        "\n| stale request | ours (ms) | alone (ms) | goal | check |\n|---|---:|---:|---|---|\n"
        "| the day's report right after the year's (stale) | %.1f | %.1f | <= %.1fx alone + %.0f ms | %s |\n",
        afterStaleMs, aloneMs, kStaleRatio, kStaleAllowanceMs, staleMet ? "ok" : "MISSED");

    const double floorMs = median(floors);
    const double shownMs = median(shown);
    const double toCashOutsMs = median(toCashOuts);

    const double longestStall = std::max({loadStall, endStall, scrollStall, readAgainStall, leaveStall});
    const bool met = shownMs <= kShownRatio * floorMs && longestStall <= kStallGoalMs;
    std::printf(
        "\n| year report (%lld payments) | ours (ms) | floor (ms) | to the cash-outs (ms) "
        "| longest stall loading (ms) | longest stall dragging to the end (ms) | longest stall scrolling "
        "(ms) | longest stall of its payments read again (ms) "
        "| longest stall leaving (ms) | goal | check |\n"
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|---|---|\n"
        "| shown | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | <= %.1fx floor, stalls <= %.0f ms "
        "| %s "
        "|\n",
        details, shownMs, floorMs, toCashOutsMs, loadStall, endStall, scrollStall, readAgainStall, leaveStall,
        kShownRatio, kStallGoalMs, met ? "ok" : "MISSED");
    AppDatabase::setInstance(nullptr);
    return met && staleMet ? 0 : 1;
}
