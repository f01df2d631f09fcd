/*
 * Checks the texts made for amounts in toman, quantities, Jalali dates and times of day, and the
 * cleaning of typed numbers. Each test slot runs once per row of the slot with the same name plus
 * _data, and compares whole strings, so invisible direction marks count as well. Several slots are
 * named after the function they test and call it with a leading ::, because the bare name would
 * find the slot.
 */
#include <QTest>
#include <QTimeZone>
#include <limits>

#include "core/formatters.h"
#include "support/test_main.h"

using namespace Qt::StringLiterals;

class TestFormatters : public QObject {
    Q_OBJECT

private slots:
    // QTest finds the rows by the _data suffix, so the two slots of a pair have to be renamed
    // together.
    void tomanOfInteger_data();
    void tomanOfInteger();
    void tomanOfReal_data();
    void tomanOfReal();
    void quantityText_data();
    void quantityText();
    void jalaliDate_data();
    void jalaliDate();
    void jalaliMonthTitle_data();
    void jalaliMonthTitle();
    void timeOfDay_data();
    void timeOfDay();
    void normalizeStaffNumber_data();
    void normalizeStaffNumber();
};

// Digits are grouped in threes by commas. On screen a negative number is wrapped with its sign in
// U+2066 and U+2069, which isolate it as left-to-right text, so the minus stays before the digits
// inside the right-to-left line.
void TestFormatters::tomanOfInteger_data() {
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("shown");
    // The text handed out: a sign without the mark that sets it apart on screen.
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << u"0 تومان"_s << u"0 تومان"_s;
    QTest::newRow("three digits") << qint64(999) << u"999 تومان"_s << u"999 تومان"_s;
    QTest::newRow("four digits") << qint64(1000) << u"1,000 تومان"_s << u"1,000 تومان"_s;
    QTest::newRow("six digits") << qint64(100000) << u"100,000 تومان"_s << u"100,000 تومان"_s;
    QTest::newRow("seven digits") << qint64(1250000) << u"1,250,000 تومان"_s << u"1,250,000 تومان"_s;
    QTest::newRow("negative") << qint64(-1234567) << u"\u2066-1,234,567\u2069 تومان"_s
                              << u"-1,234,567 تومان"_s;
    // The sign mustn't be counted as a digit when grouping, or -500 would come out as -,500.
    QTest::newRow("negative short") << qint64(-500) << u"\u2066-500\u2069 تومان"_s << u"-500 تومان"_s;
    // This value has no positive counterpart in qint64, so negating it to get at the digits would
    // overflow.
    QTest::newRow("minimum") << std::numeric_limits<qint64>::min()
                             << u"\u2066-9,223,372,036,854,775,808\u2069 تومان"_s
                             << u"-9,223,372,036,854,775,808 تومان"_s;
}

void TestFormatters::tomanOfInteger() {
    QFETCH(qint64, amount);
    QFETCH(QString, shown);
    QFETCH(QString, text);
    QCOMPARE(toman(amount), shown);
    QCOMPARE(tomanText(amount), text);
}

// Real amounts are shown in whole toman, with halves going away from zero: 1234.5 gives 1,235 and
// -1234.5 gives -1,235.
void TestFormatters::tomanOfReal_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 100000.0 << u"100,000 تومان"_s;
    QTest::newRow("half rounds up") << 1234.5 << u"1,235 تومان"_s;
    QTest::newRow("negative half away") << -1234.5 << u"\u2066-1,235\u2069 تومان"_s;
    // Rounding has to come before grouping: 999999.5 becomes 1000000, which needs a second comma.
    QTest::newRow("rounding adds a group") << 999999.5 << u"1,000,000 تومان"_s;
    // The amount rounds to zero, and both the sign and the direction marks have to go with it.
    QTest::newRow("small negative shows zero") << -0.4 << u"0 تومان"_s;
}

void TestFormatters::tomanOfReal() {
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(toman(amount), text);
}

void TestFormatters::quantityText_data() {
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("text");
    // Doubles can't hold these decimals exactly: 4.6 - 1 is 3.5999999999999996 and 0.1 + 0.2 is
    // 0.30000000000000004. The text has to hide that tail and still keep real fractions such as
    // 2.25.
    QTest::newRow("a difference's noise") << 4.6 - 1 << u"3.6"_s;
    QTest::newRow("a sum's noise") << 0.1 + 0.2 << u"0.3"_s;
    QTest::newRow("quarters kept") << 2.25 << u"2.25"_s;
    QTest::newRow("whole, no trailing zeros") << 3.0 << u"3"_s;
    QTest::newRow("zero") << 0.0 << u"0"_s;
    QTest::newRow("a remainder of nothing") << 0.1 + 0.2 - 0.3 << u"0"_s;
    // The result is about -2.8e-17, so rounding alone could leave a minus sign before the zero.
    QTest::newRow("tiny negative remainder") << 0.3 - 0.1 - 0.2 << u"0"_s;
    // The common %g form would write 1e-06 here and 1e+06 in the next row; quantities are written
    // out in plain digits.
    QTest::newRow("a millionth") << 0.000001 << u"0.000001"_s;
    QTest::newRow("the largest stock, no exponent") << 1000000.0 << u"1000000"_s;
    QTest::newRow("large with a fraction") << 999999.5 << u"999999.5"_s;
    QTest::newRow("negative") << -1.5 << u"-1.5"_s;
}

void TestFormatters::quantityText() {
    QFETCH(double, quantity);
    QFETCH(QString, text);
    QCOMPARE(::quantityText(quantity), text);
}

