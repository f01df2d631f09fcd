#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "core/booking_slot.h"
#include "data/store_part.h"

class SqlExecutor;

// What a booking write asks of the conflict check besides the staff member and the time range.
struct BookingCheckOptions {
    std::optional<qint64> customerId;  // the customer must be free too
    std::optional<qint64> excludeId;   // the appointment being moved or re-activated
    bool workingHours = false;         // active staff member, range inside the opening hours
};

// A booking of the online booking page whose deposit is about to be approved.
struct OnlineBookingTime {
    QString remoteId;
    qint64 staffId = 0;
    QDateTime start;
    QDateTime end;
};

// When an appointment may be booked: the day's 30-minute grid with the reason each start cannot be
// booked, and the conflict check that every write of an appointment time runs in its transaction
// (the grid may be stale by the time the user saves).
class BookingAvailability : public StorePart {
public:
    using StorePart::StorePart;

    // The day's starts from the opening to the closing hour, each free or with the first reason
    // that holds: past, closed weekday, too late to finish, time off, booked, customer busy.
    QList<BookingSlot> bookingSlots(const QDateTime& day, qint64 durationMinutes, qint64 staffId,
                                    std::optional<qint64> customerId = std::nullopt);

    // Raises a state error when the range is not free; runs on the caller's open transaction.
    static void checkBooking(SqlExecutor& executor, qint64 staffId, const QDateTime& start,
                             const QDateTime& end, const BookingCheckOptions& options = {});

    // The free starts of the day's booking grid for the staff member and a service of
    // durationMinutes, in grid order.
    QList<QDateTime> availableSlots(const QDateTime& day, qint64 durationMinutes, qint64 staffId);

    // The conflict check for an online booking, its own imported appointment left out.
    void validateOnlineBooking(const OnlineBookingTime& booking);
};
