#pragma once

#include <qcoro/qcorotask.h>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <chrono>
#include <memory>
#include <optional>

class ChangeCounter;
class ModeContext;
class QTimer;

// The driver of one mode's booking sync: a run every 30 seconds, once at start, on request and one
// second after the last of a burst of edits. A run reads the online-booking settings, turns them
// into a sync of the booking service and, in local mode, re-plans the reminders after a successful
// sync. Never two runs at once: a caller joins the run under way, or, forcing a run, chains one
// more after it (the shared account queues one follow-up that every forcing caller of the run
// waits for). Every error inside a run is swallowed (the sync stores its own).
// The mode context outlives its driver's runs: the program keeps it for good, tests wait for
// isRunning() to turn false.
class AutomaticBookingSyncService : public QObject {
    Q_OBJECT
public:
    // The product's intervals and request limit; tests set short ones instead of waiting.
    struct Timing {
        std::chrono::milliseconds period = std::chrono::seconds(30);
        std::chrono::milliseconds soonDelay = std::chrono::seconds(1);
        std::chrono::milliseconds requestLimit = std::chrono::seconds(30);
    };

    explicit AutomaticBookingSyncService(ModeContext& tree);

    // The running mode's driver.
    static AutomaticBookingSyncService& instance();

    // For timers made and runs started from now on.
    void setTiming(const Timing& timing) { m_timing = timing; }

    // Creates the periodic timer unless it exists, then runs one sync at once.
    void start();
    // Forgets the periodic and the request-soon timers; a later start() creates them again. A run
    // under way and the runs chained after it go on.
    void stop();
    // Starts a run, or joins the one under way; with allowDisabled a run goes ahead with online
    // booking off, and a call during a run chains one more run after it (shared account: joins the
    // one follow-up queued behind the run, and drops a pending requestSoon() run, which the forced
    // run covers). The future never fails.
    QFuture<void> syncNow(bool allowDisabled = false);
    // One run with allowDisabled, a second after the last of a burst of requests.
    void requestSoon();

    bool isStarted() const { return !m_periodic.isNull(); }
    // Whether a requestSoon() run is still waiting for its timer.
    bool isRunRequested() const { return !m_soon.isNull(); }
    bool isRunning() const { return m_running.has_value(); }
    // Whether a follow-up run waits behind the run under way (shared account).
    bool isFollowUpQueued() const { return m_followUp.has_value(); }

private:
    QFuture<void> startRun(bool allowDisabled);
    QCoro::Task<> runThenClear(bool allowDisabled, std::shared_ptr<QPromise<void>> done);
    QCoro::Task<> runOnce(bool allowDisabled);
    QCoro::Task<> runAfter(QFuture<void> running, std::shared_ptr<QPromise<void>> done);

    ModeContext& m_tree;
    Timing m_timing;
    QPointer<QTimer> m_periodic;
    QPointer<QTimer> m_soon;
    std::optional<QFuture<void>> m_running;
    std::optional<QFuture<void>> m_followUp;
};

// The running mode's booking sync change counter: raised after every sync that reached the booking
// service, after it stored the review list, and after every review decision.
ChangeCounter& bookingSyncRevision();
void publishBookingSyncChange();