void TestFormatters::jalaliDate_data() {
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("text");
    QTest::newRow("new year 1404") << QDateTime(QDate(2025, 3, 21), QTime(0, 0)) << u"1404/01/01"_s;
    QTest::newRow("time ignored") << QDateTime(QDate(2025, 3, 21), QTime(23, 59)) << u"1404/01/01"_s;
    // 1403 is a leap year, so Esfand has a day 30, and the year turns on 21 March 2025.
    QTest::newRow("leap day 1403/12/30") << QDateTime(QDate(2025, 3, 20), QTime(12, 0)) << u"1403/12/30"_s;
    QTest::newRow("two-digit month") << QDateTime(QDate(2025, 1, 1), QTime(8, 0)) << u"1403/10/12"_s;
    // A moment keeps its own date: 22:00 UTC is already the next day in Tehran, but not here.
    QTest::newRow("own zone") << QDateTime(QDate(2025, 3, 20), QTime(22, 0), QTimeZone::utc())
                              << u"1403/12/30"_s;
    // An invalid moment gives an empty text, not an error.
    QTest::newRow("invalid") << QDateTime() << QString();
}

void TestFormatters::jalaliDate() {
    QFETCH(QDateTime, moment);
    QFETCH(QString, text);
    QCOMPARE(::jalaliDate(moment), text);
}

void TestFormatters::jalaliMonthTitle_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("text");
    // First day of every month of 1403, so each name of the table is checked against its month.
    QTest::newRow("1") << QDate(2024, 3, 20) << u"فروردین 1403"_s;
    QTest::newRow("2") << QDate(2024, 4, 20) << u"اردیبهشت 1403"_s;
    QTest::newRow("3") << QDate(2024, 5, 21) << u"خرداد 1403"_s;
    QTest::newRow("4") << QDate(2024, 6, 21) << u"تیر 1403"_s;
    QTest::newRow("5") << QDate(2024, 7, 22) << u"مرداد 1403"_s;
    QTest::newRow("6") << QDate(2024, 8, 22) << u"شهریور 1403"_s;
    QTest::newRow("7") << QDate(2024, 9, 22) << u"مهر 1403"_s;
    QTest::newRow("8") << QDate(2024, 10, 22) << u"آبان 1403"_s;
    QTest::newRow("9") << QDate(2024, 11, 21) << u"آذر 1403"_s;
    QTest::newRow("10") << QDate(2024, 12, 21) << u"دی 1403"_s;
    QTest::newRow("11") << QDate(2025, 1, 20) << u"بهمن 1403"_s;
    QTest::newRow("12") << QDate(2025, 2, 19) << u"اسفند 1403"_s;
    QTest::newRow("last day of 12") << QDate(2025, 3, 20) << u"اسفند 1403"_s;
    // Farvardin has 31 days, so 19 April 2024 still belongs to it and 20 April opens the next
    // month, as row 2 shows.
    QTest::newRow("last day of 1") << QDate(2024, 4, 19) << u"فروردین 1403"_s;
}

void TestFormatters::jalaliMonthTitle() {
    QFETCH(QDate, day);
    QFETCH(QString, text);
    // The function takes a moment, so each day gets a time; noon stays clear of zones that skip
    // midnight, where the QDateTime would be invalid.
    QCOMPARE(::jalaliMonthTitle(QDateTime(day, QTime(12, 0))), text);
}

void TestFormatters::timeOfDay_data() {
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("text");
    QTest::newRow("padded") << QDateTime(QDate(2025, 3, 21), QTime(9, 5)) << u"09:05"_s;
    // Minutes are cut, not rounded: rounding 23:59:59.999 would give 00:00, a time of the next
    // day.
    QTest::newRow("seconds dropped") << QDateTime(QDate(2025, 3, 21), QTime(23, 59, 59, 999)) << u"23:59"_s;
    QTest::newRow("midnight") << QDateTime(QDate(2025, 3, 21), QTime(0, 0)) << u"00:00"_s;
}

void TestFormatters::timeOfDay() {
    QFETCH(QDateTime, moment);
    QFETCH(QString, text);
    QCOMPARE(::timeOfDay(moment), text);
}

// Digits become ASCII, spaces and thousands separators go, and the Arabic decimal separator
// becomes a point. Other characters stay, so the result need not be a number and still has to be
// parsed.
void TestFormatters::normalizeStaffNumber_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("Persian with Arabic thousands separator") << u"۱۲٬۵۰۰"_s << u"12500"_s;
    QTest::newRow("Arabic-Indic with decimal separator") << u"٣٫٥"_s << u"3.5"_s;
    QTest::newRow("space-padded with comma") << u"  1,200 "_s << u"1200"_s;
    // Persian digits (U+06F0 to U+06F9) and Arabic-Indic ones (U+0660 to U+0669) are separate
    // Unicode ranges, some of which look alike, so all ten of each are checked.
    QTest::newRow("all ten Persian digits") << u"۰۱۲۳۴۵۶۷۸۹"_s << u"0123456789"_s;
    QTest::newRow("all ten Arabic-Indic digits") << u"٠١٢٣٤٥٦٧٨٩"_s << u"0123456789"_s;
    // The no-break space U+00A0 lies outside ASCII, so a test for the plain space and tab would
    // miss it.
    QTest::newRow("inner tab and no-break space") << u"1\t2\u00A03"_s << u"123"_s;
    QTest::newRow("no digits") << u"a, b c"_s << u"abc"_s;
    QTest::newRow("other characters stay") << u"-۵٪"_s << u"-5٪"_s;
    QTest::newRow("point kept") << u"12.5"_s << u"12.5"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestFormatters::normalizeStaffNumber() {
    QFETCH(QString, typed);
    QFETCH(QString, cleaned);
    QCOMPARE(::normalizeStaffNumber(typed), cleaned);
}

VYR_TEST_MAIN(TestFormatters)
#include "tst_formatters.moc"
