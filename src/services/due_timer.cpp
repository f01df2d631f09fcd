#include "services/due_timer.h"

#include <algorithm>

#include "core/clock.h"

DueTimer::DueTimer(const QDateTime& due, QObject* parent) : QObject(parent), m_due(due) {
    m_step.setSingleShot(true);
    connect(&m_step, &QTimer::timeout, this, &DueTimer::check);
    // A moment already past fires on the next turn of the event loop, once the caller connected.
    m_step.start(int(std::clamp(Clock::now().msecsTo(m_due), qint64(0), kStepMs)));
}

void DueTimer::check() {
    const qint64 left = Clock::now().msecsTo(m_due);
    if (left <= 0) {
        m_step.stop();
        emit fired();
        return;
    }
    m_step.start(int(std::min(left, kStepMs)));
}
