// The screens on the five-year salon, on the offscreen platform:
// - for each screen of the side panel, the booking form and its customer search, the longest
//   stretch the UI thread was busy from the screen's construction until its loads have ended (goal:
//   one frame, 16 ms at most);
// - the customers list's time to its first painted rows after opening and after clearing a search
//   (goal: under 100 ms), and End in its table: the time until the last customer is current, the
//   rest of the list read (goal: under a second), and the longest UI-thread stall meanwhile (one
//   frame).
// A screen counts as opened once its database calls are over and their answers shown. Each figure
// is the median of several openings, after one that warms the caches.
//   bench_screens [part of a screen's label]
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "app/shell_destinations.h"
#include "core/clock.h"
#include "core/memory_reuse.h"
#include "data/app_database.h"
#include "data/sql/database_factory.h"
#include "data/sql/sqlite_database_factory.h"
#include "median.h"
#include "salon_generator.h"
#include "screens/customers/customer_list_model.h"
#include "screens/customers/customers_screen.h"
#include "screens/front_desk/customer_search_page.h"
#include "screens/front_desk/new_appointment_screen.h"
#include "screens/home/home_modules.h"
#include "services/mode_context.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"
#include "ui/theme.h"

namespace {

constexpr int kRuns = 5;
constexpr double kStallGoalMs = 16.0;
constexpr double kFirstRowsGoalMs = 100.0;
constexpr double kLastRowGoalMs = 1000.0;
// A screen counts as opened once no database call has run for this long and no work of the store
// is under way (its answers made and shown).
constexpr qint64 kQuietMs = 400;
// A screen whose loads run longer is reported as such, its stall so far beside it. The limit leaves
// room for the slow open-debts read, so that the stall of showing its answer is measured too.
constexpr qint64 kOpenLimitMs = 30000;

// Passes every call on to the SQLite factory and notes whether one is under way and when the
// last one ended, so the watch knows when a screen's loads are over.
class WatchedFactory : public DatabaseFactory {
public:
    explicit WatchedFactory(std::shared_ptr<DatabaseFactory> inner) : m_inner(std::move(inner)) {
        m_clock.start();
    }
    Json invokeMethod(const QString& method, const Json& arguments) override {
        const Call call(*this);
        return m_inner->invokeMethod(method, arguments);
    }
    void queryEach(const Json& arguments, const RowSink& onRow) override {
        const Call call(*this);
        m_inner->queryEach(arguments, onRow);
    }
    // Whether no call has run for kQuietMs.
    bool quiet() const { return m_running == 0 && m_clock.elapsed() - m_lastEnd >= kQuietMs; }

private:
    struct Call {
        explicit Call(WatchedFactory& factory) : f(factory) { ++f.m_running; }
        ~Call() {
            f.m_lastEnd = f.m_clock.elapsed();
            --f.m_running;
        }
        WatchedFactory& f;
    };

