/*
 * Turns a day into half-open periods by working on dates first and converting to local midnights
 * last, in one shared helper, so day, month and year lengths are left to the calendar classes. The
 * step back to a previous period works on instants instead.
 */
#include "core/calendar_periods.h"

#include <QCalendar>

#include "core/iso_time.h"

namespace {

const QCalendar& jalali() {
    static const QCalendar calendar(QCalendar::System::Jalali);
    return calendar;
}

Period between(QDate first, QDate next) {
    return {startOfLocalDay(first), startOfLocalDay(next)};
}

}  // namespace

Period dayPeriod(QDate day) {
    return between(day, day.addDays(1));
}

Period lastDaysPeriod(QDate today, int days) {
    // With today the 10th and days 7, this runs from the 4th to the start of the 11th.
    return between(today.addDays(1 - days), today.addDays(1));
}

Period jalaliMonthPeriod(QDate day) {
    const QCalendar::YearMonthDay parts = jalali().partsFromDate(day);
    const bool lastMonth = parts.month == 12;
    const QDate first = jalali().dateFromParts(parts.year, parts.month, 1);
    // Month 12 rolls over by hand: 1403/12 ends at 1404/01/01.
    const QDate next =
        jalali().dateFromParts(lastMonth ? parts.year + 1 : parts.year, lastMonth ? 1 : parts.month + 1, 1);
    return between(first, next);
}

Period jalaliYearPeriod(QDate day) {
    const int year = jalali().partsFromDate(day).year;
    return between(jalali().dateFromParts(year, 1, 1), jalali().dateFromParts(year + 1, 1, 1));
}

Period gregorianMonthPeriod(QDate day) {
    const QDate first(day.year(), day.month(), 1);
    return between(first, first.addMonths(1));
}

Period previousPeriod(const Period& period) {
    return {period.from.addMSecs(-period.from.msecsTo(period.to)), period.from};
}
