/*
 * Turns the stored booking settings into an editable form and back. fromSettings reads the
 * key-value map and fills in defaults, entries() writes the form out as pairs, and syncRefusal
 * gives the first reason why the form can't be synced. The slug and the deposit pass through the
 * same reading in the check and in the writing, so the value that was checked is the one stored.
 * The free functions at the end make the booking links, the sync status line and the review list
 * from raw text.
 */
#include "screens/booking/booking_settings_form.h"

#include <QUrl>

#include "core/app_error.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "core/money_limit.h"
#include "data/booking_import.h"
#include "data/iran_locations.h"
#include "services/online_booking_service.h"
#include "ui/number_fields.h"

using namespace Qt::StringLiterals;

namespace {

// Tells a missing key from a stored empty text, which value() would not. Defaults given with
// value_or therefore apply to a missing key, while a text stored as empty stays empty.
std::optional<QString> stored(const BookingSettings& settings, const QString& key) {
    const auto found = settings.constFind(key);
    return found == settings.cend() ? std::nullopt : std::optional<QString>(*found);
}

QString flag(bool on) {
    return on ? u"1"_s : u"0"_s;
}

QString jsonText(const Json& object, const char* member) {
    return jsonMemberText(object, member).value_or(QString());
}

// Province, city and the six public texts of booking_public_profile; an unreadable profile leaves
// province and city unset and the texts as they were.
void fillProfile(BookingSettingsForm& form, const QString& text) {
    // Parsing with exceptions off turns broken text into a discarded value, which is not an object
    // and so ends at the next test.
    const Json profile = Json::parse(toStd(text), nullptr, false);
    if (!profile.is_object()) {
        return;
    }
    // Only a text counts as a code, so the null that entries() writes for an unset province or
    // city reads back as unset.
    const auto code = [&](const char* member) -> std::optional<QString> {
        const auto found = profile.find(member);
        if (found == profile.end() || !found->is_string()) {
            return std::nullopt;
        }
        return toQString(found->get<std::string>());
    };
    const std::optional<QString> province = code("province_code");
    const std::optional<QString> city = code("city_code");
    // The city is looked for among the cities of the province found, so a code from another
    // province is dropped. An unknown province leaves both unset.
    if (const IranProvince* found = province ? findIranProvince(*province) : nullptr) {
        form.provinceCode = found->code;
        for (const IranCity& each : found->cities) {
            if (city && each.code == *city) {
                form.cityCode = each.code;
            }
        }
    }
    form.address = jsonText(profile, "address");
    form.phone = jsonText(profile, "phone");
    form.instagram = jsonText(profile, "instagram");
    form.telegram = jsonText(profile, "telegram");
    form.whatsapp = jsonText(profile, "whatsapp");
    form.website = jsonText(profile, "website");
}

// Reads a comma-separated list, keeping the first of repeated ids and skipping empty parts:
// "3,7,,3" gives 3 and 7.
QList<qint64> storedIds(const QString& text) {
    QList<qint64> ids;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.toLongLong(&ok);
        // A part that isn't a number fails the whole read instead of being skipped, so a damaged
        // list never passes for a shorter selection. fromSettings doesn't catch this, so its
        // caller has to expect it.
        if (!ok) {
            throw AppError::format(u"Invalid radix-10 number: "_s + part);
        }
        if (!ids.contains(id)) {
            ids.append(id);
        }
    }
    return ids;
}

// The one reading of a typed deposit, shared by syncRefusal and storedDeposit. Both bounds are
// allowed: 0 and kMoneyLimit pass, -1 does not.
std::optional<qint64> typedDeposit(const QString& typed) {
    const std::optional<qint64> amount = readTypedAmountOr(typed, 0);
    if (!amount || *amount < 0 || *amount > kMoneyLimit) {
        return std::nullopt;
    }
    return amount;
}

}  // namespace

