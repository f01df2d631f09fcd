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
#include "data/app_database.h"
#include "data/appointments.h"
#include "data/settings.h"
#include "platform/native_channel.h"
#include "services/due_timer.h"

using namespace Qt::StringLiterals;

namespace {

// The moment of a stored time, nothing when it does not read.
std::optional<QDateTime> timeOf(const Row& row, QStringView column) {
    try {
        return parseIsoDateTime(rowText(row, column));
    } catch (const AppError&) {
        return std::nullopt;
    }
}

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
    const QFuture<void> previous = m_chain;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    m_chain = done->future();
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
    try {
        QCoro::Task<> run = reschedule();
        co_await std::move(run);
    } catch (...) {
        // a failed run ends silently; the timers planned before the failure stay
    }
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
    auto reading = AppDatabase::instance().run([](AppDatabase& db) { return AppointmentBook(db).pendingReminders(); });
    const Rows rows = co_await reading;
    QCoro::Task<QSet<qint64>> knowing = knownIds();
    const QSet<qint64> known = co_await std::move(knowing);
    if (&AppDatabase::instance() != store) {
        co_return;
    }
    const QDateTime now = Clock::now();
    for (const Row& row : rows) {
        const qint64 id = rowInt(row, PendingReminderColumn::id);
        const std::optional<QDateTime> remindAt = timeOf(row, PendingReminderColumn::remindAt);
        const std::optional<QDateTime> start = timeOf(row, PendingReminderColumn::startAt);
        if (known.contains(id) || !remindAt || !start || *start <= now) {
            continue;
        }
        if (*remindAt > now) {
            auto* timer = new DueTimer(*remindAt, this);
            m_timers.insert(id, timer);
            connect(timer, &DueTimer::fired, this, [this, id, timer, row] {
                if (m_timers.value(id) == timer) {
                    m_timers.remove(id);
                }
                timer->deleteLater();
                show(row);  // never fails
            });
        } else {
            QCoro::Task<> showing = show(row);
            co_await std::move(showing);
        }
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
    const qint64 id = rowInt(row, PendingReminderColumn::id);
    const AppDatabase* store = &AppDatabase::instance();
    // Only a reminder still pending as it was planned shows: one marked done, switched off, moved or
    // whose appointment is no longer reserved does not.
    auto reading = AppDatabase::instance().run([](AppDatabase& db) { return AppointmentBook(db).pendingReminders(); });
    const Rows rows = co_await reading;
    const auto fresh = std::find_if(rows.begin(), rows.end(), [&](const Row& candidate) {
        return rowInt(candidate, PendingReminderColumn::id) == id &&
               rowText(candidate, PendingReminderColumn::remindAt) == rowText(row, PendingReminderColumn::remindAt) &&
               rowText(candidate, PendingReminderColumn::startAt) == rowText(row, PendingReminderColumn::startAt);
    });
    const std::optional<QDateTime> start =
        fresh == rows.end() ? std::nullopt : timeOf(*fresh, PendingReminderColumn::startAt);
    QCoro::Task<QSet<qint64>> knowing = knownIds();
    const QSet<qint64> known = co_await std::move(knowing);
    if (&AppDatabase::instance() != store || !start || *start <= Clock::now() || known.contains(id)) {
        co_return false;
    }
    if (!notify(title(*fresh), body(*fresh, *start))) {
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
        auto reading = AppDatabase::instance().run([](AppDatabase& db) { return SalonSettings(db).setting(kKnownIdsKey); });
        stored = co_await reading;
    } catch (...) {
        stored.reset();
    }
    co_return knownIdsFrom(stored);
}

bool AppointmentNotificationService::notify(const QString& title, const QString& body) {
    try {
        const QVariant reply =
            NativeChannel::running().invokeMethod(u"notify"_s, QVariantMap{{u"title"_s, title}, {u"body"_s, body}});
        return reply.typeId() == QMetaType::Bool && reply.toBool();
    } catch (...) {
        return false;
    }
}

QHash<qint64, QDateTime> AppointmentNotificationService::plannedReminders() const {
    QHash<qint64, QDateTime> planned;
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        planned.insert(it.key(), it.value()->due());
    }
    return planned;
}

void AppointmentNotificationService::checkTimers() {
    const QList<DueTimer*> timers = m_timers.values();
    for (DueTimer* timer : timers) {
        timer->check();
    }
}

void AppointmentNotificationService::cancelAll() {
    qDeleteAll(m_timers);
    m_timers.clear();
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
    return u"یادآوری نوبت "_s + (name.isNull() ? u"مشتری"_s : rowText(row, PendingReminderColumn::customerName));
}

QString AppointmentNotificationService::body(const Row& row, const QDateTime& start) {
    const QVariant service = row.value(PendingReminderColumn::serviceTitle);
    return (service.isNull() ? u"خدمت"_s : rowText(row, PendingReminderColumn::serviceTitle)) + u" • ساعت "_s +
           timeOfDay(start);
}
