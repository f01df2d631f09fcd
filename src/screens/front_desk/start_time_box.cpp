#include "screens/front_desk/start_time_box.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/formatters.h"

using namespace Qt::StringLiterals;

StartTimeBox::StartTimeBox(const QDateTime& start, const std::optional<QString>& blockedBecause, bool chosen,
                           QWidget* parent)
    : QPushButton(parent), m_start(start), m_blocked(blockedBecause.has_value()), m_chosen(chosen) {
    setObjectName(u"startTimeBox"_s);
    setFixedSize(100, 64);
    // Every box is outlined; the chosen one on the primary container colour.
    setProperty("variant", u"outlined"_s);
    setProperty("chosen", chosen);
    setEnabled(!m_blocked);
    // Its time (and why it cannot be taken) is what a screen reader says of it.
    setAccessibleName(u"ساعت "_s + timeOfDay(start) + (m_blocked ? u" • "_s + *blockedBecause : QString()) +
                      (chosen ? u" • انتخابشده"_s : QString()));
    setStyleSheet(u"QPushButton { padding: 4px; border-radius: 8px; }"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    auto* time = new QLabel(timeOfDay(start), this);
    time->setObjectName(u"startTime"_s);
    time->setTextFormat(Qt::PlainText);
    time->setAlignment(Qt::AlignCenter);
    time->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addStretch();
    column->addWidget(time);
    if (m_blocked) {
        m_reason = new QLabel(*blockedBecause, this);
        m_reason->setObjectName(u"blockedReason"_s);
        m_reason->setTextFormat(Qt::PlainText);
        m_reason->setAlignment(Qt::AlignCenter);
        m_reason->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont small = m_reason->font();
        small.setPixelSize(11);
        m_reason->setFont(small);
        column->addWidget(m_reason);
    }
    column->addStretch();
}

QString StartTimeBox::reasonText() const {
    return m_reason ? m_reason->text() : QString();
}

void StartTimeBox::paintEvent(QPaintEvent* event) {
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
    for (int x = -height; x < width; x += 9) {
        painter.drawLine(QPointF(x, 0), QPointF(x + height, height));
    }
}
