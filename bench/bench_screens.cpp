// The screens on the five-year salon, on the offscreen platform:
// - for each built screen of the side panel and the booking form, the longest stretch the UI thread was busy from the
//   screen's construction until its loads have ended (goal: under 50 ms; one frame, 16 ms, aimed at);
// - the customers list's time to its first painted rows after opening and after clearing a search
//   (goal: under 100 ms).
// Each is the median of several openings, after one that warms the caches.
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "app/shell_destinations.h"
#include "core/clock.h"
#include "data/sql/database_factory.h"
#include "data/sql/sqlite_database_factory.h"
#include "salon_generator.h"
#include "screens/customers/customers_screen.h"
#include "screens/front_desk/new_appointment_screen.h"
#include "screens/unbuilt_section_page.h"
#include "services/mode_context.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"
#include "ui/theme.h"

namespace {

constexpr int kRuns = 5;
constexpr double kStallGoalMs = 50.0;
constexpr double kFirstRowsGoalMs = 100.0;
// How long a screen is watched after it opens: its loads end well within it.
constexpr qint64 kWatchMs = 1500;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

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
    void runUntil(const std::function<bool()>& ready) {
        while (!ready() && m_clock.elapsed() < 30'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            tick();
        }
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
    qputenv("TZ", "Asia/Tehran");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const QString folder = QStringLiteral(VYR_BENCH_DATA_DIR);
    const QString path = QDir(folder).filePath(QStringLiteral("salon_bench.db"));
    bench::ensureSalon(path, bench::kFiveYears);
    PinnedClock clock(QDateTime(bench::today(), QTime(10, 0)));
    DatabaseFactory::setDefaultFactory(std::make_shared<SqliteDatabaseFactory>(folder));
    {
        ModeContext context(AppMode::Local, path);
        ModeContext::install(context);
        ModeContext::run(AppMode::Local);
        AppTheme::light(AppMode::Local).apply();
        bool allMet = true;

        std::printf("\n| screen (worst UI-thread stall while opening) | median (ms) | goal | check |\n"
                    "|---|---:|---|---|\n");
        // The side panel's built sections, and the booking form the appointments open.
        QList<std::pair<QString, std::function<QWidget*()>>> screens;
        for (const ShellDestination& destination : shellDestinations()) {
            std::unique_ptr<QWidget> probe(destination.build());
            if (!qobject_cast<UnbuiltSectionPage*>(probe.get())) {
                screens.append({destination.label, destination.build});
            }
        }
        screens.append({QStringLiteral("نوبت جدید"), [] { return new NewAppointmentScreen(bench::today()); }});
        for (const auto& [label, build] : screens) {
            std::vector<double> stalls;
            for (int run = 0; run <= kRuns; ++run) {
                Navigator navigator;
                navigator.resize(1180, 700);
                navigator.show();
                QCoreApplication::processEvents();
                StallWatch watch;
                watch.start();
                navigator.replaceAll(build());
                watch.runUntil([&] { return watch.elapsedMs() > kWatchMs; });
                if (run > 0) {
                    stalls.push_back(watch.longestMs());
                }
            }
            const double stall = median(stalls);
            const bool met = stall < kStallGoalMs;
            allMet = allMet && met;
            const QByteArray name = label.toUtf8();
            row(name.constData(), stall, "< 50 ms (aim: 16 ms)", met);
        }

        std::printf("\n| customers list | median (ms) | goal | check |\n|---|---:|---|---|\n");
        std::vector<double> opening;
        std::vector<double> clearing;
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
                if (placeholder->state() != PlaceholderView::State::Content || table->model()->rowCount() == 0) {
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
            if (run > 0) {
                opening.push_back(opened);
                clearing.push_back(watch.elapsedMs());
            }
        }
        const double opened = median(opening);
        const double cleared = median(clearing);
        allMet = allMet && opened < kFirstRowsGoalMs && cleared < kFirstRowsGoalMs;
        row("first rows after opening", opened, "< 100 ms", opened < kFirstRowsGoalMs);
        row("first rows after clearing the search", cleared, "< 100 ms", cleared < kFirstRowsGoalMs);
        return allMet ? 0 : 1;
    }
}
