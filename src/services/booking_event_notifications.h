#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <functional>

#include "core/json.h"

class AppDatabase;

// One booking event to announce: a deposit report that awaits the salon's review.
struct BookingAlert {
    QString eventKey;  // link id, "|payment|", booking id, "|", trimmed payment tracking
    bool isPayment = true;
    QString customerLabel;
};

// The alerts of a sync: the pending bookings that carry a payment tracking and the review entries
// that await a payment review or carry a tracking; one per event key in order of first appearance,
// a review entry's name winning over its pending booking's. Refuses an element that is not an
// object.
QList<BookingAlert> bookingAlerts(const QString& slug, const Json& pendingBookings, const Json& reviews);

// The title and body of the one notification that announces the new alerts.
struct BookingAlertNotice {
    QString title;
    QString body;
};
BookingAlertNotice bookingAlertNotice(const QList<BookingAlert>& fresh);

// Raises at most one desktop notification per sync for the deposit reports the salon has not been
// told about, and records them once it was shown; a refused notification records nothing, so the
// next sync announces them again. The shared account keys the events by the session's device (each
// device of the salon is told once), asks the push channel first and falls back to the booking
// notice and the runner's notify.
class BookingEventNotifications {
public:
    // Shows a notification (local mode); true only when it was shown.
    using Notify = std::function<bool(const QString& title, const QString& body)>;

    explicit BookingEventNotifications(AppDatabase& db, Notify notify = windowsNotify);

    // Never fails: a database or channel error ends the delivery silently.
    QCoro::Task<> deliver(QString slug, Json pendingBookings, Json reviews);

    // The runner's notify: true only when the runner answers true. A channel error passes on.
    static bool windowsNotify(const QString& title, const QString& body);

private:
    QCoro::Task<> deliverShared(QString slug, Json pendingBookings, Json reviews);

    AppDatabase& m_db;
    Notify m_notify;
};
