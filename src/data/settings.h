#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

#include "core/row.h"
#include "data/store_part.h"

// Columns of loyaltySettings(), in its order.
namespace LoyaltySettingColumn {
inline constexpr QStringView spend = u"spend";
inline constexpr QStringView value = u"value";
}  // namespace LoyaltySettingColumn

// The settings store: one text value per key in app_settings.
class SalonSettings : public StorePart {
public:
    using StorePart::StorePart;

    // The stored text, or nothing when the key has no row.
    std::optional<QString> setting(const QString& key);
    void saveSetting(const QString& key, const QString& value);
    // One statement for all entries, in their order; an unchanged value is not written.
    void saveSettings(const QList<std::pair<QString, QString>>& entries);
    // opening_hour, closing_hour and closed_weekdays as stored texts, "9", "21" and "" when absent.
    Row businessHours();
    void saveBusinessHours(int openingHour, int closingHour, const QSet<int>& closedWeekdays);
    // spend (toman per club point) and value (toman per point), 100000 and 1000 when absent or
    // unreadable.
    Row loyaltySettings();
    void saveLoyaltySettings(qint64 spendPerPoint, qint64 pointValue);
};
