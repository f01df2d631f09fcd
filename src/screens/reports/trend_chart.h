#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>

#include "core/row.h"

class GroupedBarChart;

// The top of the trend's value axis: 1.2 times the largest income or expense of the rows, or 1
// when none is above 0.
double trendAxisTop(const Rows& rows);

// The label under position v of a trend of these buckets (row order) in report mode ("day",
// "month" or "year"): the bucket of row v (fraction dropped); none outside the rows, and with more
// than 12 rows none but every third. A day's bucket (the hour) shows as it is; a date shows its day
// of the month, a Gregorian month its month number.
QString trendLabel(const QStringList& buckets, double position, const QString& mode);

// The period's money in and out per bucket (rows of financialTrend) as grouped bars in a card,
// with the legend under them; without rows, a card saying there is nothing to draw.
class TrendChart : public QFrame {
    Q_OBJECT
public:
    TrendChart(const Rows& rows, const QString& mode, QWidget* parent = nullptr);

    static QString noDataSentence();
    // The bars; null without rows.
    GroupedBarChart* chart() const { return m_chart; }

private:
    GroupedBarChart* m_chart = nullptr;
};
