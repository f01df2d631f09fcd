#pragma once

// How long the window's thread stands still while a screen or page opens on the five-year salon,
// offscreen at 1180 x 700: the longest stretch it was kept from its event loop from the widget's
// construction until its loads have ended and their answers are shown, and as it is left: from its
// replacement until it is deleted and what it let go of is freed (goal: one frame, 16 ms at most).
// The figures are medians of several openings, after one that warms the caches.
#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class ModeContext;
class Navigator;
class PinnedClock;
class QWidget;

namespace bench {

inline constexpr double kStallGoalMs = 16.0;
// The openings whose median is taken, after the warm one.
inline constexpr int kRuns = 5;

// Before the QApplication: freed memory kept for reuse as the program keeps it, Tehran's time, and
// the offscreen platform unless another is asked for.
void prepareProcess();

// The application, listing on stderr every event that kept the window's thread VYR_BENCH_TRACE ms
// or more (the inner ones first) when that is set.
class TracingApplication : public QApplication {
public:
    using QApplication::QApplication;
    const int tracedMs = qEnvironmentVariableIntValue("VYR_BENCH_TRACE");
    const bool tracing = tracedMs > 0;

    bool notify(QObject* receiver, QEvent* event) override;

private:
    int m_depth = 0;
};

// One row of a results table: what was measured, the figure, its goal and whether it was met.
void row(const QByteArray& name, double value, const char* goal, bool met);

// Notes when the object it filters is painted (painted may be set back to wait for the next).
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Runs the event loop until ready() or a limit; a 1 ms timer notes the longest gap between its
// ticks, counted from start, which is how long the UI thread was kept from the loop at most.
class StallWatch {
public:
    StallWatch();
    void start();
    // Whether ready() came within limitMs.
    bool runUntil(const std::function<bool()>& ready, qint64 limitMs = 30'000);
    // One turn of the event loop, as the application's own loop runs it, noted.
    void turn();
    double elapsedMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    double longestMs();

private:
    void tick();

    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// The longest stall while the event loop runs until done() or limitMs; start runs on the loop's
// first turn, so what it does counts too.
double longestStallMs(const std::function<bool()>& done, const std::function<void()>& start = {},
                      qint64 limitMs = 120'000);

class WatchedFactory;

// The five-year salon (made on first use) open in local mode with the light theme, the clock pinned
// to its today at 10:00, and every database call watched so that the end of a screen's loads is
// known. Needs the QApplication.
class ScreenSalon {
public:
    ScreenSalon();
    ~ScreenSalon();
    ScreenSalon(const ScreenSalon&) = delete;
    ScreenSalon& operator=(const ScreenSalon&) = delete;

    // The salon's database file.
    QString path() const;
    // Lets the loads under way finish: no database call has run for a while and the store is idle.
    void settle();
    // Opens what build makes in place of the only page of a window, kRuns times after a warm one
    // (a page made in steps is made under the page it replaces and comes on top whole), and prints
    // the row of name with the median stalls of the opening and of the leaving; whether both goals
    // were met and the loads ended in time. With act, the first figure is act's on the opened page
    // once its loads have ended (a chip pressed, a tab chosen) until its own loads have.
    bool timeOpening(const QByteArray& name, const std::function<QWidget*()>& build,
                     const std::function<void(QWidget*)>& act = {});
    // Leaves page, navigator's only one, as a shell section is left: another page in its place, the
    // old one deleted on a later turn. Runs watch, started anew, until page is deleted, what it let go
    // of is freed and the loads have ended; whether they did in time.
    bool leave(Navigator& navigator, const QPointer<QWidget>& page, StallWatch& watch);

private:
    bool settled() const;

    std::unique_ptr<PinnedClock> m_clock;
    std::shared_ptr<WatchedFactory> m_factory;
    std::unique_ptr<ModeContext> m_context;
};

}  // namespace bench
