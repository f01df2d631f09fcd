/*
 * Turns a staff period's key into date bounds and builds the chips that choose it, so the
 * performance and profitability screens share the same keys and labels.
 */
#include "screens/staff/staff_period.h"

#include "ui/choice_chips.h"

using namespace Qt::StringLiterals;

Period staffPeriod(const QString& key, QDate today) {
    return key == StaffPeriodKey::last30 ? lastDaysPeriod(today, 30) : jalaliMonthPeriod(today);
}

ChoiceChips* staffPeriodChips(const QString& key, QWidget* parent) {
    auto* chips = new ChoiceChips(parent);
    chips->setObjectName(u"periodChips"_s);
    chips->addChoice(StaffPeriodKey::month, u"این ماه"_s);
    chips->addChoice(StaffPeriodKey::last30, u"۳۰ روز"_s);
    chips->setSelected(key);
    return chips;
}
