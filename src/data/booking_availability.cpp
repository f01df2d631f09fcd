/*
 * Decides whether a staff member can be booked at a given time, by two routes that share the same
 * overlap and opening-hours rules. bookingSlots() lays a grid over one day and marks each start
 * with the reason it cannot be taken, and availableSlots() keeps just the free starts.
 * checkBooking() tests one exact period and throws at the first conflict; it reads through the
 * executor it is given, so a caller can run it inside its own transaction. validateOnlineBooking()
 * feeds it an online request. Nothing here writes, so a free slot is not held for anyone and the
 * check has to be repeated when booking.
 */
#include "data/booking_availability.h"

#include <QStringList>
#include <algorithm>
#include <tuple>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/money_limit.h"
#include "data/app_database.h"
#include "data/settings.h"
#include "data/sql/sql_database.h"
#include "data/staff_records.h"

using namespace Qt::StringLiterals;

namespace {

// The step does not depend on the service's duration: a 45-minute service is still offered at
// 9:00, 9:30 and 10:00.
constexpr qint64 kGridStepSeconds = 30 * 60;

// Appointments of these states block nothing.
const QString kBlocking = u"status NOT IN ('cancelled','no_show')"_s;

// An appointment that overlaps [from, to), bound as (to, from). The "+" keeps the start out of the
// index choice, so the read goes by the end: only appointments ending after from, not the whole
// history before to (an appointment may have started days earlier).
const QString kOverlaps = u"+start_at<? AND end_at>?"_s;

// opening_hour, closing_hour and closed_weekdays as the store keeps them (texts or other values).
struct OpeningHours {
    // Both hours are replaced in from() by what openingHoursOf() returns.
    int opening = 9;
    int closing = 21;
    QStringList closedDays;

    static OpeningHours from(const Row& hours) {
        OpeningHours result;
        std::tie(result.opening, result.closing) = openingHoursOf(hours);
        const QString closed = rowText(hours, u"closed_weekdays");
        // Split without trimming: " 6" closes nothing.
        result.closedDays = closed.isEmpty() ? QStringList() : closed.split(u',');
        return result;
    }

    // Qt counts weekdays from 1 for Monday to 7 for Sunday, so a stored "5,7" closes Friday and
    // Sunday. The comparison is by exact text.
    bool isClosed(QDate day) const { return closedDays.contains(QString::number(day.dayOfWeek())); }

    // The day at the whole hour (an hour past 23 runs into the next day).
    static QDateTime at(QDate day, int hour) {
        // Rounds down for negative hours too, so that rest stays within 0 to 23 as QTime needs.
        // Hour 26 gives day +1 and rest 2; hour 24 gives day +1 and rest 0; hour -1 gives day -1
        // and rest 23, where plain division would give day 0 and an invalid time.
        const int days = hour >= 0 ? hour / 24 : -((23 - hour) / 24);
        const QDate date = day.addDays(days);
        const int rest = hour - days * 24;
        const QDateTime wall(date, QTime(rest, 0));
        // A wall time can be invalid when a clock change skips that hour; the hours are then
        // counted as elapsed time from the start of the day.
        return wall.isValid() ? wall : date.startOfDay().addSecs(qint64(rest) * 3600);
    }
};

// A taken period, for appointments and time off alike. The end is exclusive, and staffId later
// tells a staff conflict from a customer conflict.
struct Busy {
    qint64 staffId;
    QDateTime start;
    QDateTime end;
};

bool exists(SqlExecutor& executor, const QString& sql, const QVariantList& arguments) {
    return !executor.rawQuery(sql, arguments).isEmpty();
}

}  // namespace

