#include "services/appointment_notification_service.h"

#include <qcoro/qcorofuture.h>
#include <QPromise>
#include <QVariantMap>
#include <algorithm>
#include <memory>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "core/json.h"
#include "core/let_go.h"
#include "data/app_database.h"
#include "data/appointments.h"
#include "data/settings.h"
#include "platform/native_channel.h"
#include "services/booking_notice.h"
#include "services/due_timer.h"

using namespace Qt::StringLiterals;

namespace {

// The decimal integer a JSON entry reads as, nothing for any other entry.
std::optional<qint64> idOf(const Json& entry) {
    const QString text = entry.is_string() ? toQString(entry.get<std::string>()) : toQString(entry.dump());
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(id) : std::nullopt;
}

}  // namespace

AppointmentNotificationService& AppointmentNotificationService::instance() {
    static AppointmentNotificationService service;
    return service;
}

QFuture<void> AppointmentNotificationService::rescheduleAll() {
    if (AppDatabase::instance().mode() != AppMode::Local) {
        return QtFuture::makeReadyFuture();  // the shared account raises no desktop reminders
    }
    if (m_runWaiting) {
        return m_chain;  // that run starts after this call and reads everything afresh
    }
    const QFuture<void> previous = m_chain;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    m_chain = done->future();
    m_runWaiting = true;
    // runAfter() never fails, so its task may go unawaited.
    [](AppointmentNotificationService* service, QFuture<void> before,
       std::shared_ptr<QPromise<void>> promise) -> QCoro::Task<> {
        QCoro::Task<> run = service->runAfter(std::move(before));
        co_await std::move(run);
        promise->finish();
    }(this, previous, done);
    return m_chain;
}

QCoro::Task<> AppointmentNotificationService::runAfter(QFuture<void> previous) {
    co_await previous;
    m_runWaiting = false;
    try {
        QCoro::Task<> run = reschedule();
        co_await std::move(run);
    } catch (...) {
        // a failed run ends silently; the reminders planned before the failure stay
    }
}

// One planning run's reading, made on a worker: the pending reminders whose appointment is still
// ahead and not yet shown, by their moments, those already due apart. A large salon has thousands.
struct AppointmentNotificationService::Plan {
    std::map<std::pair<qint64, qint64>, Planned> planned;
    QList<Due> dueNow;
    QSet<qint64> known;
};

AppointmentNotificationService::Plan AppointmentNotificationService::readPlan(AppDatabase& db,
                                                                              const QDateTime& now) {
    Plan plan;
    const Rows rows = AppointmentBook(db).pendingReminders();
    try {
        plan.known = knownIdsFrom(SalonSettings(db).setting(kKnownIdsKey));
    } catch (...) {
        // unreadable known ids count as none
    }
    const qint64 nowMs = now.toMSecsSinceEpoch();
    for (const Row& row : rows) {
        const qint64 id = rowInt(row, PendingReminderColumn::id);
        const std::optional<QDateTime> remindAt = rowTime(row, PendingReminderColumn::remindAt);
        const std::optional<QDateTime> start = rowTime(row, PendingReminderColumn::startAt);
        if (!remindAt || !start || *start <= now || plan.known.contains(id)) {
            continue;
        }
        const qint64 remindAtMs = remindAt->toMSecsSinceEpoch();
        if (remindAtMs > nowMs) {
            plan.planned.emplace(std::pair(remindAtMs, id), Planned{*remindAt, row});
        } else {
            plan.dueNow.append({id, *start, row});
        }
    }
    return plan;
}

