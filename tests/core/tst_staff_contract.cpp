/*
 * Checks what a staff contract costs over time, counted in months of the Jalali calendar.
 * contractAmount charges part months by their days, with the end day left out, and contractCharges
 * lists an entry for each complete month up to a given moment. The helpers build Jalali dates and
 * contract rows and flatten the entries to text for comparing. A last test covers reducing a
 * moment to its day.
 */
#include <QCalendar>
#include <QTest>

#include "core/iso_time.h"
#include "core/staff_contract.h"
#include "support/test_main.h"

Q_DECLARE_METATYPE(Row)

namespace {

// Local midnight of a Jalali day; month 13 is the first month of the next year.
QDateTime jalali(int year, int month, int day) {
    // Lets the table write the end of a year's last month as month 13, so jalali(1402, 13, 1) is
    // the first day of 1403.
    if (month == 13) {
        ++year;
        month = 1;
    }
    // startOfDay gives the first moment that exists on that day, which matters in zones where a
    // daylight-saving change skips midnight.
    return QCalendar(QCalendar::System::Jalali).dateFromParts(year, month, day).startOfDay();
}

// Without an end the row still has an end_at column, holding null, which stands for a contract
// that is still running.
Row contract(const QString& kind, qint64 monthly, const QDateTime& start, const QVariant& end = {}) {
    return Row::of({{"kind", kind},
                    {"monthly_amount", monthly},
                    {"start_at", isoLocalText(start)},
                    {"end_at", end.isNull() ? QVariant() : QVariant(isoLocalText(end.toDateTime()))}});
}

// Joins four columns of each entry as kind|at|title|amount, so a mismatch is readable in the test
// output. Other columns an entry may have are not compared. Passing the four texts in a single arg
// call keeps a percent sign in one of them from being taken as a placeholder.
QStringList describe(const Rows& entries) {
    QStringList texts;
    for (const Row& entry : entries) {
        texts << QString("%1|%2|%3|%4")
                     .arg(rowText(entry, u"kind"), rowText(entry, u"at"), rowText(entry, u"title"),
                          rowText(entry, u"amount"));
    }
    return texts;
}

}  // namespace

class TestStaffContract : public QObject {
    Q_OBJECT

private slots:
    void prorates_data() {
        constexpr qint64 m = 10'000'000;
        QTest::addColumn<qint64>("monthly");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<qint64>("expected");
        // Farvardin has 31 days; Esfand 29 in 1402 and 30 in the leap year 1403; Mehr 30.
        QTest::newRow("from the 15th to the month end")
            << m << jalali(1403, 1, 15) << jalali(1403, 2, 1) << qint64(5'483'871);
        QTest::newRow("from the 1st up to the 15th")
            << m << jalali(1403, 1, 1) << jalali(1403, 1, 15) << qint64(4'516'129);
        // 17 of 31 days in the first month and 14 of 31 in the second give 5483871 + 4516129,
        // exactly one month's pay.
        QTest::newRow("15th to 15th adds up to a month")
            << m << jalali(1403, 1, 15) << jalali(1403, 2, 15) << m;
        QTest::newRow("time of day is dropped") << m << jalali(1403, 1, 15).addSecs(14 * 3600)
                                                << jalali(1403, 2, 1).addSecs(3600) << qint64(5'483'871);
        QTest::newRow("common Esfand") << m << jalali(1402, 12, 1) << jalali(1402, 13, 1) << m;
        QTest::newRow("leap Esfand") << m << jalali(1403, 12, 1) << jalali(1403, 13, 1) << m;
        // 10 of 29 days is 3448275.86. The same ten days in the leap year are 10 of 30, so the
        // month's real length must be used.
        QTest::newRow("ten days of common Esfand")
            << m << jalali(1402, 12, 1) << jalali(1402, 12, 11) << qint64(3'448'276);
        QTest::newRow("ten days of leap Esfand")
            << m << jalali(1403, 12, 1) << jalali(1403, 12, 11) << qint64(3'333'333);
        QTest::newRow("last day of leap Esfand")
            << qint64(300) << jalali(1403, 12, 30) << jalali(1404, 1, 1) << qint64(10);
        // Each month is rounded before adding: 15 of 29 days gives 5172414 and 15 of 31 gives
        // 4838710, together 10011124. Rounding only the sum would give 10011123.
        QTest::newRow("across a year end")
            << m << jalali(1402, 12, 15) << jalali(1403, 1, 16) << m - 4'827'586 + 4'838'710;
        QTest::newRow("several whole months")
            << qint64(7) << jalali(1403, 3, 1) << jalali(1403, 9, 1) << qint64(42);
        // 15 of 30 days at 1 a month is exactly 0.5, which becomes 1.
        QTest::newRow("half rounds away from zero")
            << qint64(1) << jalali(1403, 7, 1) << jalali(1403, 7, 16) << qint64(1);
        QTest::newRow("end equal to start") << m << jalali(1403, 1, 5) << jalali(1403, 1, 5) << qint64(0);
        // A period that runs backwards costs nothing, not a negative amount.
        QTest::newRow("end before start") << m << jalali(1403, 1, 5) << jalali(1403, 1, 1) << qint64(0);
    }

