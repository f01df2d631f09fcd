/*
 * Checks the first and last bounds of day, month, year and last-days periods, and of the period
 * before a given one. A row names a Kind and a day, periodOf turns them into a call of the
 * matching function, and between builds the expected answer. Periods are half open: they run from
 * the start of their first day to the start of the day after their last.
 */
#include <QTest>

#include "core/calendar_periods.h"
#include "support/test_main.h"

// Makes Period known to Qt's metatype system, which carries the expected column from the data slot
// to QFETCH.
Q_DECLARE_METATYPE(Period)

namespace {

// Rows hold this as an int, and periods casts it back. A new value also needs its own case in
// periodOf, or it falls through to the empty Period.
enum class Kind { Day, Last30, Last7, JalaliMonth, JalaliYear, GregorianMonth, BeforeGregorianMonth, Before7 };

Period periodOf(Kind kind, QDate day) {
    switch (kind) {
        case Kind::Day:
            return dayPeriod(day);
        case Kind::Last30:
            return lastDaysPeriod(day, 30);
        case Kind::Last7:
            return lastDaysPeriod(day, 7);
        case Kind::JalaliMonth:
            return jalaliMonthPeriod(day);
        case Kind::JalaliYear:
            return jalaliYearPeriod(day);
        case Kind::GregorianMonth:
            return gregorianMonthPeriod(day);
        case Kind::BeforeGregorianMonth:
            return previousPeriod(gregorianMonthPeriod(day));
        case Kind::Before7:
            return previousPeriod(lastDaysPeriod(day, 7));
    }
    return {};
}

// Here to is the first day outside the period, so a single day is between(day, next day).
// startOfDay gives the first moment that exists, which matters where clocks skip midnight.
Period between(QDate from, QDate to) {
    return {from.startOfDay(), to.startOfDay()};
}

}  // namespace

class TestCalendarPeriods : public QObject {
    Q_OBJECT

private slots:
    void periods_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<Period>("expected");
        const auto row = [](const char* name, Kind kind, QDate day, Period expected) {
            QTest::newRow(name) << int(kind) << day << expected;
        };
        // 1 Ordibehesht 1404 is 2025-04-21; Ordibehesht has 31 days.
        row("first day of a Jalali month", Kind::JalaliMonth, QDate(2025, 4, 21),
            between(QDate(2025, 4, 21), QDate(2025, 5, 22)));
        row("last day of a Jalali month", Kind::JalaliMonth, QDate(2025, 5, 21),
            between(QDate(2025, 4, 21), QDate(2025, 5, 22)));
        row("Mehr has 30 days", Kind::JalaliMonth, QDate(2024, 10, 21),
            between(QDate(2024, 9, 22), QDate(2024, 10, 22)));
        row("Esfand of a leap year runs to Nowruz", Kind::JalaliMonth, QDate(2025, 3, 20),
            between(QDate(2025, 2, 19), QDate(2025, 3, 21)));
        // Esfand has 29 days here, 20 February to 19 March, against 30 in the leap year above.
        row("Esfand of a common year", Kind::JalaliMonth, QDate(2024, 3, 19),
            between(QDate(2024, 2, 20), QDate(2024, 3, 20)));
        row("Jalali year", Kind::JalaliYear, QDate(2025, 6, 15),
            between(QDate(2025, 3, 21), QDate(2026, 3, 21)));
        row("Jalali year from its last day", Kind::JalaliYear, QDate(2025, 3, 20),
            between(QDate(2024, 3, 20), QDate(2025, 3, 21)));
        row("Gregorian month across Jalali months", Kind::GregorianMonth, QDate(2025, 4, 21),
            between(QDate(2025, 4, 1), QDate(2025, 5, 1)));
        row("December rolls into January", Kind::GregorianMonth, QDate(2024, 12, 31),
            between(QDate(2024, 12, 1), QDate(2025, 1, 1)));
        row("day", Kind::Day, QDate(2025, 4, 21), between(QDate(2025, 4, 21), QDate(2025, 4, 22)));
        // Today counts as one of the 30, so the start is 29 days back: 21 April less 29 days is 23
        // March.
        row("last 30 days with today", Kind::Last30, QDate(2025, 4, 21),
            between(QDate(2025, 3, 23), QDate(2025, 4, 22)));
        row("last 7 days with today", Kind::Last7, QDate(2025, 4, 21),
            between(QDate(2025, 4, 15), QDate(2025, 4, 22)));
        // The period before is as long as the period, not the calendar month before it.
        row("before March: 31 days back", Kind::BeforeGregorianMonth, QDate(2025, 3, 31),
            between(QDate(2025, 1, 29), QDate(2025, 3, 1)));
        // Going 31 days back from 1 March crosses the 29 days of February 2024 and two of January,
        // hence 30 January; in 2025 it is three of January.
        row("before March of a leap year", Kind::BeforeGregorianMonth, QDate(2024, 3, 31),
            between(QDate(2024, 1, 30), QDate(2024, 3, 1)));
        row("before February: 28 days back", Kind::BeforeGregorianMonth, QDate(2025, 2, 10),
            between(QDate(2025, 1, 4), QDate(2025, 2, 1)));
        row("before the last 7 days", Kind::Before7, QDate(2025, 4, 21),
            between(QDate(2025, 4, 8), QDate(2025, 4, 15)));
    }

    void periods() {
        QFETCH(int, kind);
        QFETCH(QDate, day);
        QFETCH(Period, expected);
        const Period period = periodOf(Kind(kind), day);
        // The ends are compared apart, so a failure tells which one is off.
        QCOMPARE(period.from, expected.from);
        QCOMPARE(period.to, expected.to);
    }
};

VYR_TEST_MAIN(TestCalendarPeriods)
#include "tst_calendar_periods.moc"
