#pragma once

#include <QDateTime>
#include <QString>

#include "core/json.h"
#include "data/store_part.h"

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

// Online bookings imported into the appointment book, and the snapshot the booking page is built from.
class BookingImport : public StorePart {
public:
    using StorePart::StorePart;

    // The JSON values are what the booking sync sends and receives as they are.

    // One transaction: the appointment imported before for the remote id, or a new reserved
    // appointment after the staff member's conflict check (time off, other appointments), with the
    // customer found by the exact phone or created. Returns the appointment's id.
    qint64 importOnlineBooking(const OnlineBooking& booking);
    bool onlineBookingImported(const QString& remoteId);
    // Applies the booking site's changes (a list of objects id, status, start_at, end_at) to imported
    // appointments in one transaction; a refused change rolls back the whole list.
    void applyOnlineBookingRemoteUpdates(const Json& updates);
    // The states of imported appointments that are done, cancelled or no-show: a list of objects
    // remote_id, status, amount, service_name, staff_name, performed_at.
    Json onlineBookingStatusUpdates();
    // What the booking page is built from: services, staff, staff_services, hours, busy, time_off,
    // loyalty and loyalty_settings.
    Json onlineBookingSnapshot();
};