    void prorates() {
        QFETCH(qint64, monthly);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(qint64, expected);
        QCOMPARE(contractAmount(monthly, start, end), expected);
    }

    void chargesCompleteMonths_data() {
        constexpr qint64 m = 10'000'000;
        // A month is charged on the first day of the next one, so the charge for month 5 carries
        // the date of 6/1.
        const QString mordad = isoLocalText(jalali(1403, 6, 1));
        const QString shahrivar = isoLocalText(jalali(1403, 7, 1));
        QTest::addColumn<Row>("row");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QStringList>("expected");
        const Row started = contract("fixed", m, jalali(1403, 5, 10));
        // The last second of the 31-day month 5, just before the first charge falls due.
        QTest::newRow("nothing during the first month")
            << started << jalali(1403, 5, 31).addSecs(86399) << QStringList();
        // From the 10th to the 31st is 22 of 31 days, or 7096774.19, rounded to 7096774.
        QTest::newRow("first charge on the next month's first day")
            << started << jalali(1403, 6, 1) << QStringList{"fixed|" + mordad + "|حقوق 1403/5|7096774"};
        QTest::newRow("rent is titled as rent")
            << contract("rent", m, jalali(1403, 5, 10)) << jalali(1403, 6, 1)
            << QStringList{"rent|" + mordad + "|اجاره 1403/5|7096774"};
        // The end on the 21st is not paid, so month 6 has 20 of 31 days, which comes to 6451613.
        const Row ended = contract("fixed", m, jalali(1403, 5, 10), jalali(1403, 6, 21));
        QTest::newRow("ended contract waits for the month's end")
            << ended << jalali(1403, 6, 30) << QStringList{"fixed|" + mordad + "|حقوق 1403/5|7096774"};
        // The list covers the contract from its start each time, so the earlier charge appears
        // again beside the last one.
        QTest::newRow("ended contract's last charge")
            << ended << jalali(1403, 7, 1)
            << QStringList{"fixed|" + mordad + "|حقوق 1403/5|7096774",
                           "fixed|" + shahrivar + "|حقوق 1403/6|6451613"};
        QTest::newRow("nothing after the end") << ended << jalali(1403, 9, 1)
                                               << QStringList{"fixed|" + mordad + "|حقوق 1403/5|7096774",
                                                              "fixed|" + shahrivar + "|حقوق 1403/6|6451613"};
        // The contract covers no day of month 6, and no entry with a zero amount is made for it.
        QTest::newRow("ended at a month start")
            << contract("fixed", m, jalali(1403, 5, 1), jalali(1403, 6, 1)) << jalali(1403, 8, 1)
            << QStringList{"fixed|" + mordad + "|حقوق 1403/5|10000000"};
        QTest::newRow("started in the future")
            << contract("fixed", m, jalali(1403, 8, 1)) << jalali(1403, 7, 1) << QStringList();
    }

    void chargesCompleteMonths() {
        QFETCH(Row, row);
        QFETCH(QDateTime, moment);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(contractCharges(row, moment)), expected);
    }

    void staffDateKeepsTheCalendarDay() {
        // One second before midnight, so rounding to the nearest day or shifting the zone would
        // land on the wrong date.
        const QDateTime evening(QDate(2024, 8, 1), QTime(23, 59, 59));
        QCOMPARE(staffDate(evening), QDate(2024, 8, 1).startOfDay());
    }
};

VYR_TEST_MAIN(TestStaffContract)
#include "tst_staff_contract.moc"