    std::shared_ptr<DatabaseFactory> m_inner;
    QElapsedTimer m_clock;
    std::atomic<int> m_running{0};
    std::atomic<qint64> m_lastEnd{0};
};

// Runs the event loop until ready() or 30 s; a 1 ms timer notes the longest gap between its ticks,
// counted from start, which is how long the UI thread was kept from the loop at most.
class StallWatch {
public:
    StallWatch() {
        m_ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_ticker.start(1);
    }
    // Whether ready() came within limitMs.
    bool runUntil(const std::function<bool()>& ready, qint64 limitMs = 30'000) {
        while (!ready()) {
            if (m_clock.elapsed() > limitMs) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // As the application's own loop does on each turn; processEvents() alone leaves them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            tick();
        }
        return true;
    }
    double elapsedMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    double longestMs() {
        m_ticker.stop();
        return double(m_longest) / 1e6;
    }

private:
    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

void row(const char* name, double value, const char* goal, bool met) {
    std::printf("| %s | %.1f | %s | %s |\n", name, value, goal, met ? "ok" : "MISSED");
    std::fflush(stdout);
}

// Notes when its object is painted.
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        painted = painted || event->type() == QEvent::Paint;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

int main(int argc, char** argv) {
    keepFreedMemoryForReuse();
    qputenv("TZ", "Asia/Tehran");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const QString folder = QStringLiteral(VYR_BENCH_DATA_DIR);
    const QString path = QDir(folder).filePath(QStringLiteral("salon_bench.db"));
    bench::ensureSalon(path, bench::kFiveYears);
    PinnedClock clock(QDateTime(bench::today(), QTime(10, 0)));
    auto factory = std::make_shared<WatchedFactory>(std::make_shared<SqliteDatabaseFactory>(folder));
    DatabaseFactory::setDefaultFactory(factory);
    {
        ModeContext context(AppMode::Local, path);
        ModeContext::install(context);
        ModeContext::run(AppMode::Local);
        AppTheme::light(AppMode::Local).apply();
        bool allMet = true;
        const auto settled = [&] { return factory->quiet() && AppDatabase::instance().idle(); };

        std::printf(
            "\n| screen (worst UI-thread stall while opening) | median (ms) | goal | check |\n"
            "|---|---:|---|---|\n");
        // The side panel's sections, and the booking form the appointments open.
        QList<std::pair<QString, std::function<QWidget*()>>> screens;
        // Then the home grid's screens that no section opens; each screen once.
        QSet<QByteArray> kinds;
        const auto add = [&](const QString& label, const std::function<QWidget*()>& build) {
            std::unique_ptr<QWidget> probe(build());
            if (!kinds.contains(probe->metaObject()->className())) {
                kinds.insert(probe->metaObject()->className());
                screens.append({label, build});
            }
        };
        for (const ShellDestination& destination : shellDestinations()) {
            add(destination.label, destination.build);
        }
        for (const HomeModule& module : homeModules()) {
            add(module.title, module.build);
        }
        screens.append(
            {QStringLiteral("نوبت جدید"), [] { return new NewAppointmentScreen(bench::today()); }});
        screens.append({QStringLiteral("جستجوی مشتری نوبت جدید"), [] { return new CustomerSearchPage; }});
        // The probes' loads are let finish, so that no screen's stall counts their answers.
        StallWatch().runUntil(settled, kOpenLimitMs);
        // An argument picks the screens whose label contains it.
        const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
        for (const auto& [label, build] : screens) {
            if (!label.contains(only)) {
                continue;
            }
            std::vector<double> stalls;
            bool opened = true;
            for (int run = 0; run <= kRuns && opened; ++run) {
                Navigator navigator;
                navigator.resize(1180, 700);
                navigator.show();
                QCoreApplication::processEvents();
                StallWatch watch;
                watch.start();
                navigator.replaceAll(build());
                opened =
                    watch.runUntil([&] { return watch.elapsedMs() > kQuietMs && settled(); }, kOpenLimitMs);
                if (run > 0 || !opened) {
                    stalls.push_back(watch.longestMs());
                }
            }
            const double stall = median(stalls);
            const bool met = opened && stall <= kStallGoalMs;
            allMet = allMet && met;
            const QByteArray name = label.toUtf8() + (opened ? "" : " (loads still running after 30 s)");
            row(name.constData(), stall, "<= 16 ms", met);
        }

        std::printf("\n| customers list | median (ms) | goal | check |\n|---|---:|---|---|\n");
        std::vector<double> opening;
        std::vector<double> clearing;
        std::vector<double> ending;
        std::vector<double> endStalls;
        for (int run = 0; run <= kRuns; ++run) {
            Navigator navigator;
            navigator.resize(1180, 700);
            navigator.show();
            QCoreApplication::processEvents();
            StallWatch watch;
            watch.start();
            auto* screen = new CustomersScreen;
            navigator.replaceAll(screen);
            auto* placeholder = screen->findChild<PlaceholderView*>(QStringLiteral("customerPlaceholder"));
            auto* table = screen->findChild<QAbstractItemView*>(QStringLiteral("customerTable"));
            PaintWatch painted;
            const auto firstRowsPainted = [&] {
                if (placeholder->state() != PlaceholderView::State::Content ||
                    table->model()->rowCount() == 0) {
                    painted.painted = false;
                    return false;
                }
                return painted.painted;
            };
            table->viewport()->installEventFilter(&painted);
            watch.runUntil(firstRowsPainted);
            const double opened = watch.elapsedMs();

            auto* search = screen->findChild<QLineEdit*>(QStringLiteral("customerSearch"));
            search->setText(QStringLiteral("no such customer"));
            watch.runUntil([&] { return placeholder->state() == PlaceholderView::State::Empty; });
            watch.start();
            search->clear();
            watch.runUntil(firstRowsPainted);
            const double cleared = watch.elapsedMs();

            // End from the keyboard: the rest read off the window's thread, the last row current.
            auto* model = static_cast<CustomerListModel*>(table->model());
            table->setFocus(Qt::TabFocusReason);
            watch.start();
            QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
            QCoreApplication::sendEvent(table, &end);
            watch.runUntil(
                [&] { return model->allRowsRead() && table->currentIndex().row() == model->rowCount() - 1; });
            const double ended = watch.elapsedMs();
            if (run > 0) {
                opening.push_back(opened);
                clearing.push_back(cleared);
                ending.push_back(ended);
                endStalls.push_back(watch.longestMs());
            }
        }
        const double opened = median(opening);
        const double cleared = median(clearing);
        allMet = allMet && opened < kFirstRowsGoalMs && cleared < kFirstRowsGoalMs;
        row("first rows after opening", opened, "< 100 ms", opened < kFirstRowsGoalMs);
        row("first rows after clearing the search", cleared, "< 100 ms", cleared < kFirstRowsGoalMs);
        const double ended = median(ending);
        const double endStall = median(endStalls);
        allMet = allMet && ended < kLastRowGoalMs && endStall <= kStallGoalMs;
        row("End: the last customer current", ended, "< 1000 ms", ended < kLastRowGoalMs);
        row("End: worst UI-thread stall", endStall, "<= 16 ms", endStall <= kStallGoalMs);
        return allMet ? 0 : 1;
    }
}
