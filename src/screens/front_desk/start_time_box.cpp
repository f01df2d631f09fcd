/*
 * A fixed-size button for one start time, with an optional line saying why it cannot be taken.
 * setState is the single place that turns a reason into the disabled look, the reason text and the
 * accessible name, and the constructor ends by calling it. Painting then reads the blocked flag to
 * lay a hatch over the button.
 */
#include "screens/front_desk/start_time_box.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/formatters.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

StartTimeBox::StartTimeBox(const QDateTime& start, const std::optional<QString>& blockedBecause, bool chosen,
                           QWidget* parent)
    : QPushButton(parent), m_start(start) {
    setObjectName(u"startTimeBox"_s);
    setFixedSize(100, 64);
    // Every box is outlined; the chosen one on the primary container colour.
    setProperty("variant", u"outlined"_s);
    setStyleSheet(u"QPushButton { padding: 4px; border-radius: 8px; }"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    auto* time = new QLabel(timeOfDay(start), this);
    time->setObjectName(u"startTime"_s);
    time->setTextFormat(Qt::PlainText);
    time->setAlignment(Qt::AlignCenter);
    // Lets clicks on the label reach the button underneath; the reason label needs the same.
    time->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_reason = new QLabel(this);
    m_reason->setObjectName(u"blockedReason"_s);
    m_reason->setTextFormat(Qt::PlainText);
    m_reason->setAlignment(Qt::AlignCenter);
    m_reason->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont small = m_reason->font();
    small.setPixelSize(11);
    m_reason->setFont(small);
    column->addStretch();
    column->addWidget(time);
    column->addWidget(m_reason);
    column->addStretch();
    // Set before setState so that it sees no change and skips a needless repolish.
    m_chosen = chosen;
    setProperty("chosen", chosen);
    setState(blockedBecause, chosen);
}

QString StartTimeBox::reasonText() const {
    return m_blocked ? m_reason->text() : QString();
}

void StartTimeBox::setState(const std::optional<QString>& blockedBecause, bool chosen) {
    m_blocked = blockedBecause.has_value();
    m_reason->setText(blockedBecause.value_or(QString()));
    m_reason->setVisible(m_blocked);
    setEnabled(!m_blocked);
    if (chosen != m_chosen) {
        m_chosen = chosen;
        // A style sheet does not react to a changed property by itself, so the widget is
        // repolished, and only on a real change.
        setProperty("chosen", chosen);
        repolish(this);
    }
    // Its time (and why it cannot be taken) is what a screen reader says of it.
    setAccessibleName(u"ساعت "_s + timeOfDay(m_start) + (m_blocked ? u" • "_s + *blockedBecause : QString()) +
                      (chosen ? u" • انتخابشده"_s : QString()));
    update();
}

void StartTimeBox::paintEvent(QPaintEvent* event) {
    // The button is drawn first and the hatch over it; the labels are child widgets painted
    // afterwards, so their text stays on top.
    QPushButton::paintEvent(event);
    if (m_blocked) {
        QPainter painter(this);
        paintHatch(painter, width(), height());
    }
}

void paintHatch(QPainter& painter, int width, int height) {
    QColor grey(Qt::gray);
    grey.setAlphaF(0.22F);
    painter.setPen(QPen(grey, 1));
    painter.setRenderHint(QPainter::Antialiasing);
    // Each line falls at 45 degrees, so starting at -height covers the lower left corner. For a
    // 100 by 64 box, x runs from -64 to 98 in steps of 9, which gives 19 lines.
    for (int x = -height; x < width; x += 9) {
        painter.drawLine(QPointF(x, 0), QPointF(x + height, height));
    }
}
