/*
 * Turns the bookings of a sync reply into alerts, drops those already in the announcement log,
 * shows one notification for the rest and logs their keys only after it was shown. The mode picks
 * the path: local mode calls the injected notify, while the shared account prefixes the keys with
 * the device, asks the push service first and then falls back. Reading and writing the log are
 * separate database jobs, with the notification between them. Both paths swallow every error, so
 * an unlogged key is what brings an alert back.
 */
#include "services/booking_event_notifications.h"

#include <qcoro/qcorofuture.h>
#include <QVariantMap>

#include "core/app_error.h"
#include "core/clock.h"
#include "data/app_database.h"
#include "data/booking_event_alerts.h"
#include "platform/native_channel.h"
#include "services/appointment_notification_service.h"
#include "services/booking_sync_wire.h"
#include "services/mode_context.h"
#include "services/shared/booking_push_service.h"
#include "services/shared/web_session.h"

using namespace Qt::StringLiterals;

namespace {

const Json& entriesOf(const Json& list) {
    static const Json none = Json::array();
    return list.is_array() ? list : none;
}

// The throw leaves bookingAlerts altogether: one malformed element gives up the alerts of the
// whole list, not just its own.
void requireObject(const Json& entry) {
    if (!entry.is_object()) {
        throw AppError::type(u"اعلام رزرو آنلاین شکل درستی ندارد."_s);
    }
}

// Keeps the alerts in order of their key's first appearance, the latest alert of a key winning.
class AlertList {
public:
    // Replaces in place rather than appending, so putting keys A, B, A gives two alerts, A with
    // the later content and then B.
    void put(BookingAlert alert) {
        for (BookingAlert& kept : m_alerts) {
            if (kept.eventKey == alert.eventKey) {
                kept = std::move(alert);
                return;
            }
        }
        m_alerts.append(std::move(alert));
    }
    QList<BookingAlert> take() { return std::move(m_alerts); }

private:
    QList<BookingAlert> m_alerts;
};

// Expects tracking already trimmed. Slug "rose", id "7" and tracking "123" give the key
// "rose|payment|7|123", so a second report with another tracking on the same booking is a new
// event. A blank name gets the generic customer label.
BookingAlert alertOf(const QString& slug, const QString& id, const QString& tracking, const Json& entry) {
    const QString name = entryText(entry, "customer_name").value_or(QString());
    return {slug + u"|payment|"_s + id + u'|' + tracking, true, name.trimmed().isEmpty() ? u"مشتری"_s : name};
}

QStringList eventKeysOf(const QList<BookingAlert>& alerts) {
    QStringList keys;
    for (const BookingAlert& alert : alerts) {
        keys.append(alert.eventKey);
    }
    return keys;
}

}  // namespace

QList<BookingAlert> bookingAlerts(const QString& slug, const Json& pendingBookings, const Json& reviews) {
    AlertList alerts;
    const auto collect = [&](const Json& list, bool reviewList) {
        for (const Json& entry : entriesOf(list)) {
            requireObject(entry);
            const std::optional<QString> id = entryText(entry, "id");
            // Without an id the key could not tell this booking from others, so the entry is
            // skipped while the rest still count.
            if (!id) {
                continue;
            }
            const QString tracking = entryText(entry, "payment_tracking").value_or(QString()).trimmed();
            // The status matters only in the review list; a pending booking needs a tracking of
            // its own to raise an alert.
            const bool awaitsReview = reviewList && entryText(entry, "status") == u"payment_review"_s;
            if (tracking.isEmpty() && !awaitsReview) {
                continue;  // a booking without a deposit report raises no alert
            }
            alerts.put(alertOf(slug, *id, tracking, entry));
        }
    };
    // Pending bookings go first because a later put wins: for an equal key the review entry
    // replaces the content but keeps the place.
    collect(pendingBookings, false);
    collect(reviews, true);
    return alerts.take();
}

// Expects at least one alert. A single one is named by its customer; several are only counted, so
// three alerts with two payments read as 1 booking request and 2 deposit reports.
BookingAlertNotice bookingAlertNotice(const QList<BookingAlert>& fresh) {
    BookingAlertNotice notice{u"اعلام واریز جدید — نیازمند تأیید"_s, {}};
    if (fresh.size() == 1) {
        notice.body = fresh.first().customerLabel + u" • برای بررسی، بخش رزرو آنلاین را باز کنید."_s;
        return notice;
    }
    qsizetype payments = 0;
    for (const BookingAlert& alert : fresh) {
        payments += alert.isPayment ? 1 : 0;
    }
    notice.body = QString::number(fresh.size() - payments) + u" درخواست رزرو و "_s +
                  QString::number(payments) + u" اعلام واریز جدید؛ بخش رزرو آنلاین را بررسی کنید."_s;
    return notice;
}

BookingEventNotifications::BookingEventNotifications(AppDatabase& db, Notify notify)
    : m_db(db), m_notify(std::move(notify)) {}

bool BookingEventNotifications::windowsNotify(const QString& title, const QString& body) {
    const QVariant answer = NativeChannel::running().invokeMethod(
        u"notify"_s, QVariantMap{{u"title"_s, title}, {u"body"_s, body}});
    // The type is checked first because toBool() would also turn other values, such as the number
    // 1, into true.
    return answer.typeId() == QMetaType::Bool && answer.toBool();
}

