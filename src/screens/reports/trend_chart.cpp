/*
 * Turns rows of income and expense per time bucket into a card with a pair of bars for each bucket
 * and a legend below. The constructor builds the bar pairs and the bucket texts in one pass and in
 * the same order, so a position on the chart's axis leads back to the text of its row. The axis
 * top and the label rule are free functions that depend on nothing but their arguments.
 */
#include "screens/reports/trend_chart.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "data/dashboard.h"
#include "screens/finance/money_cards.h"
#include "ui/grouped_bar_chart.h"

using namespace Qt::StringLiterals;

namespace {

// With more groups than this, only every third one is labelled.
constexpr int kAllLabelled = 12;

}  // namespace

double trendAxisTop(const Rows& rows) {
    double largest = 0;
    for (const Row& row : rows) {
        largest = std::max({largest, rowReal(row, TrendColumn::income), rowReal(row, TrendColumn::expense)});
    }
    // The factor leaves room above the tallest bar: a largest value of 500 gives a top of 600. The
    // 1 keeps the axis from having no height when no value is above 0.
    return largest > 0 ? largest * 1.2 : 1;
}

QString trendLabel(const QStringList& buckets, double position, const QString& mode) {
    const double index = std::trunc(position);
    // Tested while still a double, because converting NaN or a number too large for the integer
    // type is undefined behaviour.
    if (!std::isfinite(index) || index < 0 || index >= double(buckets.size())) {
        return {};
    }
    const auto i = qsizetype(index);
    // With 30 buckets, rows 0, 3, 6 and so on up to 27 keep their label.
    if (buckets.size() > kAllLabelled && i % 3 != 0) {
        return {};
    }
    const QString& bucket = buckets.at(i);
    if (mode == u"day"_s) {
        return bucket;
    }
    // "2024-03-15" gives "15" here; "2024-03" falls to the next test and gives "03".
    if (bucket.size() >= 10) {
        return bucket.mid(8, 2);
    }
    if (bucket.size() >= 7) {
        return bucket.mid(5, 2);
    }
    return bucket;
}

TrendChart::TrendChart(const Rows& rows, const QString& mode, QWidget* parent) : QFrame(parent) {
    setObjectName(u"trendChart"_s);
    setProperty("role", u"card"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    if (rows.isEmpty()) {
        column->addWidget(textLine(noDataSentence()));
        return;
    }
    QList<BarPair> groups;
    QStringList buckets;
    for (const Row& row : rows) {
        groups << BarPair{rowReal(row, TrendColumn::income), rowReal(row, TrendColumn::expense)};
        buckets << rowText(row, TrendColumn::bucket);
    }
    m_chart = new GroupedBarChart(this);
    // The label function holds its own copies of the texts and the mode, since it outlives this
    // constructor's locals.
    m_chart->setGroups(groups, trendAxisTop(rows),
                       [buckets, mode](double position) { return trendLabel(buckets, position, mode); });
    column->addWidget(m_chart);
    auto* legend = new QHBoxLayout;
    legend->addWidget(textLine(u"ستون اول هر بازه: دریافتی"_s));
    legend->addWidget(textLine(u"ستون دوم: هزینه ثبتشده"_s));
    column->addLayout(legend);
}

QString TrendChart::noDataSentence() {
    return u"برای این بازه دادهای برای نمودار وجود ندارد."_s;
}
