#pragma once

#include <QStringList>

#include "core/json.h"

class AppDatabase;

// What one import of pending bookings leaves for the sync to tell the booking service.
struct BookingImportBatch {
    // The remote ids to acknowledge: every booking imported now or before, in the reply's order.
    QStringList acknowledgeIds;
    // The start_at of every booking imported now, as received.
    QStringList newStartTimes;
    // A copy of every booking whose import failed, with import_error added (reasonText()).
    Json failures = Json::array();
};

// Turns the pending bookings of a sync reply into reserved appointments, one at a time and each in
// a transaction of its own: a failing booking is reported and left unacknowledged, so the booking
// service offers it again, and the others still import. Fails only when the list or one of its
// elements is not an object of the reply's shape. Runs on the database pool.
BookingImportBatch importPendingBookings(AppDatabase& db, const Json& pendingBookings);