BookingSettingsForm BookingSettingsForm::fromSettings(const BookingSettings& settings,
                                                      const QList<qint64>& activeIds) {
    BookingSettingsForm form;
    form.slug = settings.value(BookingSettingKey::slug);
    form.salonName = stored(settings, BookingSettingKey::salonName).value_or(u"ژوک"_s);
    form.siteLink = settings.value(BookingSettingKey::websiteUrl);
    if (const std::optional<QString> profile = stored(settings, BookingSettingKey::publicProfile)) {
        fillProfile(form, *profile);
    }
    form.enabled = settings.value(BookingSettingKey::enabled) == u"1"_s;
    const std::optional<QString> ids = stored(settings, BookingSettingKey::serviceIds);
    form.selectedIds = storedIds(ids.value_or(QString()));
    const std::optional<QString> mode = stored(settings, BookingSettingKey::serviceSelectionMode);
    if (mode) {
        form.allServices = *mode == u"all"_s;
    } else {
        // Without a stored mode it is worked out from the ids: all services when none are stored
        // or when the stored ones cover each active one. With 1, 2 and 3 active, a stored
        // "1,2,3,9" means all and "1,2" means a custom choice.
        form.allServices = form.selectedIds.isEmpty() || std::all_of(activeIds.begin(), activeIds.end(), [&](qint64 id) {
                               return form.selectedIds.contains(id);
                           });
    }
    // The stored ids give way to the active ones, so a service that became active later is
    // included and one no longer active drops out.
    if (form.allServices) {
        form.selectedIds = activeIds;
    }
    bool minutesRead = false;
    // The ok flag is tested, not the value, so a stored 0 stays 0, while a missing or unreadable
    // entry becomes 120.
    const qint64 minutes = settings.value(BookingSettingKey::cancelMinutes).toLongLong(&minutesRead);
    form.cancelMinutes = minutesRead ? minutes : 120;
    form.deposit = stored(settings, BookingSettingKey::depositAmount).value_or(u"0"_s);
    // Card and bank are on unless "0" is stored, the gateway is off unless "1" is. With no keys
    // stored, the first two are therefore on and the gateway is off.
    form.payCard = stored(settings, BookingSettingKey::payCard) != u"0"_s;
    form.payBank = stored(settings, BookingSettingKey::payBank) != u"0"_s;
    form.payGateway = stored(settings, BookingSettingKey::payGateway) == u"1"_s;
    form.cardNumber = settings.value(BookingSettingKey::cardNumber);
    form.accountNumber = settings.value(BookingSettingKey::accountNumber);
    form.iban = settings.value(BookingSettingKey::iban);
    form.accountHolder = settings.value(BookingSettingKey::accountHolder);
    return form;
}

// Gives a pair for each setting, blank ones too, so that saving a cleared field replaces its old
// value. Nothing is refused here; that is left to syncRefusal.
QList<std::pair<QString, QString>> BookingSettingsForm::entries() const {
    // An unset code is written as null, not as an empty text, and fillProfile reads null back as
    // unset.
    const auto codeOrNull = [](const QString& code) { return code.isEmpty() ? Json() : Json(toStd(code)); };
    Json profile = Json::object();
    profile["province_code"] = codeOrNull(provinceCode);
    profile["city_code"] = codeOrNull(cityCode);
    profile["address"] = toStd(address.trimmed());
    profile["phone"] = toStd(phone.trimmed());
    profile["instagram"] = toStd(instagram.trimmed());
    profile["telegram"] = toStd(telegram.trimmed());
    profile["whatsapp"] = toStd(whatsapp.trimmed());
    profile["website"] = toStd(website.trimmed());
    QStringList ids;
    for (qint64 id : selectedIds) {
        ids.append(QString::number(id));
    }
    return {
        {BookingSettingKey::publicProfile, toQString(profile.dump())},
        {BookingSettingKey::slug, cleanSlug(slug)},
        {BookingSettingKey::salonName, salonName.trimmed()},
        {BookingSettingKey::enabled, flag(enabled)},
        {BookingSettingKey::serviceIds, ids.join(u',')},
        {BookingSettingKey::serviceSelectionMode, allServices ? u"all"_s : u"custom"_s},
        {BookingSettingKey::cancelMinutes, QString::number(cancelMinutes)},
        {BookingSettingKey::depositAmount, storedDeposit(deposit)},
        {BookingSettingKey::payCard, flag(payCard)},
        {BookingSettingKey::payBank, flag(payBank)},
        {BookingSettingKey::payGateway, flag(payGateway)},
        {BookingSettingKey::cardNumber, cardNumber.trimmed()},
        {BookingSettingKey::accountNumber, accountNumber.trimmed()},
        {BookingSettingKey::iban, iban.trimmed()},
        {BookingSettingKey::accountHolder, accountHolder.trimmed()},
        {BookingSettingKey::websiteUrl, siteLink.trimmed()},
    };
}