QCoro::Task<> AppointmentNotificationService::reschedule() {
    cancelAll();
    // A run belongs to the store it started on; when another store runs meanwhile, it stops.
    const AppDatabase* store = &AppDatabase::instance();
    auto ensured =
        AppDatabase::instance().run([](AppDatabase& db) { AppointmentBook(db).ensureAutomaticReminders(); });
    co_await ensured;
    if (&AppDatabase::instance() != store) {
        co_return;
    }
    const QDateTime now = Clock::now();
    auto reading = AppDatabase::instance().run([now](AppDatabase& db) { return Parcel(readPlan(db, now)); });
    Parcel<Plan> reply = co_await reading;
    if (&AppDatabase::instance() != store) {
        co_return;
    }
    // Its parts move out whole: nothing of it is copied here.
    Plan plan = reply.take();
    m_planned = std::move(plan.planned);
    armTimer();
    // The reminders due already were read just now: each shows without a read of its own.
    for (const Due& due : std::as_const(plan.dueNow)) {
        bool shown = false;
        try {
            QCoro::Task<bool> showing = showOnce(due, plan.known, store);
            shown = co_await std::move(showing);
        } catch (...) {
            // nothing in the reminders reports to the user
        }
        emit settled(due.id, shown);
    }
    letGoElsewhere(std::move(plan));
}

QCoro::Task<bool> AppointmentNotificationService::showOnce(const Due& due, QSet<qint64>& known,
                                                           const AppDatabase* store) {
    if (!NativeChannel::isRunning() || &AppDatabase::instance() != store || due.start <= Clock::now() ||
        known.contains(due.id)) {
        co_return false;
    }
    QCoro::Task<bool> delivering = deliver(due.id, due.row, due.start);
    const bool shown = co_await std::move(delivering);
    if (shown) {
        known.insert(due.id);
    }
    co_return shown;
}

void AppointmentNotificationService::armTimer() {
    delete std::exchange(m_timer, nullptr);
    if (m_planned.empty()) {
        return;
    }
    m_timer = new DueTimer(m_planned.begin()->second.remindAt, this);
    connect(m_timer, &DueTimer::fired, this, &AppointmentNotificationService::showDue);
}

