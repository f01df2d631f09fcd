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

double GroupedBarChart::groupCentre(int index, double width) const {
    const double groupWidth = 2 * kBarWidth + kBarGap;
    const auto count = double(m_groups.size());
    const double space = std::max(0.0, (width - count * groupWidth) / (count + 1));
    return space + index * (groupWidth + space) + groupWidth / 2;
}

void GroupedBarChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::current();
    const QRectF plot(kSideMargin, 8, width() - 2 * kSideMargin, height() - 8 - kLabelRoom);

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
        const double values[2] = {m_groups[i].first, m_groups[i].second};
        for (int bar = 0; bar < 2; ++bar) {
            const double share = std::clamp(values[bar] / m_top, 0.0, 1.0);
            const double left = centre - kBarGap / 2.0 - kBarWidth + bar * (kBarWidth + kBarGap);
            const QRectF rect(left, plot.bottom() - plot.height() * share, kBarWidth, plot.height() * share);
            painter.fillRect(rect, theme.primary);
        }
        const QString label = m_label ? m_label(i) : QString();
        if (!label.isEmpty()) {
            painter.setPen(theme.onSurfaceVariant);
            const double textWidth = metrics.horizontalAdvance(label);
            painter.drawText(QPointF(centre - textWidth / 2, plot.bottom() + kLabelOffset + metrics.ascent()),
                             label);
        }
    }
}
