#include "services/booking_event_notifications.h"

#include <qcoro/qcorofuture.h>
#include <QVariantMap>

#include "core/app_error.h"
#include "core/clock.h"
#include "data/app_database.h"
#include "data/booking_event_alerts.h"
#include "platform/native_channel.h"
#include "services/booking_sync_wire.h"

using namespace Qt::StringLiterals;

namespace {

const Json& entriesOf(const Json& list) {
    static const Json none = Json::array();
    return list.is_array() ? list : none;
}

void requireObject(const Json& entry) {
    if (!entry.is_object()) {
        throw AppError::type(u"اعلام رزرو آنلاین شکل درستی ندارد."_s);
    }
}

// Keeps the alerts in order of their key's first appearance, the latest alert of a key winning.
class AlertList {
public:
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
            if (!id) {
                continue;
            }
            const QString tracking = entryText(entry, "payment_tracking").value_or(QString()).trimmed();
            const bool awaitsReview = reviewList && entryText(entry, "status") == u"payment_review"_s;
            if (tracking.isEmpty() && !awaitsReview) {
                continue;  // a booking without a deposit report raises no alert
            }
            alerts.put(alertOf(slug, *id, tracking, entry));
        }
    };
    collect(pendingBookings, false);
    collect(reviews, true);
    return alerts.take();
}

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
    return answer.typeId() == QMetaType::Bool && answer.toBool();
}

QCoro::Task<> BookingEventNotifications::deliver(QString slug, Json pendingBookings, Json reviews) {
    // The shared account announces through the push channel and keys its events by the session's
    // device; it branches here on m_db.mode().
    try {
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
