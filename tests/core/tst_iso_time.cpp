#include <QTest>
#include <QTimeZone>

#include "core/app_error.h"
#include "core/iso_time.h"
#include "support/test_main.h"

using namespace Qt::StringLiterals;

class TestIsoTime : public QObject {
    Q_OBJECT

private slots:
    void writesLocalText_data();
    void writesLocalText();
    void refusesToWriteInvalid();
    void reads_data();
    void reads();
    void readsBackWhatItWrites_data();
    void readsBackWhatItWrites();
    void refuses_data();
    void refuses();
    void readsSkippedWallTimeForward();
    void startsDayAtFirstExistingMoment_data();
    void startsDayAtFirstExistingMoment();
};

void TestIsoTime::writesLocalText_data() {
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("text");

    QTest::newRow("padded fields") << QDateTime(QDate(2025, 3, 1), QTime(9, 5, 7, 42))
                                   << u"2025-03-01T09:05:07.042"_s;
    QTest::newRow("whole second keeps .000")
        << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)) << u"2025-12-31T23:59:59.000"_s;
    // Tehran stood at +03:30 in 2025 and at +04:30 in summer 2020.
    QTest::newRow("utc moment as local")
        << QDateTime(QDate(2025, 3, 21), QTime(6, 30), QTimeZone::utc()) << u"2025-03-21T10:00:00.000"_s;
    QTest::newRow("utc moment in old summer time")
        << QDateTime(QDate(2020, 6, 1), QTime(19, 45), QTimeZone::utc()) << u"2020-06-02T00:15:00.000"_s;
    QTest::newRow("offset moment as local")
        << QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone(3600)) << u"2025-01-01T02:30:00.000"_s;
}

void TestIsoTime::writesLocalText() {
    QFETCH(QDateTime, moment);
    QFETCH(QString, text);
    QCOMPARE(isoLocalText(moment), text);
}

void TestIsoTime::refusesToWriteInvalid() {
    // Midnight of 22 March 2022 never happened in Tehran.
    const QDateTime skipped(QDate(2022, 3, 22), QTime(0, 0));
    QVERIFY(!skipped.isValid());
    QVERIFY_THROWS_EXCEPTION(AppError, isoLocalText(skipped));
}

void TestIsoTime::reads_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");

    const QDate day(2025, 3, 21);
    QTest::newRow("written form") << u"2025-03-21T10:20:30.456"_s << QDateTime(day, QTime(10, 20, 30, 456));
    QTest::newRow("date only") << u"2025-03-21"_s << QDateTime(day, QTime(0, 0));
    QTest::newRow("basic date") << u"20250321"_s << QDateTime(day, QTime(0, 0));
    QTest::newRow("space separator") << u"2025-03-21 10:20:30"_s << QDateTime(day, QTime(10, 20, 30));
    QTest::newRow("no seconds") << u"2025-03-21T10:20"_s << QDateTime(day, QTime(10, 20));
    QTest::newRow("hour only") << u"2025-03-21T10"_s << QDateTime(day, QTime(10, 0));
    QTest::newRow("basic time") << u"2025-03-21T102030"_s << QDateTime(day, QTime(10, 20, 30));
    QTest::newRow("one fraction digit")
        << u"2025-03-21T10:20:30.5"_s << QDateTime(day, QTime(10, 20, 30, 500));
    QTest::newRow("comma fraction") << u"2025-03-21T10:20:30,25"_s << QDateTime(day, QTime(10, 20, 30, 250));
    QTest::newRow("microseconds cut")
        << u"2025-03-21T10:20:30.123999"_s << QDateTime(day, QTime(10, 20, 30, 123));
    QTest::newRow("nine fraction digits")
        << u"2025-03-21T10:20:30.000999999"_s << QDateTime(day, QTime(10, 20, 30));
    QTest::newRow("Z to local") << u"2025-03-21T06:30:00Z"_s << QDateTime(day, QTime(10, 0));
    QTest::newRow("z to local") << u"2025-03-21T06:30:00.000z"_s << QDateTime(day, QTime(10, 0));
    QTest::newRow("Tehran offset") << u"2025-03-21T10:00:00+03:30"_s << QDateTime(day, QTime(10, 0));
    QTest::newRow("negative offset, no colon")
        << u"2025-03-20T20:00:00-0300"_s << QDateTime(day, QTime(2, 30));
    QTest::newRow("hour-only offset") << u"2025-03-21T12:00+05"_s << QDateTime(day, QTime(10, 30));
    QTest::newRow("space before zone") << u"2025-03-21 06:30:00 Z"_s << QDateTime(day, QTime(10, 0));
    QTest::newRow("Z into old summer time")
        << u"2020-06-01T19:45:00Z"_s << QDateTime(QDate(2020, 6, 2), QTime(0, 15));
}

