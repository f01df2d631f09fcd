#include "screens/insight/period_chips.h"

#include "services/analysis_period.h"
#include "ui/choice_chips.h"

using namespace Qt::StringLiterals;

ChoiceChips* periodChips(const QString& chosen, QWidget* parent) {
    return new ChoiceChips({{AnalysisPeriodKey::lastWeek, u"۷ روز"_s},
                            {AnalysisPeriodKey::lastThirtyDays, u"۳۰ روز"_s},
                            {AnalysisPeriodKey::calendarMonth, u"این ماه"_s}},
                           chosen, u"period_"_s, parent);
}
