/*
 * Remembers in one table which booking events were announced and picks out of a list of event keys
 * those that have no row yet. prepare() makes the table; the reads and writes take it for granted,
 * so it has to come first. In the shared account it asks the server once per open database,
 * tracked by a process-wide list of weak pointers, and unannounced() reads keys in chunks rather
 * than one by one. recordAnnounced() then writes the rows that make the next unannounced() leave
 * those keys out.
 */
#include "data/booking_event_alerts.h"

#include <QSet>
#include <memory>
#include <mutex>
#include <vector>

#include "data/sql/sql_database.h"

using namespace Qt::StringLiterals;

namespace {

// OR IGNORE skips a key whose row exists, so its first delivered_at stays and a key repeated
// within one list does not fail the transaction.
const QString kInsert = u"INSERT OR IGNORE INTO booking_event_alerts(event_key,delivered_at) VALUES(?,?)"_s;

QString utcText(const QDateTime& moment) {
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

// The shared databases whose table this run of the program made already: every question to the
// server costs a request.
class PreparedDatabases {
public:
    // Whether the database was marked before; marks it.
    bool mark(const std::shared_ptr<SqlDatabase>& database) {
        std::lock_guard lock(m_mutex);
        for (const std::weak_ptr<SqlDatabase>& known : m_known) {
            // An expired entry locks to null, so a new database that happens to reuse a freed
            // address is not taken for a known one.
            if (known.lock() == database) {
                return true;
            }
        }
        std::erase_if(m_known, [](const std::weak_ptr<SqlDatabase>& known) { return known.expired(); });
        m_known.push_back(database);
        return false;
    }
    void forget(const std::shared_ptr<SqlDatabase>& database) {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_known,
                      [&](const std::weak_ptr<SqlDatabase>& known) { return known.lock() == database; });
    }

private:
    std::mutex m_mutex;
    std::vector<std::weak_ptr<SqlDatabase>> m_known;
};

// Initialised once even when threads race for it, and not deleted, so it stays usable while other
// statics are destroyed at exit.
PreparedDatabases& preparedDatabases() {
    static PreparedDatabases* const prepared = new PreparedDatabases;
    return *prepared;
}

}  // namespace

void BookingEventAlerts::prepare() {
    const auto db = database();
    if (mode() != AppMode::SharedAccount) {
        createTable(*db);
        return;
    }
    if (preparedDatabases().mark(db)) {
        return;
    }
    try {
        createTable(*db);
    } catch (...) {
        preparedDatabases().forget(db);  // asked again next time
        throw;
    }
}

void BookingEventAlerts::createTable(SqlExecutor& db) {
    db.execute(
        u"CREATE TABLE IF NOT EXISTS booking_event_alerts(event_key TEXT PRIMARY KEY, delivered_at TEXT NOT NULL)"_s);
}

QStringList BookingEventAlerts::unannounced(const QStringList& eventKeys) {
    const auto db = database();
    QStringList fresh;
    if (mode() == AppMode::SharedAccount) {
        // One request for up to kKeysPerQuery keys, instead of one per key.
        QSet<QString> recorded;
        // With 1200 keys the chunks hold 500, 500 and 200; the last one gets only as many
        // placeholders as it has keys.
        for (qsizetype from = 0; from < eventKeys.size(); from += kKeysPerQuery) {
            const QStringList chunk = eventKeys.mid(from, kKeysPerQuery);
            QVariantList arguments;
            for (const QString& key : chunk) {
                arguments.append(key);
            }
            const QString marks = QStringList(chunk.size(), u"?"_s).join(u',');
            for (const Row& row : db->rawQuery(
                     u"SELECT event_key FROM booking_event_alerts WHERE event_key IN (%1)"_s.arg(marks),
                     arguments)) {
                recorded.insert(rowText(row, u"event_key"));
            }
        }
        // Walks the caller's list instead of the rows found, which keeps its order; a key listed
        // twice comes back twice.
        for (const QString& key : eventKeys) {
            if (!recorded.contains(key)) {
                fresh.append(key);
            }
        }
        return fresh;
    }
    for (const QString& key : eventKeys) {
        if (db->rawQuery(u"SELECT event_key FROM booking_event_alerts WHERE event_key=? LIMIT 1"_s, {key})
                .isEmpty()) {
            fresh.append(key);
        }
    }
    return fresh;
}

void BookingEventAlerts::recordAnnounced(const QStringList& eventKeys, const QDateTime& moment) {
    const QString at = utcText(moment);
    database()->transaction([&](SqlExecutor& txn) {
        for (const QString& key : eventKeys) {
            txn.execute(kInsert, {key, at});
        }
    });
}

void BookingEventAlerts::recordAnnounced(const QString& eventKey, const QDateTime& moment) {
    database()->execute(kInsert, {eventKey, utcText(moment)});
}
