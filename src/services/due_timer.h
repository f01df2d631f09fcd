#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

// A one-shot timer for a moment of the wall clock. It waits in steps of at most kStepMs and looks at
// the clock after each, so a wait of weeks never overflows a timer's range (about 24.8 days) and
// never fires early, and a machine that slept past the moment catches up within a step of waking.
class DueTimer : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kStepMs = 60'000;

    DueTimer(const QDateTime& due, QObject* parent = nullptr);

    QDateTime due() const { return m_due; }
    // The wait until the next look at the clock (tests).
    int stepMs() const { return m_step.interval(); }
    // Fires when the moment has come, else waits another step.
    void check();

signals:
    void fired();

private:
    QDateTime m_due;
    QTimer m_step;
};
