#pragma once

#include <QDate>
#include <QString>

#include "core/calendar_periods.h"

class ChoiceChips;
class QWidget;

// The periods of the staff figures: the Jalali month of today, or the last 30 days with today.
namespace StaffPeriodKey {
inline const QString month = QStringLiteral("month");
inline const QString last30 = QStringLiteral("30");
}  // namespace StaffPeriodKey

// The bounds of the key's period around today; any key but "30" means the month.
Period staffPeriod(const QString& key, QDate today);

// The two chips "این ماه" and "۳۰ روز", key selected.
ChoiceChips* staffPeriodChips(const QString& key, QWidget* parent);
