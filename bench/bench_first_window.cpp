// Time to the first window and to the home page: from runApp to the first paint of the window it
// fills, and from choosing local mode there to the first paint of the home page, on the offscreen
// platform, as the program starts (a fresh per-user folder each time, so the database is made too).
// Each start is a process of its own; the medians of several are printed beside the goal.
//   bench_first_window            the medians of kStarts starts
//   bench_first_window --once     one start, its two times in ms on stdout
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/run_app.h"
#include "core/memory_reuse.h"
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
bool report(const char* name, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const bool met = median < kGoalMs;
    std::printf("| %s | %.1f | %.1f | %.1f | < %.0f ms | %s |\n", name, median, times.front(), times.back(),
                kGoalMs, met ? "ok" : "MISSED");
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--once") {
        return startOnce(argc, argv);
    }
    QCoreApplication application(argc, argv);
    std::vector<double> windows;
    std::vector<double> homes;
    for (int i = 0; i < kStarts; ++i) {
        // Per-user folders of a first start: nothing left by the one before.
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Tehran"));
        QProcess start;
        start.setProcessEnvironment(environment);
        start.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--once")});
        if (!start.waitForFinished(60'000) || start.exitCode() != 0) {
            std::fprintf(stderr, "a start failed: %s\n", start.readAllStandardError().constData());
            return 1;
        }
        const QList<QByteArray> ms = start.readAllStandardOutput().trimmed().split(' ');
        windows.push_back(ms.value(0).toDouble());
        homes.push_back(ms.value(1).toDouble());
    }
    std::printf(
        "\n| measurement | median (ms) | fastest | slowest | goal | check |\n|---|---:|---:|---:|---|---|\n");
    const bool windowMet = report("runApp to the first painted window", windows);
    const bool homeMet = report("local mode chosen to the painted home page", homes);
    return windowMet && homeMet ? 0 : 1;
}
