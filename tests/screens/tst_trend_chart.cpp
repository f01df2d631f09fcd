/*
 * Checks the trend chart of the reports together with trendLabel and trendAxisTop, the two
 * functions that choose the texts and the height of its axis. The table-driven slots run once for
 * each row of their _data partner, so a new case is a new row there. The later tests build a whole
 * TrendChart from rows and read the bars back through chart(), which is null when there are no
 * rows. No widget is shown: the one test that compares positions sizes the chart and runs its
 * layout by hand first.
 */
#include <QLabel>
#include <QLayout>
#include <QTest>
#include <cmath>

#include "data/dashboard.h"
#include "screens/reports/trend_chart.h"
#include "support/test_main.h"
#include "ui/grouped_bar_chart.h"

// addColumn and QFETCH carry values as QVariant, so Rows has to be declared to the meta-type
// system before a test table can hold it.
Q_DECLARE_METATYPE(Rows)

namespace {

// Gives dates from the first of March on, with the day padded to two digits: a count of 13 ends at
// "2025-03-13". The calendar is not consulted, so a count above 31 would give texts that are no
// dates.
QStringList datesOfMarch(int count) {
    QStringList buckets;
    for (int day = 1; day <= count; ++day) {
        buckets << QString("2025-03-%1").arg(day, 2, 10, QChar('0'));
    }
    return buckets;
}

// Keeps the order of the values and checks nothing, so a caller has to list the buckets in the
// order the chart is to show them.
Rows trendRows(const QList<std::tuple<QString, qint64, qint64>>& values) {
    Rows rows;
    for (const auto& [bucket, income, expense] : values) {
        rows << Row::of({{"bucket", bucket}, {"income", income}, {"expense", expense}});
    }
    return rows;
}

}  // namespace

class TrendChartTest : public QObject {
    Q_OBJECT

private slots:
    void labels_data() {
        QTest::addColumn<QStringList>("buckets");
        QTest::addColumn<double>("position");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("label");
        const QStringList hours = {"09", "14"};
        QTest::newRow("hour as it is") << hours << 1.0 << "day"
                                       << "14";
        // 0.9 is cut down to position 0 and gives "09"; rounding would give "14" and fail here.
        QTest::newRow("fraction dropped") << hours << 0.9 << "day"
                                          << "09";
        QTest::newRow("before the first") << hours << -1.0 << "day"
                                          << "";
        QTest::newRow("past the last") << hours << 2.0 << "day"
                                       << "";
        QTest::newRow("date: day of the month") << QStringList{"2025-02-28", "2025-03-01"} << 1.0 << "month"
                                                << "01";
        QTest::newRow("month bucket: month number") << QStringList{"2025-03", "2025-04"} << 0.0 << "year"
                                                    << "03";
        QTest::newRow("short text unchanged") << QStringList{"7"} << 0.0 << "year"
                                              << "7";
        // Twelve buckets are the most that this table expects to be labelled without gaps. With
        // thirteen, the labels stand at positions 0, 3, 6, 9 and 12, so position 1 is empty and
        // position 12 gives "13".
        QTest::newRow("12 rows: every one") << datesOfMarch(12) << 11.0 << "month"
                                            << "12";
        QTest::newRow("13 rows: not the second") << datesOfMarch(13) << 1.0 << "month"
                                                 << "";
        QTest::newRow("13 rows: every third") << datesOfMarch(13) << 3.0 << "month"
                                              << "04";
        QTest::newRow("13 rows: the last") << datesOfMarch(13) << 12.0 << "month"
                                           << "13";
    }
    void labels() {
        QFETCH(QStringList, buckets);
        QFETCH(double, position);
        QFETCH(QString, mode);
        QFETCH(QString, label);
        QCOMPARE(trendLabel(buckets, position, mode), label);
    }

