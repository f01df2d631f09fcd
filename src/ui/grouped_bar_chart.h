#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

// The two values of one group of a grouped bar chart.
struct BarPair {
    double first = 0;
    double second = 0;
};

// A grouped bar chart painted by hand: group i at position i from the start of the time axis (left,
// whatever the reading direction), two bars each starting at 0, a light horizontal grid, and labels
// only under the bottom axis. The value axis runs from 0 to top. Within a group the first bar comes
// first in the reading direction (on the right in a right-to-left layout), as a legend that names
// them by position reads.
class GroupedBarChart : public QWidget {
    Q_OBJECT
public:
    // The label under group position v (empty: none).
    using LabelAt = std::function<QString(double position)>;

    explicit GroupedBarChart(QWidget* parent = nullptr);

    void setGroups(const QList<BarPair>& groups, double top, LabelAt label);

    double top() const { return m_top; }
    int groupCount() const { return int(m_groups.size()); }
    // The labels painted under the groups, one per group (empty where none is painted).
    QStringList labels() const;
    // Where bar (0: first, 1: second) of group index is painted.
    QRectF barRect(int index, int bar) const;

    static constexpr int kChartHeight = 220;
    static constexpr int kBarWidth = 7;
    static constexpr int kBarGap = 2;
    static constexpr int kLabelRoom = 30;
    static constexpr int kLabelOffset = 6;
    static constexpr int kLabelPixelSize = 10;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The area the bars stand in.
    QRectF plotArea() const;
    // The horizontal centre of group i inside width (the groups spaced evenly).
    double groupCentre(int index, double width) const;

    QList<BarPair> m_groups;
    double m_top = 1;
    LabelAt m_label;
};
