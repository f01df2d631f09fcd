#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

#include "core/json.h"

struct HttpResponse;

// What the booking service is told about the salon's booking settings at every sync.
struct BookingSyncRequest {
    qint64 cancelMinutes = 120;
    bool enabled = false;
    QList<qint64> onlineServiceIds;
    // deposit_amount, pay_card, pay_bank, pay_gateway, card_number, account_number, iban,
    // account_holder, in this order.
    Json paymentSettings = Json::object();
    QString salonName;
    QString slug;
};

// What the store adds to a sync's body.
struct BookingSyncInputs {
    Json snapshot = Json::object();  // the free-time snapshot the booking page is built from
    Json statusUpdates = Json::array();
    std::optional<QString> publicProfile;  // the stored JSON text, when the setting exists
    std::optional<QString> pushToken;      // shared account: the push channel's token, when it has one
};

// The booking service knows this product by this key.
inline constexpr char kBookingAppKey[] = "beauty_salon";

// The body of "/app/sync" with its keys in the order the booking service reads them; the snapshot's
// keys come last and replace a key of the same name. Refuses a stored public profile that is not
// JSON.
Json bookingSyncBody(const BookingSyncRequest& request, const QString& deviceId,
                     const BookingSyncInputs& inputs);
// The body of "/app/ack".
Json bookingAckBody(const QString& deviceId, const QStringList& bookingIds);
// The body as the shared-account API takes it: sync_protocol 2 as its last key (a value already
// there is replaced in its place).
Json withSyncProtocol(Json body);

// The reply of "/app/sync" when the booking service accepted the exchange: a JSON object with a 2xx
// status and ok true. Otherwise a state error that names the status, base + "/app/sync" and the
// reason: the reply (cut short) when it is not a JSON object, else its message, detail and error.
Json acceptedSyncReply(const HttpResponse& response, const QString& base);
// The reply of a review decision: a JSON object with a 2xx status and ok true; otherwise a state
// error with its message, or fallback. A body that is not JSON fails with the decoder's error.
Json acceptedDecisionReply(const HttpResponse& response, const QString& fallback);

// A list the reply carries; empty when it is missing or null, refused when it is of another type.
Json replyList(const Json& reply, const char* key);
// The text of an error with its first "Bad state: " taken out, as the stored outcomes keep it (a
// sync's error, a booking's import error).
QString reasonText(const std::exception& error);

// A reply entry's value as text (a number as its JSON text); nothing when missing or null.
std::optional<QString> entryText(const Json& entry, const char* key);
// A local id the booking service keeps for us (staff_local_id, service_local_id): a number, its
// fraction cut off; anything else refuses with a type error of refusal.
qint64 entryLocalId(const Json& entry, const char* key, const QString& refusal);
// A time of the entry (start_at, end_at) as local time; a time given in UTC or with an offset is
// converted. Refuses a missing or unreadable time.
QDateTime entryTime(const Json& entry, const char* key);