// Tests in the order slug, place, site link, deposit and returns at the first failure, so the user
// gets one message at a time. No value means that the form may be synced.
std::optional<QString> BookingSettingsForm::syncRefusal() const {
    const QString cleaned = cleanSlug(slug);
    // The length counts after cleaning: "A b!" has four characters but cleans to "ab", so it is
    // refused.
    if (cleaned.size() < 3) {
        return u"شناسه لینک باید حداقل ۳ حرف انگلیسی/عدد باشد."_s;
    }
    // The sync never sends a longer id, so saving it would report an update that never happened.
    if (!isValidBookingSlug(cleaned)) {
        return u"شناسه لینک حداکثر ۴۰ حرف انگلیسی/عدد میتواند باشد."_s;
    }
    if (!placed()) {
        return u"برای نمایش سالن در فهرست سایت، استان و شهر را انتخاب کنید."_s;
    }
    // A blank link passes, because customerLink then uses the booking address instead.
    if (!siteLink.trimmed().isEmpty() && !isWebLink(siteLink.trimmed())) {
        return u"آدرس سایت باید کامل باشد؛ مثل https://example.com/reserve"_s;
    }
    if (!typedDeposit(deposit)) {
        return u"مبلغ بیعانه را به تومان و فقط با رقم وارد کنید."_s;
    }
    return std::nullopt;
}

// Keeps ASCII letters, digits and hyphens and drops the rest, so "My Salon_24" becomes "mysalon24"
// and Persian digits disappear. The length isn't limited here; syncRefusal checks it.
QString cleanSlug(const QString& typed) {
    QString cleaned;
    for (const QChar c : typed.trimmed().toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-') {
            cleaned.append(c);
        }
    }
    return cleaned;
}

QString storedDeposit(const QString& typed) {
    // Read as the staff number fields read it, so "۳۰۰٬۰۰۰" asks for the deposit it says.
    const std::optional<qint64> amount = typedDeposit(typed);
    // An amount that can't be read is kept as typed, so it comes back to the field for correction
    // and syncRefusal still refuses it.
    return amount ? QString::number(*amount) : typed.trimmed();
}

// setPath replaces whatever path the origin had: "My Salon" gives the path /book/mysalon. Without
// a usable origin the link is empty.
QString workerLink(const QString& typedSlug) {
    QUrl origin;
    try {
        origin = OnlineBookingService::bookingOrigin();
    } catch (const AppError&) {
        return {};
    }
    // Also a link id too short for the booking service shows the address it would have.
    origin.setPath(u"/book/"_s + cleanSlug(typedSlug));
    return origin.toString();
}

// Strict parsing doesn't repair mistakes. "example.com/reserve" fails for want of a scheme, and a
// link without a host fails too.
bool isWebLink(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http"_s || scheme == u"https"_s) && !url.host().isEmpty();
}

// A link that isn't a full web address is passed over just like a blank one, so customers aren't
// given a broken link.
QString customerLink(const QString& siteLink, const QString& typedSlug) {
    const QString trimmed = siteLink.trimmed();
    return isWebLink(trimmed) ? trimmed : workerLink(typedSlug);
}

QString syncStatusText(const std::optional<QString>& lastSync, const std::optional<QString>& lastResult) {
    if (!lastSync || lastSync->isEmpty()) {
        return u"هنوز همگامسازی موفقی ثبت نشده است."_s;
    }
    QDateTime moment;
    // A time that can't be parsed is shown as stored instead of failing the whole line. With a
    // readable time, a missing result counts as 0 new bookings.
    try {
        moment = parseIsoDateTime(*lastSync);
    } catch (const AppError&) {
        return u"آخرین همگامسازی: "_s + *lastSync;
    }
    return u"آخرین همگامسازی: "_s + jalaliDate(moment) + u" ساعت "_s + moment.toString(u"HH:mm"_s) +
           u" • رزرو جدید: "_s + lastResult.value_or(u"0"_s);
}

// The result is an array whatever was stored: a missing value is read as "[]", and broken text or
// another kind of JSON gives an empty array. Callers can loop over it without a test.
Json reviewList(const std::optional<QString>& stored) {
    const Json list = Json::parse(toStd(stored.value_or(u"[]"_s)), nullptr, false);
    return list.is_array() ? list : Json::array();
}
