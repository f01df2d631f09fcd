/*
 * Checks how moments are written as local ISO text, how such text is read back into local time,
 * what is refused, and where a day starts. The expected values hold for Tehran's clock, so the
 * process has to run in that time zone, with its past summer time known. Some tests compare
 * against fixed rows; others compare parseIsoDateTime with mktimeReading, a second reader kept in
 * this file, through compareReadings. The dates gather around March and September changes, where a
 * wall time can be missing or come twice.
 */
#include <QRegularExpression>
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
    void readsAsTheMktimeReadingDid_data();
    void readsAsTheMktimeReadingDid();
    void readsEveryQuarterHourAroundTheChangesAsTheMktimeReadingDid();
    void startsDayAtFirstExistingMoment_data();
    void startsDayAtFirstExistingMoment();
};

// The written form has a fixed width: padded fields, three fraction digits and no offset. Moments
// in another zone are turned into local time first.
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
    // At that summer's +04:30, 19:45 UTC is 00:15 of the next day, so the offset must be the one
    // in force at the moment, not the present one.
    QTest::newRow("utc moment in old summer time")
        << QDateTime(QDate(2020, 6, 1), QTime(19, 45), QTimeZone::utc()) << u"2020-06-02T00:15:00.000"_s;
    // Midnight at +01:00 is 23:00 UTC of the day before, which is 02:30 in Tehran.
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
    // Checks the premise first: in a zone where this midnight exists, the next check would fail
    // for a reason that has nothing to do with isoLocalText.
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
    // Digits past the third are cut, not rounded: .123999 stays 123 ms, and .000999999 in the next
    // row gives 0 ms, not 1.
    QTest::newRow("microseconds cut")
        << u"2025-03-21T10:20:30.123999"_s << QDateTime(day, QTime(10, 20, 30, 123));
    QTest::newRow("nine fraction digits")
        << u"2025-03-21T10:20:30.000999999"_s << QDateTime(day, QTime(10, 20, 30));
    QTest::newRow("Z to local") << u"2025-03-21T06:30:00Z"_s << QDateTime(day, QTime(10, 0));
    QTest::newRow("z to local") << u"2025-03-21T06:30:00.000z"_s << QDateTime(day, QTime(10, 0));
    QTest::newRow("Tehran offset") << u"2025-03-21T10:00:00+03:30"_s << QDateTime(day, QTime(10, 0));
    // 20:00 at -03:00 is 23:00 UTC on 20 March, and 02:30 on 21 March in Tehran, so the date
    // changes too.
    QTest::newRow("negative offset, no colon")
        << u"2025-03-20T20:00:00-0300"_s << QDateTime(day, QTime(2, 30));
    // 12:00 at +05 is 07:00 UTC, which is 10:30 in Tehran.
    QTest::newRow("hour-only offset") << u"2025-03-21T12:00+05"_s << QDateTime(day, QTime(10, 30));
    QTest::newRow("space before zone") << u"2025-03-21 06:30:00 Z"_s << QDateTime(day, QTime(10, 0));
    QTest::newRow("Z into old summer time")
        << u"2020-06-01T19:45:00Z"_s << QDateTime(QDate(2020, 6, 2), QTime(0, 15));
}

void TestIsoTime::reads() {
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const QDateTime parsed = parseIsoDateTime(text);
    // Comparing two QDateTimes compares instants, so a result left in UTC would still equal the
    // expected one. The spec and the wall time are therefore checked as well.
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

// This round trip holds for wall times that exist; a skipped one comes back moved, as
// readsSkippedWallTimeForward shows.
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
    // ISO 8601 has allowed 24:00 for the end of a day, but it is refused here.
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
    // These digits spell 2025-03-21, yet digits outside ASCII aren't converted when reading.
    QTest::newRow("Persian digits") << u"۲۰۲۵-۰۳-۲۱"_s;
}

void TestIsoTime::refuses() {
    QFETCH(QString, text);
    try {
        parseIsoDateTime(text);
        QFAIL("no error");
    } catch (const AppError& error) {
        // The error is caught by hand, not with QVERIFY_THROWS_EXCEPTION, because its kind and
        // text are needed here.
        QCOMPARE(error.kind(), AppError::Kind::Format);
        QVERIFY(error.text().startsWith(u"FormatException: "_s));
    }
}

