/*
 * Paints the pairs of values handed to setGroups(), which stores them and asks for a repaint.
 * Painting and barRect() share plotArea() and groupCentre(), so a rectangle given out matches the
 * bar on screen. The label function is called again at each paint, so what it captures must stay
 * valid while it is set.
 */
#include "ui/grouped_bar_chart.h"

#include <QPainter>
#include <algorithm>

#include "ui/theme.h"

namespace {

constexpr int kGridLines = 4;
constexpr double kSideMargin = 8;

}  // namespace

GroupedBarChart::GroupedBarChart(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kChartHeight);
    setMinimumWidth(120);
}

void GroupedBarChart::setGroups(const QList<BarPair>& groups, double top, LabelAt label) {
    m_groups = groups;
    // barRect() divides by this, so a top of zero or less becomes 1.
    m_top = top > 0 ? top : 1;
    m_label = std::move(label);
    update();
}

QStringList GroupedBarChart::labels() const {
    QStringList texts;
    for (int i = 0; i < m_groups.size(); ++i) {
        texts << (m_label ? m_label(i) : QString());
    }
    return texts;
}

QRectF GroupedBarChart::plotArea() const {
    return {kSideMargin, 8, width() - 2 * kSideMargin, height() - 8.0 - kLabelRoom};
}

QRectF GroupedBarChart::barRect(int index, int bar) const {
    const QRectF plot = plotArea();
    const double centre = plot.left() + groupCentre(index, plot.width());
    const double value = bar == 0 ? m_groups.at(index).first : m_groups.at(index).second;
    // A value above top fills the plot's height, and a negative one gives a bar of no height.
    const double share = std::clamp(value / m_top, 0.0, 1.0);
    // The slot from the group's left edge: the first bar leads in the reading direction.
    const int slot = (layoutDirection() == Qt::RightToLeft) == (bar == 0) ? 1 : 0;
    // With width 7 and gap 2, slot 0 starts 8 left of the centre and slot 1 starts 1 right of it.
    const double left = centre - kBarGap / 2.0 - kBarWidth + slot * (kBarWidth + kBarGap);
    return {left, plot.bottom() - plot.height() * share, double(kBarWidth), plot.height() * share};
}

double GroupedBarChart::groupCentre(int index, double width) const {
    const double groupWidth = 2 * kBarWidth + kBarGap;
    const auto count = double(m_groups.size());
    // The spare width is split evenly before, between and after the groups: 4 groups of 16 in 284
    // leave gaps of 44, so the first two centres are 52 and 112. Too many groups get no gap and
    // run past the right edge.
    const double space = std::max(0.0, (width - count * groupWidth) / (count + 1));
    return space + index * (groupWidth + space) + groupWidth / 2;
}

void GroupedBarChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::current();
    const QRectF plot = plotArea();

    QPen grid(theme.outlineVariant, 1, Qt::DashLine);
    painter.setPen(grid);
    for (int line = 0; line <= kGridLines; ++line) {
        const double y = plot.bottom() - plot.height() * line / kGridLines;
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }

    // The time axis runs left to right in either reading direction.
    QFont labelFont = font();
    labelFont.setPixelSize(kLabelPixelSize);
    painter.setFont(labelFont);
    const QFontMetricsF metrics(labelFont);
    for (int i = 0; i < m_groups.size(); ++i) {
        const double centre = plot.left() + groupCentre(i, plot.width());
        for (int bar = 0; bar < 2; ++bar) {
            painter.fillRect(barRect(i, bar), theme.primary);
        }
        const QString label = m_label ? m_label(i) : QString();
        if (!label.isEmpty()) {
            painter.setPen(theme.onSurfaceVariant);
            const double textWidth = metrics.horizontalAdvance(label);
            // drawText() takes the baseline, so the ascent is added to put the top of the text
            // kLabelOffset below the axis.
            painter.drawText(QPointF(centre - textWidth / 2, plot.bottom() + kLabelOffset + metrics.ascent()),
                             label);
        }
    }
}
