/*
 * Checks three integer helpers: rounding a real to the nearest whole number, dividing two integers
 * with the same rounding, and counting the whole units needed to cover an amount. Halves go away
 * from zero in both rounding functions. Many rows sit at the edges of qint64, where a careless
 * intermediate step would overflow although the result fits. Input with no valid result is
 * expected to raise AppError.
 */
#include <QTest>
#include <limits>

#include "core/app_error.h"
#include "core/rounding.h"
#include "support/test_main.h"

class TestRounding : public QObject {
    Q_OBJECT

private slots:
    void roundsReal_data();
    void roundsReal();
    void refusesUnroundableReal_data();
    void refusesUnroundableReal();
    void dividesRounded_data();
    void dividesRounded();
    void refusesDivision_data();
    void refusesDivision();
    void coversWithWholeUnits_data();
    void coversWithWholeUnits();
};

void TestRounding::roundsReal_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("half up") << 2.5 << qint64(3);
    QTest::newRow("negative half away") << -2.5 << qint64(-3);
    // This row tells the rule apart from rounding halves to even, which would give 0 here; 2.5
    // would likewise give 2.
    QTest::newRow("even half up too") << 0.5 << qint64(1);
    QTest::newRow("negative even half") << -0.5 << qint64(-1);
    QTest::newRow("just below half") << 2.4999999 << qint64(2);
    QTest::newRow("negative just below half") << -2.4999999 << qint64(-2);
    QTest::newRow("whole") << 150000.0 << qint64(150000);
    // This is 2^52 - 0.5, the largest double that still has a fraction, so it is the last half
    // there is to round. The result is exactly 2^52.
    QTest::newRow("large half") << 4503599627370495.5 << qint64(4503599627370496);
}

void TestRounding::roundsReal() {
    QFETCH(double, value);
    QFETCH(qint64, expected);
    QCOMPARE(roundHalfAwayFromZero(value), expected);
}

void TestRounding::refusesUnroundableReal_data() {
    QTest::addColumn<double>("value");
    // Comparisons with NaN are false, so a range check that only looks for values too large or too
    // small would let it through.
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    // One more than the largest qint64. That maximum has no exact double and becomes 2^63 when
    // converted, so a test for greater than the maximum would miss this value.
    QTest::newRow("2^63") << 9223372036854775808.0;
}

void TestRounding::refusesUnroundableReal() {
    QFETCH(double, value);
    // Only the type of the exception is checked here, while refusesDivision also compares its
    // kind.
    QVERIFY_THROWS_EXCEPTION(AppError, roundHalfAwayFromZero(value));
}

void TestRounding::dividesRounded_data() {
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    QTest::addColumn<qint64>("numerator");
    QTest::addColumn<qint64>("denominator");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("exact") << qint64(300000) << qint64(30) << qint64(10000);
    QTest::newRow("half up") << qint64(5) << qint64(2) << qint64(3);
    // The sign does not change the size of the result: 2.5 becomes 3 and -2.5 becomes -3,
    // whichever operand is negative. Rounding towards positive infinity would give -2.
    QTest::newRow("negative numerator") << qint64(-5) << qint64(2) << qint64(-3);
    QTest::newRow("negative denominator") << qint64(5) << qint64(-2) << qint64(-3);
    QTest::newRow("both negative") << qint64(-5) << qint64(-2) << qint64(3);
    // 7 / 3 is 2.33 and goes down to 2, while 8 / 3 in the next row is 2.67 and goes up to 3.
    // Plain integer division would give 2 for both.
    QTest::newRow("below half") << qint64(7) << qint64(3) << qint64(2);
    QTest::newRow("above half") << qint64(8) << qint64(3) << qint64(3);
    QTest::newRow("negative below half") << qint64(-7) << qint64(3) << qint64(-2);
    QTest::newRow("zero") << qint64(0) << qint64(7) << qint64(0);
    // 2^53 + 1 has no exact double; a division through doubles would round the wrong way.
    QTest::newRow("beyond double precision")
        << qint64(9007199254740993) << qint64(2) << qint64(4503599627370497);
    // 255000000 / 31 is 8225806 with remainder 14. Twice 14 is 28, less than 31, so the quotient
    // stays.
    QTest::newRow("salary proration") << qint64(15000000) * 17 << qint64(31) << qint64(8225806);
    QTest::newRow("max by one") << max << qint64(1) << max;
    // The smallest qint64 has no positive counterpart, so code that starts by negating a negative
    // numerator would overflow on this row.
    QTest::newRow("min by one") << min << qint64(1) << min;
    QTest::newRow("min by two") << min << qint64(2) << min / 2;
    // Adding half the denominator to the numerator before dividing would overflow here.
    QTest::newRow("max by max") << max << max << qint64(1);
    // Integer division gives 0 with a remainder of 2^63 - 1. The true quotient is just short of
    // -1, so it rounds to -1, and doubling that remainder to compare it would overflow.
    QTest::newRow("max by min") << max << min << qint64(-1);
}

void TestRounding::dividesRounded() {
    QFETCH(qint64, numerator);
    QFETCH(qint64, denominator);
    QFETCH(qint64, expected);
    QCOMPARE(divideRounded(numerator, denominator), expected);
}

void TestRounding::refusesDivision_data() {
    QTest::addColumn<qint64>("numerator");
    QTest::addColumn<qint64>("denominator");
    QTest::newRow("by zero") << qint64(10) << qint64(0);
    QTest::newRow("zero by zero") << qint64(0) << qint64(0);
    // The result would be 2^63, one more than qint64 can hold, so this is refused like a division
    // by zero.
    QTest::newRow("min by minus one") << std::numeric_limits<qint64>::min() << qint64(-1);
}

void TestRounding::refusesDivision() {
    QFETCH(qint64, numerator);
    QFETCH(qint64, denominator);
    try {
        divideRounded(numerator, denominator);
        QFAIL("no error");
    } catch (const AppError& error) {
        QCOMPARE(error.kind(), AppError::Kind::Argument);
    }
}

// The result is the quotient rounded up: 3500 by 1000 needs 4 units and 3000 needs exactly 3. The
// rows use amounts of zero or more and units above zero.
void TestRounding::coversWithWholeUnits_data() {
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<qint64>("unit");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("nothing") << qint64(0) << qint64(1000) << qint64(0);
    QTest::newRow("exact") << qint64(3000) << qint64(1000) << qint64(3);
    QTest::newRow("a part more") << qint64(3500) << qint64(1000) << qint64(4);
    QTest::newRow("less than one unit") << qint64(1) << qint64(1000) << qint64(1);
    // Adding unit - 1 first would overflow here.
    QTest::newRow("largest amount, largest unit") << max << max << qint64(1);
    // A unit far larger than the amount still counts as one, since any amount above zero needs at
    // least one unit.
    QTest::newRow("a bill by a huge point") << qint64(250000) << max << qint64(1);
    QTest::newRow("largest amount by one") << max << qint64(1) << max;
}

void TestRounding::coversWithWholeUnits() {
    QFETCH(qint64, amount);
    QFETCH(qint64, unit);
    QFETCH(qint64, expected);
    QCOMPARE(unitsToCover(amount, unit), expected);
}

VYR_TEST_MAIN(TestRounding)
#include "tst_rounding.moc"
