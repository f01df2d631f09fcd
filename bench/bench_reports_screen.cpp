// A year's financial report on the large generated salon: its three queries run straight one after
// another (the floor), the time from choosing the year until the report shows, and the longest the
// window's event loop is held up meanwhile (and while the list of payments grows as it scrolls).
// Goals: shown within 1.5x the floor, and the window never held up for 100 ms or more.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "core/calendar_periods.h"
#include "core/clock.h"
#include "data/analytics.h"
#include "data/app_database.h"
#include "data/dashboard.h"
#include "data/sql/database_factory.h"
#include "data/sql/sqlite_database_factory.h"
#include "salon_generator.h"
#include "screens/reports/reports_screen.h"
#include "ui/card_list.h"
#include "ui/list_tile.h"
#include "ui/theme.h"

namespace {

constexpr double kStallGoalMs = 100.0;
constexpr double kShownRatio = 1.5;

// The longest gap between two turns of the event loop while it runs until done() or 120 s.
double longestStallMs(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    while (!done() && clock.elapsed() < 120'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return double(longest) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("TZ", "Asia/Tehran");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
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

    QElapsedTimer timer;
    timer.start();
    const qint64 details = qint64(CashFigures(store).financialSummary(year.from, year.to).details.size());
    ProfitAnalytics(store).realProfitReport(year.from, year.to);
    CashFigures(store).financialTrend(year.from, year.to, QStringLiteral("year"));
    const double floorMs = double(timer.nsecsElapsed()) / 1e6;

    ReportsScreen screen;
    screen.resize(1180, 700);
    screen.show();
    auto* view = screen.findChild<CardList*>(QStringLiteral("reportView"));
    const auto periodTitle = [&] {
        auto* card = screen.findChild<ListTile*>(QStringLiteral("periodCard"));
        return card ? card->title() : QString();
    };
    longestStallMs([&] { return !periodTitle().isEmpty(); });  // the day's report first

    timer.restart();
    screen.findChild<QAbstractButton*>(QStringLiteral("segment_year"))->click();
    const double loadStall = longestStallMs([&] { return periodTitle().startsWith(QStringLiteral("سال")); });
    const double shownMs = double(timer.nsecsElapsed()) / 1e6;

    // Scrolling to the end a few times: each time the next payment cards are built.
    QScrollBar* bar = view->findChild<QScrollArea*>()->verticalScrollBar();
    double scrollStall = 0;
    for (int i = 0; i < 20; ++i) {
        bar->setValue(bar->maximum());
        int turns = 0;
        scrollStall = std::max(scrollStall, longestStallMs([&] { return ++turns > 20; }));
    }

    const bool met = shownMs <= kShownRatio * floorMs && loadStall < kStallGoalMs && scrollStall < kStallGoalMs;
    std::printf(
        "\n| year report (%lld payments) | ours (ms) | floor (ms) | longest stall loading (ms) | longest stall "
        "scrolling (ms) | goal | check |\n|---|---:|---:|---:|---:|---|---|\n"
        "| shown | %.1f | %.1f | %.1f | %.1f | <= %.1fx floor, stalls < %.0f ms | %s |\n",
        details, shownMs, floorMs, loadStall, scrollStall, kShownRatio, kStallGoalMs, met ? "ok" : "MISSED");
    AppDatabase::setInstance(nullptr);
    return met ? 0 : 1;
}