void TestIsoTime::readsSkippedWallTimeForward() {
    // Tehran moved from 00:00 to 01:00 on 22 March 2022; a skipped wall time still names an instant.
    const QDateTime parsed = parseIsoDateTime(u"2022-03-22T00:30:00.000"_s);
    QVERIFY(parsed.isValid());
    // The offset from before the change applies: 00:30 at +03:30 is 21:00 UTC, which the new
    // +04:30 shows as 01:30.
    QCOMPARE(isoLocalText(parsed), u"2022-03-22T01:30:00.000"_s);
    // A date without a time means the first moment of that day, here 01:00, so it differs from the
    // skipped 00:30 above.
    QCOMPARE(isoLocalText(parseIsoDateTime(u"2022-03-22"_s)), u"2022-03-22T01:00:00.000"_s);
}

namespace {

// How a stored time was read before plain hours were read through their offset: a wall time
// through mktime (the offset of a day earlier for a skipped one), a zoned time through UTC.
QDateTime mktimeReading(const QString& text) {
    // Group 1 is the date, 2 to 5 are hour, minute, second and milliseconds, and 6 is the zone.
    // Without the Unicode option \d matches ASCII digits alone, so Persian digits don't match.
    static const QRegularExpression form(
        uR"(^(\d{4}-\d{2}-\d{2})(?:[T ](\d{2}):(\d{2}):(\d{2})\.(\d{3})(Z|[+-]\d{2}:\d{2})?)?$)"_s);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        return {};
    }
    // The pattern checks the shape alone; 2025-13-01 gets this far and fails here, as hour 25 does
    // at the QTime below.
    const QDate date = QDate::fromString(match.captured(1), Qt::ISODate);
    if (!date.isValid()) {
        return {};
    }
    if (match.captured(2).isEmpty()) {
        return date.startOfDay();
    }
    const QTime time(match.captured(2).toInt(), match.captured(3).toInt(), match.captured(4).toInt(),
                     match.captured(5).toInt());
    if (!time.isValid()) {
        return {};
    }
    const QString zone = match.captured(6);
    if (!zone.isEmpty()) {
        const int sign = zone.startsWith(u'-') ? -1 : 1;
        // In +04:30 the hours start at position 1 and the minutes at 4, giving 4 * 3600 + 30 * 60
        // = 16200 seconds. The offset is then subtracted to reach UTC: 23:15 becomes 18:45.
        const int offset =
            zone == u"Z"_s ? 0 : sign * (zone.mid(1, 2).toInt() * 3600 + zone.mid(4, 2).toInt() * 60);
        return QDateTime(date, time, QTimeZone::utc()).addSecs(-offset).toLocalTime();
    }
    QDateTime local(date, time);
    // An hour that came twice is valid too, and Qt then picks which pass is meant; just a skipped
    // time goes on below.
    if (local.isValid()) {
        return local;
    }
    // The wall time is held as if it were UTC, because there it exists and can be calculated with.
    const QDateTime wall(date, time, QTimeZone::utc());
    // For 2022-03-22 00:30 the day before gives +03:30, so the instant is 21:00 UTC on 21 March,
    // and local time shows it as 01:30.
    return wall.addSecs(-wall.addDays(-1).toLocalTime().offsetFromUtc()).toLocalTime();
}

// The same moment held the same way: the same wall time, zone reading and daylight flag.
void compareReadings(const QDateTime& parsed, const QDateTime& expected) {
    QCOMPARE(parsed.timeSpec(), Qt::LocalTime);
    QCOMPARE(parsed.date(), expected.date());
    QCOMPARE(parsed.time(), expected.time());
    QCOMPARE(parsed.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    // In the hour that came twice both passes have the same wall time; the instant, the offset
    // (+04:30, then +03:30) and the daylight flag tell them apart.
    QCOMPARE(parsed.offsetFromUtc(), expected.offsetFromUtc());
    QCOMPARE(parsed.isDaylightTime(), expected.isDaylightTime());
    QCOMPARE(parsed, expected);
}

}  // namespace

