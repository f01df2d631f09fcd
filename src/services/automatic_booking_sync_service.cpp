#include "services/automatic_booking_sync_service.h"

#include <QTimer>

#include "services/change_counter.h"
#include "services/mode_context.h"

namespace {

constexpr int kPeriodMs = 30'000;
constexpr int kSoonDelayMs = 1'000;

}  // namespace

AutomaticBookingSyncService& AutomaticBookingSyncService::instance() {
    return ModeContext::current().bookingSync();
}

void AutomaticBookingSyncService::start() {
    if (!m_periodic) {
        m_periodic = new QTimer(this);
        m_periodic->setInterval(kPeriodMs);
        connect(m_periodic, &QTimer::timeout, this, [this] { syncNow(); });
        m_periodic->start();
    }
    syncNow();
}

void AutomaticBookingSyncService::stop() {
    delete m_periodic;
    delete m_soon;
}

QFuture<void> AutomaticBookingSyncService::syncNow(bool allowDisabled) {
    Q_UNUSED(allowDisabled);
    return QtFuture::makeReadyFuture();
}

void AutomaticBookingSyncService::requestSoon() {
    delete m_soon;
    m_soon = new QTimer(this);
    m_soon->setSingleShot(true);
    connect(m_soon, &QTimer::timeout, this, [this] {
        m_soon->deleteLater();
        syncNow(true);
    });
    m_soon->start(kSoonDelayMs);
}

ChangeCounter& bookingSyncRevision() {
    return ModeContext::current().bookingSyncRevision();
}

void publishBookingSyncChange() {
    bookingSyncRevision().publish();
}
