#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>

#include "core/row.h"
#include "data/store_part.h"

// Keys of app_settings that more than one operation reads or writes.
namespace SettingKey {
inline const QString openingHour = QStringLiteral("opening_hour");
inline const QString closingHour = QStringLiteral("closing_hour");
inline const QString closedWeekdays = QStringLiteral("closed_weekdays");
inline const QString loyaltySpendPerPoint = QStringLiteral("loyalty_spend_per_point");
inline const QString loyaltyPointValue = QStringLiteral("loyalty_point_value");
}  // namespace SettingKey

// The columns of the row of businessHours().
namespace BusinessHoursColumn {
inline constexpr QStringView openingHour = u"opening_hour";
inline constexpr QStringView closingHour = u"closing_hour";
inline constexpr QStringView closedWeekdays = u"closed_weekdays";
}  // namespace BusinessHoursColumn

// The columns of the row of loyaltySettings() and loyaltySettingsOn() (data/payments.h).
namespace LoyaltySettingsColumn {
inline constexpr QStringView spend = u"spend";
inline constexpr QStringView value = u"value";
}  // namespace LoyaltySettingsColumn

// The settings store: one text value per key in app_settings.
class SalonSettings : public StorePart {
public:
    using StorePart::StorePart;

    // The stored text, or nothing when the key has no row.
    std::optional<QString> setting(const QString& key);
    // The stored texts of several keys read in one query (one request in shared-account mode); a key
    // without a row is absent.
    QHash<QString, QString> settingsFor(const QStringList& keys);
    void saveSetting(const QString& key, const QString& value);
    // One statement for all entries, in their order; an unchanged value is not written.
    void saveSettings(const QList<std::pair<QString, QString>>& entries);
    // opening_hour, closing_hour and closed_weekdays as stored texts, "9", "21" and "" when absent.
    Row businessHours();
    // Refuses hours outside checkBusinessHours() before anything is written.
    void saveBusinessHours(int openingHour, int closingHour, const QSet<int>& closedWeekdays);
    // spend (toman per club point) and value (toman per point), 100000 and 1000 when absent or
    // unreadable.
    Row loyaltySettings();
    // A spend of 0 switches earning off; rules outside checkLoyaltySettings() are refused.
    void saveLoyaltySettings(qint64 spendPerPoint, qint64 pointValue);
};

// The opening and the closing hour of a businessHours() row as the booking rules read them: whole
// hours, 9 and 21 when a value is missing or unreadable.
std::pair<int, int> openingHoursOf(const Row& hours);
// Refuses (AppError::argument) an hour outside the day or a closing hour not after the opening one:
// either would leave no time to book.
void checkBusinessHours(int openingHour, int closingHour);
// Refuses loyalty rules outside their bounds: a point value of 0 or less as checkLoyaltyPointValue()
// does, anything else beyond the bounds of core/money_limit.h with AppError::argument.
void checkLoyaltySettings(qint64 spendPerPoint, qint64 pointValue);

// Refuses (AppError::state) a club point worth nothing or less: redeeming it would give no discount
// or raise the bill.
void checkLoyaltyPointValue(qint64 pointValue);
// The refusal of a club point value of 0 or less.
QString pointValueRefusal();