// Blocked starts stay in the result with their reason, so the caller gets the day's whole grid.
// The time of day in the day argument is ignored.
QList<BookingSlot> BookingAvailability::bookingSlots(const QDateTime& day, qint64 durationMinutes,
                                                     qint64 staffId, std::optional<qint64> customerId) {
    if (durationMinutes < 1) {
        throw AppError::argument(u"مدت خدمت و فاصله ساعتها باید مثبت باشد."_s);
    }
    // A booking fits in a day; far longer, its end would not even be a date and the slot read as free.
    checkBound(kServiceMinutes, durationMinutes);
    const OpeningHours hours = OpeningHours::from(SalonSettings(store()).businessHours());
    const QDate date = day.date();
    const QDateTime dayStart = startOfLocalDay(date);
    const QDateTime dayEnd = startOfLocalDay(date.addDays(1));
    const QString from = isoLocalText(dayStart);
    const QString to = isoLocalText(dayEnd);

    // One read for the whole day. The staff member's rows come first; the customer's rows with other
    // staff follow, so a slot both overlap reads as booked.
    QString sql =
        u"SELECT staff_id, start_at, end_at FROM appointments "
        "WHERE staff_id=? AND %1 AND %2"_s.arg(kBlocking, kOverlaps);
    // The later bound comes first because kOverlaps tests the start before the end: the start must
    // lie before the day's end, and the end after the day's start.
    QVariantList arguments{staffId, to, from};
    if (customerId) {
        sql +=
            u" UNION ALL SELECT staff_id, start_at, end_at FROM appointments "
            "WHERE customer_id=? AND staff_id<>? AND %1 AND %2"_s.arg(kBlocking, kOverlaps);
        // The values follow the order of the placeholders in the second SELECT. Its staff_id<>?
        // leaves out rows that the first SELECT already returned.
        arguments << *customerId << staffId << to << from;
    }
    QList<Busy> booked;
    for (const Row& row : database()->rawQuery(sql, arguments)) {
        booked.append({rowInt(row, u"staff_id"), parseIsoDateTime(rowText(row, u"start_at")),
                       parseIsoDateTime(rowText(row, u"end_at"))});
    }
    QList<Busy> timeOff;
    for (const Row& row : StaffRoster(store()).staffTimeOff(staffId, dayStart, dayEnd)) {
        timeOff.append({staffId, parseIsoDateTime(rowText(row, u"start_at")),
                        parseIsoDateTime(rowText(row, u"end_at"))});
    }

    // One reading serves the whole grid, so all slots are judged against the same moment.
    const QDateTime now = Clock::now();
    const bool closedDay = hours.isClosed(date);
    const QDateTime closing = OpeningHours::at(date, hours.closing);
    const auto overlaps = [](const Busy& busy, const QDateTime& start, const QDateTime& end) {
        // Strict on both sides, so bookings may touch: with 10:00 to 11:00 taken, a slot at 11:00
        // is free, while one at 10:30 is not.
        return start < busy.end && end > busy.start;
    };

    QList<BookingSlot> grid;
    // Opening at 9 and closing at 21 gives 24 starts, 9:00 to 20:30. For a 60-minute service 20:00
    // still fits, ending exactly at closing, but 20:30 does not. A closing hour not after the
    // opening hour gives an empty grid.
    for (QDateTime start = OpeningHours::at(date, hours.opening); start < closing;
         start = start.addSecs(kGridStepSeconds)) {
        const QDateTime end = start.addSecs(durationMinutes * 60);
        std::optional<QString> reason;
        // The first reason that applies wins, so the order of these branches decides what is
        // shown: a past slot on a closed day reads as past. A slot starting right now counts as
        // past, as it does in addAppointment().
        if (start <= now) {
            reason = u"زمان گذشته"_s;
        } else if (closedDay) {
            reason = u"تعطیل"_s;
        } else if (end > closing) {
            reason = u"زمان کافی نیست"_s;
        } else if (std::any_of(timeOff.cbegin(), timeOff.cend(),
                               [&](const Busy& off) { return overlaps(off, start, end); })) {
            reason = u"مرخصی"_s;
        } else {
            for (const Busy& busy : booked) {
                if (overlaps(busy, start, end)) {
                    reason = busy.staffId == staffId ? u"رزرو شده"_s : u"تداخل مشتری"_s;
                    break;
                }
            }
        }
        grid.append(BookingSlot(start, reason));
    }
    return grid;
}

