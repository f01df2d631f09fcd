/*
 * Turns a period key into a half-open pair of moments counted from local midnight of the given
 * date.
 */
#include "services/analysis_period.h"

#include "core/iso_time.h"

QDateTime daysAfter(const QDateTime& moment, qint64 days) {
    return moment.addSecs(days * 24 * 60 * 60);
}

AnalysisPeriod analysisPeriod(const QString& key, const QDateTime& now) {
    const QDateTime today = startOfLocalDay(now.date());
    if (key == AnalysisPeriodKey::lastWeek) {
        // From -6 to +1 spans seven days: today and the six before it.
        return {daysAfter(today, -6), daysAfter(today, 1)};
    }
    if (key == AnalysisPeriodKey::calendarMonth) {
        const QDate first(now.date().year(), now.date().month(), 1);
        return {startOfLocalDay(first), startOfLocalDay(first.addMonths(1))};
    }
    return {daysAfter(today, -29), daysAfter(today, 1)};
}