QCoro::Task<> BookingEventNotifications::deliver(QString slug, Json pendingBookings, Json reviews) {
    if (m_db.mode() == AppMode::SharedAccount) {
        QCoro::Task<> delivering =
            deliverShared(std::move(slug), std::move(pendingBookings), std::move(reviews));
        co_await std::move(delivering);
        co_return;
    }
    try {
        // The job holds copies of its input, so it does not lean on the coroutine's variables.
        // Filtering the alerts by the returned keys keeps their order of appearance.
        QFuture<QList<BookingAlert>> reading = m_db.run([slug, pendingBookings, reviews](AppDatabase& db) {
            BookingEventAlerts log(db);
            log.prepare();
            const QList<BookingAlert> alerts = bookingAlerts(slug, pendingBookings, reviews);
            const QStringList freshKeys =
                alerts.isEmpty() ? QStringList() : log.unannounced(eventKeysOf(alerts));
            QList<BookingAlert> fresh;
            for (const BookingAlert& alert : alerts) {
                if (freshKeys.contains(alert.eventKey)) {
                    fresh.append(alert);
                }
            }
            return fresh;
        });
        const QList<BookingAlert> fresh = co_await std::move(reading);
        if (!fresh.isEmpty()) {
            // One notification for all new alerts, recorded only once it was shown.
            const BookingAlertNotice notice = bookingAlertNotice(fresh);
            if (m_notify(notice.title, notice.body)) {
                // The time is taken here, after the notification was shown, not when the job gets
                // to run.
                QFuture<void> recording =
                    m_db.run([keys = eventKeysOf(fresh), at = Clock::now()](AppDatabase& db) {
                        BookingEventAlerts(db).recordAnnounced(keys, at);
                    });
                co_await std::move(recording);
            }
        }
    } catch (...) {
        // An alert that was not recorded comes again with the next sync.
    }
}

QCoro::Task<> BookingEventNotifications::deliverShared(QString slug, Json pendingBookings, Json reviews) {
    try {
        QList<BookingAlert> alerts = bookingAlerts(slug, pendingBookings, reviews);
        if (!alerts.isEmpty()) {
            // Every device of the salon is told of an event once.
            const QString device =
                jsonMemberText(ModeContext::current().heldWebSession()->state(), "device_id")
                    .value_or(u"session"_s);
            // The prefix must be in place before any key is looked up, shown or logged, as all
            // these steps compare the same text, for example "dev1|rose|payment|7|123".
            for (BookingAlert& alert : alerts) {
                alert.eventKey = device + u'|' + alert.eventKey;
            }
            QFuture<QStringList> reading = m_db.run([keys = eventKeysOf(alerts)](AppDatabase& db) {
                BookingEventAlerts log(db);
                log.prepare();
                return log.unannounced(keys);
            });
            const QStringList unrecordedKeys = co_await std::move(reading);
            const QSet<QString> unrecorded(unrecordedKeys.begin(), unrecordedKeys.end());

            BookingPushService push = BookingPushService::running();
            QStringList shownByPlatform;
            QList<BookingAlert> fresh;
            // Each alert takes one of three ways: shown by the platform, it only needs logging;
            // not shown and not logged, it is fresh; logged already, it is dropped. The platform's
            // answer is asked first, so a key it has shown is never announced again here, even
            // when the log lacks it.
            for (const BookingAlert& alert : alerts) {
                if (push.wasShown(alert.eventKey)) {
                    shownByPlatform.append(alert.eventKey);
                } else if (unrecorded.contains(alert.eventKey)) {
                    fresh.append(alert);
                }
            }
            // Logged before the fresh alerts are shown, so a failure in showing those cannot lose
            // these records.
            if (!shownByPlatform.isEmpty()) {
                QFuture<void> recording =
                    m_db.run([keys = shownByPlatform, at = Clock::now()](AppDatabase& db) {
                        BookingEventAlerts log(db);
                        for (const QString& key : keys) {
                            log.recordAnnounced(key, at);
                        }
                    });
                co_await std::move(recording);
            }
            if (!fresh.isEmpty()) {
                const BookingAlertNotice notice = bookingAlertNotice(fresh);
                std::optional<bool> shown = push.show(eventKeysOf(fresh), notice.title, notice.body);
                // An empty answer differs from false: only the empty one leads to the fallback,
                // while false means the push channel did not show it, and nothing is logged.
                if (!shown) {
                    // No push channel on this platform: the banner and the desktop notification.
                    shown = AppointmentNotificationService::instance().showBookingAlert(notice.title,
                                                                                        notice.body);
                }
                if (*shown) {
                    QFuture<void> recording =
                        m_db.run([keys = eventKeysOf(fresh), at = Clock::now()](AppDatabase& db) {
                            BookingEventAlerts(db).recordAnnounced(keys, at);
                        });
                    co_await std::move(recording);
                }
            }
        }
    } catch (...) {
        // An alert that was not recorded comes again with the next sync.
    }
}
