#pragma once

#include <QDate>
#include <QDateTime>

// A half-open period [from, to) of local date-times, as the figures of the data store take it.
struct Period {
    QDateTime from;
    QDateTime to;

    friend bool operator==(const Period& a, const Period& b) { return a.from == b.from && a.to == b.to; }
};

// The periods the screens ask figures for. Every bound is the local midnight of a day.

// The day itself.
Period dayPeriod(QDate day);
// The last `days` days with today: from (days - 1) days before today to the start of tomorrow.
Period lastDaysPeriod(QDate today, int days);
// The Jalali month of the day (accounting, reports, real profit, service profitability, staff).
Period jalaliMonthPeriod(QDate day);
// The Jalali year of the day (1 Farvardin to 1 Farvardin).
Period jalaliYearPeriod(QDate day);
// The Gregorian month of the day (calendar overview, advanced dashboard, analysis, advisor).
Period gregorianMonthPeriod(QDate day);
// The period of the same length (an exact duration) that ends where period starts: before a month
// it is that many days, not the previous calendar month.
Period previousPeriod(const Period& period);