    void axisTop_data() {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<double>("top");
        // With nothing to draw the top is still 1, so the axis keeps a height above zero to divide
        // by.
        QTest::newRow("all zero") << trendRows({{"09", 0, 0}, {"10", 0, 0}}) << 1.0;
        // The top stands a fifth above the largest single value, whichever series holds it: 1000
        // gives 1200, and the expense of 2000 below gives 2400.
        QTest::newRow("largest income") << trendRows({{"09", 1000, 200}, {"10", 500, 0}}) << 1200.0;
        QTest::newRow("largest expense") << trendRows({{"09", 100, 2000}}) << 2400.0;
        QTest::newRow("missing values count 0") << Rows{Row::of({{"bucket", "09"}})} << 1.0;
    }
    void axisTop() {
        QFETCH(Rows, rows);
        QFETCH(double, top);
        QCOMPARE(trendAxisTop(rows), top);
    }

    // A Jalali year of 13 Gregorian months: groups 0, 3, 6, 9 and 12 carry their month number.
    void chartOfAYear() {
        QList<std::tuple<QString, qint64, qint64>> values;
        // Months past 12 wrap into the next year: 13 becomes "2026-01" and 15 becomes "2026-03".
        // The first and the last bucket therefore both carry the label "03".
        for (int month = 3; month <= 15; ++month) {
            const int year = month > 12 ? 2026 : 2025;
            values << std::tuple{QString("%1-%2").arg(year).arg((month - 1) % 12 + 1, 2, 10, QChar('0')),
                                 qint64(month * 1000), qint64(500)};
        }
        TrendChart chart(trendRows(values), "year");
        QVERIFY(chart.chart());
        QCOMPARE(chart.chart()->groupCount(), 13);
        // The largest income is 15 * 1000 = 15000, and a fifth more makes 18000.
        QCOMPARE(chart.chart()->top(), 18000.0);
        QCOMPARE(chart.chart()->labels(),
                 (QStringList{"03", "", "", "06", "", "", "09", "", "", "12", "", "", "03"}));
    }

    // The legend names the bars by position in the reading direction: the income first, on the right
    // in a right-to-left layout, on the left in a left-to-right one.
    void incomeBarLeadsInReadingDirection_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("right to left") << Qt::RightToLeft;
        QTest::newRow("left to right") << Qt::LeftToRight;
    }
    void incomeBarLeadsInReadingDirection() {
        QFETCH(Qt::LayoutDirection, direction);
        TrendChart chart(trendRows({{"09", 3000, 1000}, {"14", 1000, 2000}}), "day");
        chart.setLayoutDirection(direction);
        chart.resize(400, 300);
        // The chart is not shown, so its layout would not have run yet; without this the bars and
        // the legend would be compared at places they do not have in the end.
        chart.layout()->activate();
        GroupedBarChart* bars = chart.chart();
        for (int group = 0; group < 2; ++group) {
            const QRectF income = bars->barRect(group, 0);
            const QRectF expense = bars->barRect(group, 1);
            // Comparing two truth values lets one line check both directions: the income bar is to
            // the right exactly when the layout is right to left.
            QCOMPARE(income.left() > expense.left(), direction == Qt::RightToLeft);
            QCOMPARE(std::abs(income.center().x() - expense.center().x()),
                     double(GroupedBarChart::kBarWidth + GroupedBarChart::kBarGap));
        }
        // The first group still stands at the left: time runs left to right either way.
        QVERIFY(bars->barRect(0, 0).right() < bars->barRect(1, 1).left());
        // In the first group the income is 3000 and the expense 1000, so the heights prove that
        // bar 0 is the income, which the positions alone would not.
        QVERIFY(bars->barRect(0, 0).height() > bars->barRect(0, 1).height());
        // The legend's first text, which names the income, leads in the reading direction too.
        const QList<QLabel*> legend = chart.findChildren<QLabel*>();
        QCOMPARE(legend.size(), 2);
        QVERIFY(legend[0]->text().endsWith("ستون اول هر بازه: دریافتی"));
        QCOMPARE(legend[0]->x() > legend[1]->x(), direction == Qt::RightToLeft);
    }

    void noRows() {
        TrendChart chart({}, "day");
        QVERIFY(!chart.chart());
        QCOMPARE(chart.findChild<QLabel*>()->text(), TrendChart::noDataSentence());
    }
};

VYR_TEST_MAIN(TrendChartTest)
#include "tst_trend_chart.moc"
