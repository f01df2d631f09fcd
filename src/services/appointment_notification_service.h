#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <map>
#include <optional>
#include <utility>

#include "core/row.h"

class AppDatabase;
class DueTimer;

// The desktop reminders before the coming appointments (local mode): the pending reminders planned
// by their moments under one timer for the earliest, a balloon through the runner's notify when it
// falls due, and the ids already shown kept in the setting notification_known_reminders so that each
// shows once, also across restarts. A reminder switched off or marked done is no longer pending, so
// it never shows. In shared-account mode nothing is planned; there the booking alerts reach the
// in-app notice and the desktop here.
class AppointmentNotificationService : public QObject {
    Q_OBJECT
public:
    static constexpr int kKnownLimit = 300;
    static inline const QString kKnownIdsKey = QStringLiteral("notification_known_reminders");

    // Balloons go through the runner's channel; without one nothing shows (and nothing is recorded,
    // so the reminders show once a channel is there).
    static AppointmentNotificationService& instance();

    // Queues one planning run behind the one under way (a run still waiting to start serves every
    // later call); completes when it has ended. Never fails.
    QFuture<void> rescheduleAll();
    // The planned reminders' ids with their moments (tests).
    QHash<qint64, QDateTime> plannedReminders() const;
    // The timer looks at the clock now (tests; a wake of the machine does it within a step).
    void checkTimers();
    // Cancels every planned reminder (the end of a test).
    void cancelAll();

    // Shared-account mode's booking alert: the in-app notice first (the shared account's banner
    // shows it at once), then the desktop notification; true only when the runner showed it.
    bool showBookingAlert(const QString& title, const QString& body);

    // The known ids of a stored value: a JSON list whose entries read as decimal integers; anything
    // unreadable counts as none.
    static QSet<qint64> knownIdsFrom(const std::optional<QString>& stored);
    // The stored value after id was shown: ascending, the highest kKnownLimit kept.
    static QString knownIdsWith(const QSet<qint64>& known, qint64 id);
    // The balloon's title and body for a pending reminder row.
    static QString title(const Row& row);
    static QString body(const Row& row, const QDateTime& start);

signals:
    // A due reminder was looked at: shown (and recorded) or passed over.
    void settled(qint64 reminderId, bool shown);

private:
    AppointmentNotificationService() = default;

    struct Planned {
        QDateTime remindAt;
        Row row;
    };
    // A reminder whose moment had come when it was read.
    struct Due {
        qint64 id;
        QDateTime start;
        Row row;
    };
    struct Plan;
    static Plan readPlan(AppDatabase& db, const QDateTime& now);

    QCoro::Task<> runAfter(QFuture<void> previous);
    QCoro::Task<> reschedule();
    // A reminder of the planning run's reading, due then, shown unless already shown (known, to
    // which it is added) or its appointment has begun since; true when the runner showed it.
    QCoro::Task<bool> showOnce(const Due& due, QSet<qint64>& known, const AppDatabase* store);
    // A reminder whose moment came later, read afresh first.
    QCoro::Task<> show(Row row);
    QCoro::Task<bool> showIfDue(Row row);
    // Shows the balloon and records the reminder as shown; false when the runner did not show it.
    QCoro::Task<bool> deliver(qint64 id, const Row& row, const QDateTime& start);
    QCoro::Task<QSet<qint64>> knownIds();
    bool notify(const QString& title, const QString& body);
    // Shows the reminders whose moment has come, then waits for the next.
    void showDue();
    void armTimer();

    // The planned reminders by their moments in milliseconds since the epoch (ties by id): ordering
    // local times would convert both at every comparison.
    std::map<std::pair<qint64, qint64>, Planned> m_planned;
    DueTimer* m_timer = nullptr;
    QFuture<void> m_chain = QtFuture::makeReadyFuture();
    bool m_runWaiting = false;
};
