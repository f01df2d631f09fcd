#include "data/booking_event_alerts.h"

#include "data/sql/sql_database.h"

using namespace Qt::StringLiterals;

void BookingEventAlerts::prepare() {
    createTable(*database());
}

void BookingEventAlerts::createTable(SqlExecutor& db) {
    db.execute(
        u"CREATE TABLE IF NOT EXISTS booking_event_alerts(event_key TEXT PRIMARY KEY, delivered_at TEXT NOT NULL)"_s);
}

QStringList BookingEventAlerts::unannounced(const QStringList& eventKeys) {
    // The shared account reads them from the server in chunks of keys instead; it branches here.
    const auto db = database();
    QStringList fresh;
    for (const QString& key : eventKeys) {
        if (db->rawQuery(u"SELECT event_key FROM booking_event_alerts WHERE event_key=? LIMIT 1"_s, {key})
                .isEmpty()) {
            fresh.append(key);
        }
    }
    return fresh;
}

void BookingEventAlerts::recordAnnounced(const QStringList& eventKeys, const QDateTime& moment) {
    const QString at = moment.toUTC().toString(Qt::ISODateWithMs);
    database()->transaction([&](SqlExecutor& txn) {
        for (const QString& key : eventKeys) {
            txn.execute(u"INSERT OR IGNORE INTO booking_event_alerts(event_key,delivered_at) VALUES(?,?)"_s,
                        {key, at});
        }
    });
}