void TestIsoTime::reads() {
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const QDateTime parsed = parseIsoDateTime(text);
    QCOMPARE(parsed.timeSpec(), Qt::LocalTime);
    QCOMPARE(parsed, expected);
    QCOMPARE(parsed.time(), expected.time());
}

void TestIsoTime::readsBackWhatItWrites_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("ordinary") << u"2025-03-21T10:20:30.456"_s;
    QTest::newRow("leap day") << u"2024-02-29T00:00:00.000"_s;
    QTest::newRow("old summer time") << u"2019-08-10T23:59:59.999"_s;
}

void TestIsoTime::readsBackWhatItWrites() {
    QFETCH(QString, text);
    QCOMPARE(isoLocalText(parseIsoDateTime(text)), text);
}

void TestIsoTime::refuses_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("words") << u"yesterday"_s;
    QTest::newRow("Jalali with slashes") << u"1404/01/01"_s;
    QTest::newRow("one-digit month") << u"2025-3-21"_s;
    QTest::newRow("month 13") << u"2025-13-01"_s;
    QTest::newRow("30 February") << u"2025-02-30"_s;
    QTest::newRow("hour 24") << u"2025-03-21T24:00:00"_s;
    QTest::newRow("second 60") << u"2025-03-21T10:00:60"_s;
    QTest::newRow("separator without time") << u"2025-03-21T"_s;
    QTest::newRow("other separator") << u"2025-03-21_10:00"_s;
    QTest::newRow("dangling colon") << u"2025-03-21T10:"_s;
    QTest::newRow("point without fraction") << u"2025-03-21T10:00:00."_s;
    QTest::newRow("leading space") << u" 2025-03-21"_s;
    QTest::newRow("trailing text") << u"2025-03-21T10:00:00.000abc"_s;
    QTest::newRow("unsigned offset") << u"2025-03-21T10:00:00 0330"_s;
    QTest::newRow("offset minutes 60") << u"2025-03-21T10:00:00+03:60"_s;
    QTest::newRow("zone name") << u"2025-03-21T10:00:00 IRST"_s;
    QTest::newRow("Persian digits") << u"۲۰۲۵-۰۳-۲۱"_s;
}

void TestIsoTime::refuses() {
    QFETCH(QString, text);
    try {
        parseIsoDateTime(text);
        QFAIL("no error");
    } catch (const AppError& error) {
        QCOMPARE(error.kind(), AppError::Kind::Format);
        QVERIFY(error.text().startsWith(u"FormatException: "_s));
    }
}

void TestIsoTime::readsSkippedWallTimeForward() {
    // Tehran moved from 00:00 to 01:00 on 22 March 2022; a skipped wall time still names an instant.
    const QDateTime parsed = parseIsoDateTime(u"2022-03-22T00:30:00.000"_s);
    QVERIFY(parsed.isValid());
    QCOMPARE(isoLocalText(parsed), u"2022-03-22T01:30:00.000"_s);
    QCOMPARE(isoLocalText(parseIsoDateTime(u"2022-03-22"_s)), u"2022-03-22T01:00:00.000"_s);
}

void TestIsoTime::startsDayAtFirstExistingMoment_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("text");
    QTest::newRow("ordinary day") << QDate(2025, 3, 21) << u"2025-03-21T00:00:00.000"_s;
    QTest::newRow("day that skipped midnight") << QDate(2022, 3, 22) << u"2022-03-22T01:00:00.000"_s;
}

void TestIsoTime::startsDayAtFirstExistingMoment() {
    QFETCH(QDate, day);
    QFETCH(QString, text);
    QCOMPARE(isoLocalText(startOfLocalDay(day)), text);
}

VYR_TEST_MAIN(TestIsoTime)
#include "tst_iso_time.moc"