void AppointmentNotificationService::showDue() {
    const qint64 now = Clock::now().toMSecsSinceEpoch();
    QList<Row> due;
    while (!m_planned.empty() && m_planned.begin()->first.first <= now) {
        due.append(std::move(m_planned.begin()->second.row));
        m_planned.erase(m_planned.begin());
    }
    // The timer that fired goes later: this runs inside its signal.
    if (m_timer) {
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    armTimer();
    for (const Row& row : due) {
        show(row);  // never fails
    }
}

QCoro::Task<> AppointmentNotificationService::show(Row row) {
    const qint64 id = rowInt(row, PendingReminderColumn::id);
    bool shown = false;
    try {
        QCoro::Task<bool> showing = showIfDue(std::move(row));
        shown = co_await std::move(showing);
    } catch (...) {
        // nothing in the reminders reports to the user
    }
    emit settled(id, shown);
}

QCoro::Task<bool> AppointmentNotificationService::showIfDue(Row row) {
    if (!NativeChannel::isRunning()) {
        co_return false;  // nowhere to show it, so nothing to read
    }
    const qint64 id = rowInt(row, PendingReminderColumn::id);
    const AppDatabase* store = &AppDatabase::instance();
    // Only a reminder still pending as it was planned shows: one marked done, switched off, moved or
    // whose appointment is no longer reserved does not.
    auto reading = AppDatabase::instance().run(
        [id](AppDatabase& db) { return AppointmentBook(db).pendingReminder(id); });
    const std::optional<Row> fresh = co_await reading;
    const bool unchanged =
        fresh &&
        rowText(*fresh, PendingReminderColumn::remindAt) == rowText(row, PendingReminderColumn::remindAt) &&
        rowText(*fresh, PendingReminderColumn::startAt) == rowText(row, PendingReminderColumn::startAt);
    const std::optional<QDateTime> start =
        unchanged ? rowTime(*fresh, PendingReminderColumn::startAt) : std::nullopt;
    QCoro::Task<QSet<qint64>> knowing = knownIds();
    const QSet<qint64> known = co_await std::move(knowing);
    if (&AppDatabase::instance() != store || !start || *start <= Clock::now() || known.contains(id)) {
        co_return false;
    }
    QCoro::Task<bool> delivering = deliver(id, *fresh, *start);
    co_return co_await std::move(delivering);
}

QCoro::Task<bool> AppointmentNotificationService::deliver(qint64 id, const Row& row, const QDateTime& start) {
    if (!notify(title(row), body(row, start))) {
        co_return false;  // not recorded: the next planning run tries again
    }
    // Read and written in one step, so that two balloons at once both stay recorded.
    auto saving = AppDatabase::instance().run([id](AppDatabase& db) {
        SalonSettings settings(db);
        settings.saveSetting(kKnownIdsKey, knownIdsWith(knownIdsFrom(settings.setting(kKnownIdsKey)), id));
    });
    co_await saving;
    co_return true;
}

QCoro::Task<QSet<qint64>> AppointmentNotificationService::knownIds() {
    std::optional<QString> stored;
    try {
        auto reading = AppDatabase::instance().run(
            [](AppDatabase& db) { return SalonSettings(db).setting(kKnownIdsKey); });
        stored = co_await reading;
    } catch (...) {
        stored.reset();
    }
    co_return knownIdsFrom(stored);
}

bool AppointmentNotificationService::showBookingAlert(const QString& title, const QString& body) {
    BookingNoticeBoard::instance().setNotice(BookingNotice{title, body});
    return notify(title, body);
}

bool AppointmentNotificationService::notify(const QString& title, const QString& body) {
    try {
        const QVariant reply = NativeChannel::running().invokeMethod(
            u"notify"_s, QVariantMap{{u"title"_s, title}, {u"body"_s, body}});
        return reply.typeId() == QMetaType::Bool && reply.toBool();
    } catch (...) {
        return false;
    }
}

QHash<qint64, QDateTime> AppointmentNotificationService::plannedReminders() const {
    QHash<qint64, QDateTime> planned;
    for (const auto& [key, reminder] : m_planned) {
        planned.insert(key.second, reminder.remindAt);
    }
    return planned;
}

void AppointmentNotificationService::checkTimers() {
    if (m_timer) {
        m_timer->check();
    }
}

void AppointmentNotificationService::cancelAll() {
    delete std::exchange(m_timer, nullptr);
    // A large salon plans thousands of reminders ahead.
    letGoElsewhere(std::exchange(m_planned, {}));
}

QSet<qint64> AppointmentNotificationService::knownIdsFrom(const std::optional<QString>& stored) {
    QSet<qint64> known;
    const Json list = Json::parse(toStd(stored.value_or(u"[]"_s)), nullptr, false);
    if (!list.is_array()) {
        return known;
    }
    for (const Json& entry : list) {
        if (const std::optional<qint64> id = idOf(entry)) {
            known.insert(*id);
        }
    }
    return known;
}

QString AppointmentNotificationService::knownIdsWith(const QSet<qint64>& known, qint64 id) {
    QList<qint64> ids(known.begin(), known.end());
    if (!known.contains(id)) {
        ids << id;
    }
    std::sort(ids.begin(), ids.end());
    if (ids.size() > kKnownLimit) {
        ids.remove(0, ids.size() - kKnownLimit);
    }
    Json list = Json::array();
    for (const qint64 kept : ids) {
        list.push_back(kept);
    }
    return toQString(list.dump());
}

QString AppointmentNotificationService::title(const Row& row) {
    const QVariant name = row.value(PendingReminderColumn::customerName);
    return u"یادآوری نوبت "_s +
           (name.isNull() ? u"مشتری"_s : rowText(row, PendingReminderColumn::customerName));
}

QString AppointmentNotificationService::body(const Row& row, const QDateTime& start) {
    const QVariant service = row.value(PendingReminderColumn::serviceTitle);
    return (service.isNull() ? u"خدمت"_s : rowText(row, PendingReminderColumn::serviceTitle)) +
           u" • ساعت "_s + timeOfDay(start);
}