// Returns quietly when the period can be booked and throws on the first rule broken. It does not
// test for past times, so a caller that cares must do that itself.
void BookingAvailability::checkBooking(SqlExecutor& executor, qint64 staffId, const QDateTime& start,
                                       const QDateTime& end, const BookingCheckOptions& options) {
    // An empty or reversed period has to be stopped first, because the overlap conditions below
    // would miss conflicts with it: for 11:00 to 10:00, an appointment from 10:15 to 10:45 would
    // not be found.
    if (!(end > start)) {
        throw AppError::state(u"بازه زمانی نوبت معتبر نیست."_s);
    }
    const QString from = isoLocalText(start);
    const QString to = isoLocalText(end);
    if (exists(executor,
               u"SELECT 1 FROM staff_time_off WHERE staff_id=? AND start_at<? AND end_at>? LIMIT 1"_s,
               {staffId, to, from})) {
        throw AppError::state(u"این پرسنل در بخشی از زمان انتخابشده مرخصی دارد."_s);
    }

    // Serves both the staff and the customer test. The column name is pasted into the SQL, so it
    // must stay a fixed name from this function; the ids are bound.
    const auto overlapFor = [&](const QString& column, qint64 id) {
        QString sql =
            u"SELECT 1 FROM appointments WHERE %1=? AND %2 AND %3"_s.arg(column, kBlocking, kOverlaps);
        QVariantList arguments{id, to, from};
        // An appointment that is already stored would otherwise conflict with itself. Its
        // placeholder is the last in the text, so its value is appended last.
        if (options.excludeId) {
            sql += u" AND id<>?"_s;
            arguments << *options.excludeId;
        }
        return exists(executor, sql + u" LIMIT 1"_s, arguments);
    };
    if (overlapFor(u"staff_id"_s, staffId)) {
        throw AppError::state(u"این پرسنل در این بازه نوبت دیگری دارد."_s);
    }
    // Catches the customer being booked with another staff member at the same time; without a
    // customer id this test is skipped.
    if (options.customerId && overlapFor(u"customer_id"_s, *options.customerId)) {
        throw AppError::state(u"این مشتری در این بازه نوبت دیگری دارد."_s);
    }
    if (!options.workingHours) {
        return;
    }

    if (!exists(executor, u"SELECT 1 FROM staff WHERE id=? AND active=1"_s, {staffId})) {
        throw AppError::state(u"پرسنل انتخابشده فعال نیست."_s);
    }
    // A setting that has no row is simply absent here, and openingHoursOf() settles the hours in
    // that case.
    Row stored;
    for (const Row& row : executor.rawQuery(u"SELECT key, value FROM app_settings WHERE key IN "
                                            "('opening_hour','closing_hour','closed_weekdays')"_s)) {
        stored.insert(rowText(row, u"key"), row.value(u"value"));
    }
    const OpeningHours hours = OpeningHours::from(stored);
    // Both limits are taken from the local day on which the booking starts. With hours 9 to 21,
    // 20:00 to 21:00 passes and 20:30 to 21:30 is refused.
    const QDate day = start.toLocalTime().date();
    if (hours.isClosed(day) || start < OpeningHours::at(day, hours.opening) ||
        end > OpeningHours::at(day, hours.closing)) {
        throw AppError::state(u"این بازه خارج از ساعت کاری سالن است."_s);
    }
}

void BookingAvailability::validateOnlineBooking(const OnlineBookingTime& booking) {
    const auto db = database();
    BookingCheckOptions options;
    // A booking imported earlier already has its own appointment, which would block the very
    // period being checked, so that one is excluded. The other options keep their defaults.
    const Rows imported = db->rawQuery(
        u"SELECT appointment_id FROM online_booking_imports WHERE remote_id=? LIMIT 1"_s, {booking.remoteId});
    if (!imported.isEmpty()) {
        options.excludeId = rowInt(imported.first(), u"appointment_id");
    }
    // Not in a transaction: the approval that follows is the booking service's.
    checkBooking(*db, booking.staffId, booking.start, booking.end, options);
}

QList<QDateTime> BookingAvailability::availableSlots(const QDateTime& day, qint64 durationMinutes,
                                                     qint64 staffId) {
    QList<QDateTime> starts;
    // No customer is passed on, so the starts are judged for the staff member. They come back in
    // grid order, and an invalid duration raises just as in bookingSlots().
    for (const BookingSlot& slot : BookingAvailability(*this).bookingSlots(day, durationMinutes, staffId)) {
        if (slot.isFree()) {
            starts.append(slot.start());
        }
    }
    return starts;
}
