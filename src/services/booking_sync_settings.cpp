/*
 * Turns the stored texts into the typed arguments of a booking sync. bookingSyncRequest joins the
 * pieces: it stops with nothing when bookingSyncWanted refuses, and otherwise cleans the link id,
 * resolves the services and builds the payment object. Numbers that are missing or unreadable
 * become defaults instead of errors.
 */
#include "services/booking_sync_settings.h"

#include <QRegularExpression>

#include "data/booking_import.h"

using namespace Qt::StringLiterals;

namespace {

// A whole number written in ASCII digits (blanks around it and a sign allowed), as the booking
// page's settings have always been read; anything else gives the fallback.
qint64 wholeNumber(const std::optional<QString>& text, qint64 fallback) {
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(u"\\s*[+-]?[0-9]+\\s*"_s));
    if (!text || !digits.match(*text).hasMatch()) {
        return fallback;
    }
    // The pattern does not limit the length, so a number too large for 64 bits gets this far and
    // ends in the fallback.
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    return ok ? value : fallback;
}

// Keeps a missing key apart from one stored as an empty text, a difference the service list and
// the salon name depend on.
std::optional<QString> stored(const BookingSettings& settings, const QString& key) {
    const auto found = settings.constFind(key);
    return found == settings.cend() ? std::nullopt : std::optional<QString>(*found);
}

Json paymentSettings(const BookingSettings& settings) {
    const auto text = [&](const QString& key) { return toStd(settings.value(key)); };
    // Card and bank are offered when the key is missing and only "0" turns them off; the gateway
    // below is the reverse and needs an explicit "1".
    const auto offeredUnlessOff = [&](const QString& key) { return stored(settings, key) != u"0"_s; };
    std::optional<QString> deposit = stored(settings, BookingSettingKey::depositAmount);
    if (deposit) {
        // Grouping commas would fail the digit pattern: "1,500,000" has to become "1500000" or the
        // deposit would be sent as 0.
        deposit->remove(u',');
    }
    Json payment = Json::object();
    payment["deposit_amount"] = wholeNumber(deposit, 0);
    payment["pay_card"] = offeredUnlessOff(BookingSettingKey::payCard);
    payment["pay_bank"] = offeredUnlessOff(BookingSettingKey::payBank);
    payment["pay_gateway"] = stored(settings, BookingSettingKey::payGateway) == u"1"_s;
    payment["card_number"] = text(BookingSettingKey::cardNumber);
    payment["account_number"] = text(BookingSettingKey::accountNumber);
    payment["iban"] = text(BookingSettingKey::iban);
    payment["account_holder"] = text(BookingSettingKey::accountHolder);
    return payment;
}

}  // namespace

QString cleanedBookingSlug(const QString& stored) {
    return stored.trimmed().toLower();
}

bool isValidBookingSlug(const QString& slug) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"[a-z0-9-]{3,40}"_s));
    return pattern.match(slug).hasMatch();
}

QList<qint64> resolveOnlineServiceIds(const BookingSettings& settings, const QList<qint64>& activeIds) {
    const std::optional<QString> list = stored(settings, BookingSettingKey::serviceIds);
    if (settings.value(BookingSettingKey::serviceSelectionMode) == u"all"_s || !list) {
        return activeIds;
    }
    QList<qint64> chosen;
    for (const QString& piece : list->split(u',')) {
        // An unreadable piece becomes -1 and drops out as no active id. With 3, 5 and 9 active,
        // "9, 3,x,9" gives 9, 3; a stored empty list gives no service at all.
        const qint64 id = wholeNumber(piece, -1);
        if (activeIds.contains(id) && !chosen.contains(id)) {
            chosen.append(id);
        }
    }
    return chosen;
}

bool bookingSyncWanted(const BookingSettings& settings, bool allowDisabled) {
    return (settings.value(BookingSettingKey::enabled) == u"1"_s || allowDisabled) &&
           isValidBookingSlug(cleanedBookingSlug(settings.value(BookingSettingKey::slug)));
}

std::optional<BookingSyncRequest> bookingSyncRequest(const BookingSettings& settings,
                                                     const QList<qint64>& activeIds, bool allowDisabled) {
    if (!bookingSyncWanted(settings, allowDisabled)) {
        return std::nullopt;
    }
    BookingSyncRequest request;
    request.slug = cleanedBookingSlug(settings.value(BookingSettingKey::slug));
    // Sends the real switch, so a run forced by allowDisabled while booking is off still reports
    // it as off.
    request.enabled = settings.value(BookingSettingKey::enabled) == u"1"_s;
    // The default name stands in only for a missing key; a stored empty name stays empty.
    request.salonName = stored(settings, BookingSettingKey::salonName).value_or(u"ژوک"_s).trimmed();
    request.onlineServiceIds = resolveOnlineServiceIds(settings, activeIds);
    request.cancelMinutes = wholeNumber(stored(settings, BookingSettingKey::cancelMinutes), 120);
    request.paymentSettings = paymentSettings(settings);
    return request;
}
