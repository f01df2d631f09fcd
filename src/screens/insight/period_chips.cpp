/*
 * Builds the row of period chips shared by two screens, tying each label to its AnalysisPeriodKey
 * and then marking the key the caller passes in.
 */
#include "screens/insight/period_chips.h"

#include "services/analysis_period.h"
#include "ui/choice_chips.h"

using namespace Qt::StringLiterals;

ChoiceChips* periodChips(const QString& chosen, QWidget* parent) {
    auto* chips = new ChoiceChips(parent);
    chips->setContentsMargins(16, 8, 16, 0);
    chips->addChoice(AnalysisPeriodKey::lastWeek, u"۷ روز"_s);
    chips->addChoice(AnalysisPeriodKey::lastThirtyDays, u"۳۰ روز"_s);
    chips->addChoice(AnalysisPeriodKey::calendarMonth, u"این ماه"_s);
    chips->setSelected(chosen);
    return chips;
}
