// Time to the first window: from runApp to the first paint of the window it fills, on the offscreen
// platform, as the program starts (a fresh per-user folder each time, so the database is made too).
// Each start is a process of its own; the median of several is printed beside the goal.
//   bench_first_window            the median of kStarts starts
//   bench_first_window --once     one start, its time in ms on stdout
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/run_app.h"
#include "platform/fake_native_channel.h"

namespace {

constexpr int kStarts = 7;
constexpr double kGoalMs = 100.0;

// Notes the first paint of the object it watches.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(const QElapsedTimer& clock) : m_clock(clock) {}
    qint64 nanoseconds() const { return m_nanoseconds; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_nanoseconds < 0) {
            m_nanoseconds = m_clock.nsecsElapsed();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer& m_clock;
    qint64 m_nanoseconds = -1;
};

int startOnce(int argc, char** argv) {
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Domvar"));
    QCoreApplication::setApplicationName(QStringLiteral("Vyr"));
    FakeNativeChannel channel;
    QWidget window;
    window.resize(1000, 700);
    QElapsedTimer clock;
    FirstPaint painted(clock);
    window.installEventFilter(&painted);

    clock.start();
    runApp({}, channel, &window);
    window.show();
    while (painted.nanoseconds() < 0 && clock.elapsed() < 30'000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    std::printf("%.1f\n", double(painted.nanoseconds()) / 1e6);
    std::fflush(stdout);
    // Let the start's background work (database, TLS roots) end before the program does.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return painted.nanoseconds() < 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--once") {
        return startOnce(argc, argv);
    }
    QCoreApplication application(argc, argv);
    std::vector<double> times;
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
        times.push_back(start.readAllStandardOutput().trimmed().toDouble());
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const bool met = median < kGoalMs;
    std::printf(
        "\n| measurement | median (ms) | fastest | slowest | goal | check |\n|---|---:|---:|---:|---|---|\n"
        "| runApp to the first painted window | %.1f | %.1f | %.1f | < %.0f ms | %s |\n",
        median, times.front(), times.back(), kGoalMs, met ? "ok" : "MISSED");
    return met ? 0 : 1;
}
