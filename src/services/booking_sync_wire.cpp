/*
 * Builds the JSON bodies for the booking service and checks its replies before other code uses
 * them. A reply has to be valid UTF-8, then a JSON object, then carry both a successful HTTP
 * status and ok set to true; each failure becomes an AppError. The entry helpers read single
 * booking fields: an absent text gives nothing, while an absent id or time throws.
 */
#include "services/booking_sync_wire.h"

#include <QStringDecoder>

#include "core/app_error.h"
#include "core/iso_time.h"
#include "net/http_client.h"

using namespace Qt::StringLiterals;

namespace {

// What an error text keeps of a reply that is not the booking service's: enough to recognise a
// proxy's or a server's error page, not the whole page.
constexpr qsizetype kKeptReplyCharacters = 300;

// Decodes strictly and throws on broken bytes instead of passing on replacement characters.
QString decodedBody(const QByteArray& body) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(body);
    if (decoder.hasError()) {
        throw AppError::format(u"پاسخ سرور متن UTF-8 معتبر نیست."_s);
    }
    return text;
}

// The reply as JSON, or nothing when it is not JSON.
std::optional<Json> parsedReply(const QByteArray& body) {
    // The final false turns off parse exceptions, so bad or empty input comes back as a discarded
    // value.
    Json parsed = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (parsed.is_discarded()) {
        return std::nullopt;
    }
    return parsed;
}

QString keptReply(const QString& text) {
    if (text.isEmpty()) {
        return u"(خالی)"_s;
    }
    return text.size() <= kKeptReplyCharacters ? text : text.left(kKeptReplyCharacters) + u'…';
}

// Expects an object. The type test comes before get<bool>(), which would throw on another type, so
// ok given as 1 or "true" counts as a refusal.
bool isAccepted(const HttpResponse& response, const Json& reply) {
    const auto ok = reply.find("ok");
    return response.isSuccess() && ok != reply.end() && ok->is_boolean() && ok->get<bool>();
}

}  // namespace

// Cuts the first state prefix wherever it stands in the text; the prefixes of other error kinds
// stay.
QString reasonText(const std::exception& error) {
    QString text = errorText(error);
    const QString state = AppError::prefix(AppError::Kind::State);
    const qsizetype at = text.indexOf(state);
    return at < 0 ? text : text.remove(at, state.size());
}

std::optional<QString> entryText(const Json& entry, const char* key) {
    return jsonMemberText(entry, key);
}

qint64 entryLocalId(const Json& entry, const char* key, const QString& refusal) {
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_number()) {
        throw AppError::type(refusal);
    }
    // A fraction is cut off, so 12.0 and 12.9 both give 12; a number sent as text was refused
    // above.
    return found->is_number_float() ? static_cast<qint64>(found->get<double>()) : found->get<qint64>();
}

QDateTime entryTime(const Json& entry, const char* key) {
    const std::optional<QString> text = entryText(entry, key);
    if (!text) {
        throw AppError::type(u"زمان رزرو آنلاین نیامده است."_s);
    }
    return parseIsoDateTime(*text);
}

Json bookingSyncBody(const BookingSyncRequest& request, const QString& deviceId,
                     const BookingSyncInputs& inputs) {
    Json body = Json::object();
    body["app_key"] = kBookingAppKey;
    body["device_id"] = toStd(deviceId);
    body["slug"] = toStd(request.slug);
    // Without a token the key is left out altogether, not sent as null; the public profile below
    // is treated the same way.
    if (inputs.pushToken) {
        body["push_token"] = toStd(*inputs.pushToken);
    }
    body["salon_name"] = toStd(request.salonName);
    body["enabled"] = request.enabled;
    body["online_service_ids"] = Json::array();
    for (const qint64 id : request.onlineServiceIds) {
        body["online_service_ids"].push_back(id);
    }
    body["cancel_minutes"] = request.cancelMinutes;
    body["payment_settings"] = request.paymentSettings;
    if (inputs.publicProfile) {
        // The profile is stored as text and parsed here so that it nests as JSON instead of going
        // out as a quoted string.
        const QByteArray text = inputs.publicProfile->toUtf8();
        const std::optional<Json> profile = parsedReply(text);
        if (!profile) {
            throw AppError::format(u"نمایه عمومی رزرو آنلاین که ذخیره شده JSON معتبر نیست."_s);
        }
        body["public_profile"] = *profile;
    }
    body["status_updates"] = inputs.statusUpdates;
    // Merged last, so a snapshot key with the same name as a field set above replaces it.
    for (const auto& [key, value] : inputs.snapshot.items()) {
        body[key] = value;
    }
    return body;
}

Json bookingAckBody(const QString& deviceId, const QStringList& bookingIds) {
    // Starts as an explicit array so that an empty list is sent as [] and not as null.
    Json ids = Json::array();
    for (const QString& id : bookingIds) {
        ids.push_back(toStd(id));
    }
    return Json{{"app_key", kBookingAppKey}, {"device_id", toStd(deviceId)}, {"booking_ids", std::move(ids)}};
}

Json withSyncProtocol(Json body) {
    body["sync_protocol"] = 2;
    return body;
}

Json acceptedSyncReply(const HttpResponse& response, const QString& base) {
    const QString text = decodedBody(response.body);
    // Status and address open each refusal text below, so a failed sync shows which server
    // answered and how.
    const QString where = u"HTTP "_s + QString::number(response.status) + u" • "_s + base + u"/app/sync • "_s;
    const std::optional<Json> reply = parsedReply(response.body);
    if (!reply || !reply->is_object()) {
        throw AppError::state(where + u"پاسخ نامعتبر سرور: "_s + keptReply(text));
    }
    if (isAccepted(response, *reply)) {
        return *reply;
    }
    QString reason = where + entryText(*reply, "message").value_or(u"همگامسازی رزرو آنلاین انجام نشد."_s);
    // Both extras are optional and follow the message in this order; empty ones add no separator.
    for (const char* key : {"detail", "error"}) {
        const QString extra = entryText(*reply, key).value_or(QString());
        if (!extra.isEmpty()) {
            reason += u" • "_s + extra;
        }
    }
    throw AppError::state(reason);
}

Json acceptedDecisionReply(const HttpResponse& response, const QString& fallback) {
    // Called only for its check; the parse below works on the raw bytes.
    decodedBody(response.body);
    const std::optional<Json> reply = parsedReply(response.body);
    if (!reply) {
        throw AppError::format(u"پاسخ سرور JSON معتبر نیست."_s);
    }
    if (!reply->is_object()) {
        throw AppError::type(u"پاسخ سرور شکل درستی ندارد."_s);
    }
    if (!isAccepted(response, *reply)) {
        // The service's own message wins, and the caller's fallback serves only when there is
        // none.
        throw AppError::state(entryText(*reply, "message").value_or(fallback));
    }
    return *reply;
}

// A missing or null list means nothing to handle and gives an empty array; any other non-array is
// refused.
Json replyList(const Json& reply, const char* key) {
    const auto found = reply.find(key);
    if (found == reply.end() || found->is_null()) {
        return Json::array();
    }
    if (!found->is_array()) {
        throw AppError::type(u"پاسخ سرور رزرو آنلاین شکل درستی ندارد."_s);
    }
    return *found;
}
