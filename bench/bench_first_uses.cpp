// The window thread's stalls of a session's first steps, each start a process of its own so that
// every first use (a font's shaping, a style's first widget, a pixmap) is paid as the program pays
// it: the home page after the launcher, the first opening of the calendar, and the home page again
// after the reminders, on a copy of the five-year salon, at 1180 x 700. Offscreen unless
// QT_QPA_PLATFORM asks for another platform (xcb under xvfb-run for a real window). Each step is
// timed from its action until the store has been idle a while; the medians of several starts are
// printed, with the slowest.
//   bench_first_uses                 the medians of kStarts starts
//   bench_first_uses --once   one start: each step's stall in ms on stdout; VYR_BENCH_TRACE=n also
//                             lists on stderr every event that kept the window's thread n ms or more
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "app/desktop_shell.h"
#include "app/run_app.h"
#include "app/shell_destinations.h"
#include "core/clock.h"
#include "data/app_database.h"
#include "fresh_starts.h"
#include "median.h"
#include "opening_stall.h"
#include "platform/fake_native_channel.h"
#include "salon_generator.h"
#include "screens/home/home_screen.h"
#include "screens/home/module_grid.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"

namespace {

constexpr int kStarts = 5;
// A step has ended once the store has been idle this long.
constexpr qint64 kIdleMs = 600;

const char* const kSteps[] = {"the launcher waiting for the choice (the fonts warmed meanwhile)",
                              "home page after the launcher",
                              "first opening of the calendar",
                              "home page again (side panel)",
                              "the module grid opened",
                              "reminders opened over the home page",
                              "back from the reminders to the home page"};

int startOnce(int argc, char** argv) {
    bench::prepareProcess();
    bench::TracingApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Domvar"));
    QCoreApplication::setApplicationName(QStringLiteral("Vyr"));
    const PinnedClock clock(QDateTime(bench::today(), QTime(10, 0)));
    FakeNativeChannel channel;
    QWidget window;
    window.resize(1180, 700);
    runApp({}, channel, &window);
    window.show();

    QElapsedTimer idle;
    idle.start();
    const auto settled = [&] {
        if (!AppDatabase::instance().idle() || !QThreadPool::globalInstance()->waitForDone(0)) {
            idle.restart();
        }
        return idle.elapsed() >= kIdleMs;
    };
    // Runs act on the loop's first turn, then the loop until ready() and a settled store; prints the
    // step's longest stall.
    const auto step = [&](const std::function<void()>& act, const std::function<bool()>& ready) {
        idle.restart();
        const double stall = bench::longestStallMs([&] { return ready() && settled(); }, act, 60'000);
        std::printf("%.1f ", stall);
        if (application.tracing) {
            std::fprintf(stderr, "-- the step above: %.1f ms\n", stall);
        }
    };
    // The launcher's first painting is the first window's cost, not a step's.
    QPointer<QPushButton> local;
    bench::PaintWatch launcherPainted;
    bench::StallWatch().runUntil(
        [&] {
            if (!local && (local = window.findChild<QPushButton*>(QStringLiteral("localModeButton")))) {
                local->installEventFilter(&launcherPainted);
            }
            return local && local->isEnabled() && launcherPainted.painted;
        },
        60'000);
    step([] {}, [] { return true; });

    // The page on top of the shell's navigator, looked at every turn: a search of the whole window
    // would count in the stalls.
    QPointer<DesktopShell> shell;
    const auto top = [&]() -> QWidget* {
        if (!shell) {
            shell = window.findChild<DesktopShell*>();
        }
        return shell ? shell->navigator()->currentPage() : nullptr;
    };
    const auto showing = [&](const char* screen) {
        return top() && top()->inherits(screen) && top()->isVisible();
    };
    step([&] { local->click(); }, [&] { return showing("HomeScreen"); });
    const auto entry = [&](ShellSection section) {
        return shell->findChildren<ShellNavEntry*>().at(int(section));
    };
    step([&] { entry(ShellSection::Calendar)->click(); }, [&] { return showing("CalendarOverviewScreen"); });
    step([&] { entry(ShellSection::Home)->click(); }, [&] { return showing("HomeScreen"); });
    step(
        [&] {
            QMetaObject::invokeMethod(top()->findChild<ListTile*>(QStringLiteral("moduleHeader")), "clicked");
        },
        [&] { return qobject_cast<HomeScreen*>(top())->isModuleGridOpen(); });
    step(
        [&] {
            for (QToolButton* tile : qobject_cast<HomeScreen*>(top())->moduleGrid()->tiles()) {
                if (tile->text() == QStringLiteral("یادآوری نوبتها")) {
                    tile->click();
                }
            }
        },
        [&] { return showing("RemindersScreen"); });
    step([&] { shell->navigator()->pop(); }, [&] { return showing("HomeScreen"); });
    std::printf("\n");
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--once") {
        return startOnce(argc, argv);
    }
    QCoreApplication application(argc, argv);
    const QString salon = QDir(QStringLiteral(VYR_BENCH_DATA_DIR)).filePath(QStringLiteral("salon_bench.db"));
    bench::ensureSalon(salon, bench::kFiveYears);
    // A first start's folders, the salon's database copied in.
    const std::optional<std::vector<std::vector<double>>> stalls =
        bench::runFreshStarts(kStarts, int(std::size(kSteps)), [&](const QTemporaryDir& home) {
            const QString database = home.filePath(QStringLiteral("data/Domvar/Vyr/database"));
            QDir().mkpath(database);
            if (!QFile::copy(salon, database + QStringLiteral("/beauty_salon.db"))) {
                std::fprintf(stderr, "the salon could not be copied to %s\n", qPrintable(database));
                return false;
            }
            return true;
        });
    if (!stalls) {
        return 1;
    }
    std::printf(
        "\n| step (worst UI-thread stall) | median (ms) | slowest | goal | check "
        "|\n|---|---:|---:|---|---|\n");
    bool allMet = true;
    for (size_t s = 0; s < stalls->size(); ++s) {
        const std::vector<double>& times = stalls->at(s);
        const double middle = median(times);
        const bool met = middle <= bench::kStallGoalMs;
        allMet = allMet && met;
        std::printf("| %s | %.1f | %.1f | <= 16 ms | %s |\n", kSteps[s], middle,
                    *std::max_element(times.begin(), times.end()), met ? "ok" : "MISSED");
    }
    return allMet ? 0 : 1;
}
