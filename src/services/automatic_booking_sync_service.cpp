#include "services/automatic_booking_sync_service.h"

#include <qcoro/qcorofuture.h>
#include <QTimer>

#include "core/records.h"
#include "data/app_database.h"
#include "data/appointments.h"
#include "data/booking_import.h"
#include "data/catalogue.h"
#include "services/appointment_notification_service.h"
#include "services/booking_sync_settings.h"
#include "services/change_counter.h"
#include "services/mode_context.h"
#include "services/online_booking_service.h"

namespace {

// Finishes a run's promise however the coroutine that holds it leaves.
struct Finish {
    std::shared_ptr<QPromise<void>> promise;
    ~Finish() { promise->finish(); }
};

std::shared_ptr<QPromise<void>> startedPromise() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

// The sync's arguments from the stored settings, or nothing when this run stops before the sync.
std::optional<BookingSyncRequest> readRequest(AppDatabase& db, bool allowDisabled) {
    const BookingSettings settings = BookingImport(db).bookingSettings();
    if (!bookingSyncWanted(settings, allowDisabled)) {
        return std::nullopt;
    }
    QList<qint64> activeIds;
    for (const SalonService& service : Catalogue(db).services()) {
        if (service.active() && service.id()) {
            activeIds.append(*service.id());
        }
    }
    return bookingSyncRequest(settings, activeIds, allowDisabled);
}

}  // namespace

AutomaticBookingSyncService::AutomaticBookingSyncService(ModeContext& tree) : m_tree(tree) {}

AutomaticBookingSyncService& AutomaticBookingSyncService::instance() {
    return ModeContext::current().bookingSync();
}

void AutomaticBookingSyncService::start() {
    if (!m_periodic) {
        m_periodic = new QTimer(this);
        m_periodic->setInterval(m_timing.period);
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
    const bool shared = m_tree.mode() == AppMode::SharedAccount;
    if (shared && allowDisabled) {
        delete m_soon;
    }
    if (!m_running) {
        return startRun(allowDisabled);
    }
    if (!allowDisabled) {
        return *m_running;
    }
    if (shared) {
        // Every forcing caller during the run waits for the same single follow-up.
        if (!m_followUp) {
            auto done = startedPromise();
            m_followUp = done->future();
            runAfter(*m_running, done);
        }
        return *m_followUp;
    }
    auto done = startedPromise();
    const QFuture<void> handle = done->future();
    runAfter(*m_running, done);
    return handle;
}

void AutomaticBookingSyncService::requestSoon() {
    delete m_soon;
    m_soon = new QTimer(this);
    m_soon->setSingleShot(true);
    connect(m_soon, &QTimer::timeout, this, [this] {
        // Forgotten before the run, which would otherwise cancel the very timer that fired.
        QTimer* fired = m_soon;
        m_soon = nullptr;
        fired->deleteLater();
        syncNow(true);
    });
    m_soon->start(m_timing.soonDelay);
}

QFuture<void> AutomaticBookingSyncService::startRun(bool allowDisabled) {
    auto done = startedPromise();
    const QFuture<void> handle = done->future();
    m_running = handle;
    runThenClear(allowDisabled, done);
    return handle;
}

QCoro::Task<> AutomaticBookingSyncService::runThenClear(bool allowDisabled,
                                                        std::shared_ptr<QPromise<void>> done) {
    const Finish finish{done};
    QPointer<AutomaticBookingSyncService> self(this);
    QCoro::Task<> running = runOnce(allowDisabled);
    co_await std::move(running);
    // Cleared before the run's handle completes, so a chained caller starts a new run.
    if (self) {
        m_running.reset();
    }
}

QCoro::Task<> AutomaticBookingSyncService::runAfter(QFuture<void> running,
                                                    std::shared_ptr<QPromise<void>> done) {
    const Finish finish{done};
    QPointer<AutomaticBookingSyncService> self(this);
    co_await std::move(running);
    if (self) {
        m_followUp.reset();
        QFuture<void> next = syncNow(true);
        co_await std::move(next);
    }
}

QCoro::Task<> AutomaticBookingSyncService::runOnce(bool allowDisabled) {
    ModeContext& tree = m_tree;
    const std::chrono::milliseconds requestLimit = m_timing.requestLimit;
    bool synced = false;
    try {
        QFuture<std::optional<BookingSyncRequest>> reading =
            tree.store().run([allowDisabled](AppDatabase& db) { return readRequest(db, allowDisabled); });
        const std::optional<BookingSyncRequest> request = co_await std::move(reading);
        if (request) {
            OnlineBookingService client(tree, {.client = nullptr, .requestLimit = requestLimit});
            QCoro::Task<Json> syncing = client.sync(*request);
            co_await std::move(syncing);
            synced = true;
        }
    } catch (...) {
        // The sync stored its error; a failed read of the settings leaves no trace.
    }
    // The shared account plans no reminders: its tree skips this.
    if (synced && tree.mode() == AppMode::Local) {
        try {
            // Bookings imported by this run get their reminders.
            QFuture<void> ensuring =
                tree.store().run([](AppDatabase& db) { AppointmentBook(db).ensureAutomaticReminders(); });
            co_await std::move(ensuring);
            QFuture<void> planning = AppointmentNotificationService::instance().rescheduleAll();
            co_await std::move(planning);
        } catch (...) {
            // A reminder that was not planned now is planned at the next re-planning.
        }
    }
}

ChangeCounter& bookingSyncRevision() {
    return ModeContext::current().bookingSyncRevision();
}

void publishBookingSyncChange() {
    bookingSyncRevision().publish();
}
