#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>

class ChangeCounter;
class QTimer;

// The driver of the automatic booking sync: a 30-second periodic run, a run on request and a
// delayed run after bursts of catalogue edits. The sync run itself comes with online booking; until
// then a run does nothing and ends at once.
class AutomaticBookingSyncService : public QObject {
    Q_OBJECT
public:
    AutomaticBookingSyncService() = default;

    // The running mode's driver.
    static AutomaticBookingSyncService& instance();

    // Creates the periodic timer unless it exists, then runs one sync at once.
    void start();
    // Forgets the periodic and the request-soon timers; a later start() creates them again.
    void stop();
    // Starts a run, or joins the one under way. The future never fails.
    QFuture<void> syncNow(bool allowDisabled = false);
    // One run with allowDisabled, 1 s after the last of a burst of requests.
    void requestSoon();

    bool isStarted() const { return !m_periodic.isNull(); }
    // Whether a requestSoon() run is still waiting for its timer.
    bool isRunRequested() const { return !m_soon.isNull(); }

private:
    QPointer<QTimer> m_periodic;
    QPointer<QTimer> m_soon;
};

// The running mode's booking sync change counter: raised after every sync run and review decision.
ChangeCounter& bookingSyncRevision();
void publishBookingSyncChange();
