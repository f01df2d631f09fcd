#pragma once

#include <QDateTime>
#include <QString>

#include "core/json.h"

class SqlExecutor;

// A pending booking of the online booking page, as the booking sync hands it over for import.
struct OnlineBooking {
    QString remoteId;
    QString customerName;
    QString phone;
    qint64 serviceId = 0;
    qint64 staffId = 0;
    QDateTime start;
    QDateTime end;
};

// The remote updates (objects with id, status and optional start_at and end_at) that would change an
// imported appointment: those of imported, not yet done appointments whose status is "completed", or
// a "cancelled" or "no_show" that differs from the stored status, or a time that differs from the
// stored instant. The shared account sends only these, so an update that repeats the stored state
// cannot fail a batch on a slot that has since become blocked.
Json remoteUpdatesThatChange(SqlExecutor& executor, const Json& updates);
