// Time to the first window and to the home page: from runApp to the first paint of the window it
// fills, and from choosing local mode there to the first paint of the home page, on the offscreen
// platform, as the program starts (a fresh per-user folder each time, so the database is made too).
// Each start is a process of its own; the medians of several are printed beside the goal.
//   bench_first_window            the medians of kStarts starts
//   bench_first_window --once     one start, its two times in ms on stdout
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "app/run_app.h"
#include "core/memory_reuse.h"
#include "fresh_starts.h"
#include "median.h"
#include "platform/fake_native_channel.h"
#include "screens/home/home_screen.h"

namespace {

constexpr int kStarts = 7;
constexpr double kGoalMs = 100.0;

// Notes the first paint of the window, and of the home page inside it.
class FirstPaint : public QObject {
public:
    FirstPaint(const QElapsedTimer& clock, QWidget* window) : m_clock(clock), m_window(window) {}
    qint64 window() const { return m_window_ns; }
    qint64 home() const { return m_home_ns; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (watched == m_window && m_window_ns < 0) {
                m_window_ns = m_clock.nsecsElapsed();
            }
            if (qobject_cast<HomeScreen*>(watched) != nullptr && m_home_ns < 0) {
                m_home_ns = m_clock.nsecsElapsed();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer& m_clock;
    QWidget* m_window;
    qint64 m_window_ns = -1;
    qint64 m_home_ns = -1;
};

int startOnce(int argc, char** argv) {
    keepFreedMemoryForReuse();
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Domvar"));
    QCoreApplication::setApplicationName(QStringLiteral("Vyr"));
    FakeNativeChannel channel;
    QWidget window;
    window.resize(1000, 700);
    QElapsedTimer clock;
    FirstPaint painted(clock, &window);
    application.installEventFilter(&painted);

    clock.start();
    runApp({}, channel, &window);
    window.show();
    // The first window asks for the mode: local mode is chosen as soon as it can be.
    qint64 chosen = -1;
    while ((painted.window() < 0 || painted.home() < 0) && clock.elapsed() < 30'000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        auto* local = window.findChild<QPushButton*>(QStringLiteral("localModeButton"));
        if (chosen < 0 && painted.window() >= 0 && local != nullptr && local->isEnabled()) {
            chosen = clock.nsecsElapsed();
            local->click();
        }
    }
    std::printf("%.1f %.1f\n", double(painted.window()) / 1e6, double(painted.home() - chosen) / 1e6);
    std::fflush(stdout);
    // Let the start's background work (database, TLS roots) end before the program does.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return painted.window() < 0 || painted.home() < 0 ? 1 : 0;
}

// Prints the median of times beside the goal; whether it is met.
bool report(const char* name, const std::vector<double>& times) {
    const double middle = median(times);
    const bool met = middle < kGoalMs;
    std::printf("| %s | %.1f | %.1f | %.1f | < %.0f ms | %s |\n", name, middle,
                *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()),
                kGoalMs, met ? "ok" : "MISSED");
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--once") {
        return startOnce(argc, argv);
    }
    QCoreApplication application(argc, argv);
    // A first start's folders: nothing left by the one before, so the database is made too.
    const std::optional<std::vector<std::vector<double>>> times = bench::runFreshStarts(kStarts, 2);
    if (!times) {
        return 1;
    }
    std::printf(
        "\n| measurement | median (ms) | fastest | slowest | goal | check |\n|---|---:|---:|---:|---|---|\n");
    const bool windowMet = report("runApp to the first painted window", times->at(0));
    const bool homeMet = report("local mode chosen to the painted home page", times->at(1));
    return windowMet && homeMet ? 0 : 1;
}
