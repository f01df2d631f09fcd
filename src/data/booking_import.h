#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>

#include "core/json.h"
#include "data/store_part.h"

class SqlExecutor;

// Keys of app_settings that online booking owns: the online-booking screen writes the settings, the
// booking sync reads them and writes its outcome.
namespace BookingSettingKey {
inline const QString enabled = QStringLiteral("booking_enabled");
inline const QString slug = QStringLiteral("booking_slug");
inline const QString salonName = QStringLiteral("booking_salon_name");
inline const QString serviceSelectionMode = QStringLiteral("booking_service_selection_mode");
inline const QString serviceIds = QStringLiteral("booking_service_ids");
inline const QString cancelMinutes = QStringLiteral("booking_cancel_minutes");
inline const QString depositAmount = QStringLiteral("booking_deposit_amount");
inline const QString payCard = QStringLiteral("booking_pay_card");
inline const QString payBank = QStringLiteral("booking_pay_bank");
inline const QString payGateway = QStringLiteral("booking_pay_gateway");
inline const QString cardNumber = QStringLiteral("booking_card_number");
inline const QString accountNumber = QStringLiteral("booking_account_number");
inline const QString iban = QStringLiteral("booking_iban");
inline const QString accountHolder = QStringLiteral("booking_account_holder");
inline const QString websiteUrl = QStringLiteral("booking_website_url");
inline const QString publicProfile = QStringLiteral("booking_public_profile");
// A JSON list: the deposit reports awaiting review, then the bookings whose import failed.
inline const QString paymentReviews = QStringLiteral("booking_payment_reviews");
inline const QString lastAutoSync = QStringLiteral("booking_last_auto_sync");
inline const QString lastAutoSyncResult = QStringLiteral("booking_last_auto_sync_result");
inline const QString lastAutoSyncError = QStringLiteral("booking_last_auto_sync_error");
// Shared account: the step durations of the last successful sync in milliseconds (a JSON object),
// whether the booking server registered the push token ("1" or "0"), and how long the last
// successful payment-inbox fetch took in milliseconds.
inline const QString lastSyncProfile = QStringLiteral("booking_last_sync_profile");
inline const QString pushRegistered = QStringLiteral("booking_push_registered");
inline const QString lastInboxMs = QStringLiteral("booking_last_inbox_ms");
}  // namespace BookingSettingKey

// The number of entries of a stored review list (a missing row counts as none); nothing when the
// value does not read as a JSON list.
std::optional<int> reviewCountOf(const std::optional<QString>& stored);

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
    // Every setting whose key matches "booking_%" (the pattern the sync has always read).
    QHash<QString, QString> bookingSettings();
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
