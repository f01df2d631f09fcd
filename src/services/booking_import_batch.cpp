#include "services/booking_import_batch.h"

#include "core/app_error.h"
#include "data/booking_import.h"
#include "services/booking_sync_wire.h"

using namespace Qt::StringLiterals;

namespace {

// A text the booking must carry; a missing or blank one refuses the booking.
QString requiredText(const Json& booking, const char* key, const QString& refusal) {
    const std::optional<QString> text = entryText(booking, key);
    if (!text || text->trimmed().isEmpty()) {
        throw AppError::state(refusal);
    }
    return *text;
}

OnlineBooking pendingBooking(const Json& booking, const QString& remoteId) {
    // Without a phone the customer cannot be found again, and without a name the appointment has
    // nobody to show: such a booking waits for review instead of making a nameless customer.
    OnlineBooking read;
    read.remoteId = remoteId;
    read.customerName =
        requiredText(booking, "customer_name", u"نام مشتری در رزرو آنلاین نیامده است؛ رزرو ثبت نشد."_s);
    read.phone =
        requiredText(booking, "phone", u"شماره تماس مشتری در رزرو آنلاین نیامده است؛ رزرو ثبت نشد."_s);
    read.staffId = entryLocalId(booking, "staff_local_id", u"پرسنل رزرو آنلاین مشخص نیست."_s);
    read.serviceId = entryLocalId(booking, "service_local_id", u"خدمت رزرو آنلاین مشخص نیست."_s);
    read.start = entryTime(booking, "start_at");
    read.end = entryTime(booking, "end_at");
    return read;
}

}  // namespace

BookingImportBatch importPendingBookings(AppDatabase& db, const Json& pendingBookings) {
    if (!pendingBookings.is_array()) {
        throw AppError::type(u"فهرست رزروهای آنلاین شکل درستی ندارد."_s);
    }
    BookingImportBatch batch;
    for (const Json& booking : pendingBookings) {
        if (!booking.is_object()) {
            throw AppError::type(u"رزرو آنلاین شکل درستی ندارد."_s);
        }
        try {
            // An id-less booking would be kept under an empty id and hide every later one.
            const QString remoteId =
                requiredText(booking, "id", u"شناسه رزرو آنلاین نیامده است؛ رزرو ثبت نشد."_s);
            BookingImport bookings(db);
            if (!bookings.onlineBookingImported(remoteId)) {
                bookings.importOnlineBooking(pendingBooking(booking, remoteId));
                batch.newStartTimes.append(entryText(booking, "start_at").value_or(QString()));
            }
            batch.acknowledgeIds.append(remoteId);
        } catch (const std::exception& error) {
            Json failure = booking;
            failure["import_error"] = toStd(reasonText(error));
            batch.failures.push_back(std::move(failure));
        }
    }
    return batch;
}
