#pragma once

#include <QDateTime>
#include <QStringList>

#include "data/store_part.h"

class SqlExecutor;

// The booking events (deposit reports) the salon has been told about: the table
// booking_event_alerts, kept outside the versioned schema and made on first use (in the shared
// account on the server, once per database a run of the program opens). Rows are never deleted, so
// an event is announced once for good.
class BookingEventAlerts : public StorePart {
public:
    // The most keys one shared-account read asks about.
    static constexpr qsizetype kKeysPerQuery = 500;

    using StorePart::StorePart;

    // Makes the table when it is missing.
    void prepare();
    // The table the alerts keep, made on first use rather than by the versioned schema.
    static void createTable(SqlExecutor& db);
    // The keys that have no row, in their order.
    QStringList unannounced(const QStringList& eventKeys);
    // Records the keys as announced at the moment (kept as UTC text ending in "Z"), in one
    // transaction; a key recorded before keeps its first time.
    void recordAnnounced(const QStringList& eventKeys, const QDateTime& moment);
    // Records one key at once, outside any transaction (an event the push channel showed itself).
    void recordAnnounced(const QString& eventKey, const QDateTime& moment);
};