void TestIsoTime::readsAsTheMktimeReadingDid_data() {
    QTest::addColumn<QString>("text");
    // Tehran's clocks went from 00:00 to 01:00 on 22 March and from 24:00 back to 23:00 on 21
    // September until 2022 (the 23:00 hour of that day came twice).
    for (const char* const text : {"2025-06-13T09:00:00.000",
                                   "2025-06-13",
                                   "2019-12-31T23:59:59.999",
                                   "2022-03-21T23:59:59.999",
                                   "2022-03-22T00:00:00.000",
                                   "2022-03-22T00:30:00.000",
                                   "2022-03-22T00:59:59.999",
                                   "2022-03-22T01:00:00.000",
                                   "2022-03-22",
                                   "2021-09-21T22:59:59.999",
                                   "2021-09-21T23:00:00.000",
                                   "2021-09-21T23:30:00.000",
                                   "2021-09-21T23:59:59.999",
                                   "2021-09-22T00:00:00.000",
                                   "2020-06-01T12:00:00.000",
                                   "2023-06-01T12:00:00.000",
                                   "2025-03-21T06:30:00.000Z",
                                   "2021-09-21T19:15:00.000Z",
                                   "2021-09-21T23:15:00.000+04:30",
                                   "2022-03-21T20:45:00.000Z",
                                   "2025-03-20T20:00:00.000-03:00",
                                   "1980-01-01T08:00:00.000",
                                   "1945-12-31T23:55:00.000"}) {
        // The text is its own row name. Among the zoned rows, 2021-09-21T19:15Z is 23:45 in the
        // first pass through the repeated hour, and 2022-03-21T20:45Z is 01:15, just after the
        // jump.
        QTest::newRow(text) << QString::fromLatin1(text);
    }
    for (const char* const text : {"", "2025-13-01", "2025-06-13T25:00:00.000", "2025-06-13T09:00:00.000+",
                                   "۲۰۲۵-۰۶-۱۳", "2025-06-13T09:00:00.000 now"}) {
        // The prefix gives the empty text a row name that can be seen; fromUtf8 is needed for the
        // row in Persian digits.
        QTest::newRow(qPrintable(u"unreadable: "_s + QString::fromUtf8(text))) << QString::fromUtf8(text);
    }
}

void TestIsoTime::readsAsTheMktimeReadingDid() {
    QFETCH(QString, text);
    const QDateTime expected = mktimeReading(text);
    // As held in memory, and as the database hands it over (UTF-8 bytes).
    const QByteArray utf8 = text.toUtf8();
    // The views borrow their characters, so utf8 has to be a variable that outlives the loop and
    // not a temporary.
    for (const QAnyStringView form : {QAnyStringView(text), QAnyStringView(QUtf8StringView(utf8))}) {
        // Unreadable text has to be refused in both encodings, and there is no moment to compare.
        if (!expected.isValid()) {
            QVERIFY_THROWS_EXCEPTION(AppError, parseIsoDateTime(form));
            continue;
        }
        compareReadings(parseIsoDateTime(form), expected);
        compareReadings(parseIsoDateTime(form), mktimeReading(text));  // read again, now from the cache
    }
}

// Covers two days on either side of each change: five days of 96 quarter hours, 480 texts per
// change.
void TestIsoTime::readsEveryQuarterHourAroundTheChangesAsTheMktimeReadingDid() {
    for (const QDate change :
         {QDate(2021, 3, 22), QDate(2021, 9, 21), QDate(2022, 3, 22), QDate(2022, 9, 21)}) {
        // Stepping in UTC produces each wall time once, including those Tehran skipped; a local
        // QDateTime would jump over them. The start at 00:07:30.250 keeps seconds and milliseconds
        // from being zero, so a reader that drops them is noticed.
        for (QDateTime wall(change.addDays(-2), QTime(0, 7, 30, 250), QTimeZone::utc());
             wall.date() <= change.addDays(2); wall = wall.addSecs(15 * 60)) {
            // zzz writes three digits, as the pattern of mktimeReading demands.
            const QString text = wall.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
            compareReadings(parseIsoDateTime(text), mktimeReading(text));
        }
    }
}

void TestIsoTime::startsDayAtFirstExistingMoment_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("text");
    QTest::newRow("ordinary day") << QDate(2025, 3, 21) << u"2025-03-21T00:00:00.000"_s;
    // Midnight of this day is the invalid moment that isoLocalText refuses above, so
    // startOfLocalDay has to return 01:00, the first moment the day had.
    QTest::newRow("day that skipped midnight") << QDate(2022, 3, 22) << u"2022-03-22T01:00:00.000"_s;
}

void TestIsoTime::startsDayAtFirstExistingMoment() {
    QFETCH(QDate, day);
    QFETCH(QString, text);
    QCOMPARE(isoLocalText(startOfLocalDay(day)), text);
}

VYR_TEST_MAIN(TestIsoTime)
#include "tst_iso_time.moc"
