/*
 * Lays out a card for one figure, with a value label that picks its font size from the width it is
 * given. FittedLabel asks its layout for no width and refits its text on each resize, so a long
 * amount cannot push the neighbouring card aside.
 */
#include "screens/analytics/kpi_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/right_to_left.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

FittedLabel::FittedLabel(const QString& text, int pixelSize, QWidget* parent)
    : QLabel(text, parent), m_pixelSize(pixelSize) {
    setTextFormat(Qt::PlainText);
    // The width hints are ignored, while the height is fixed from the full-size font below, so
    // shrinking the text does not move the note under it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QFont base = font();
    base.setPixelSize(pixelSize);
    setFont(base);
    setFixedHeight(QFontMetrics(base).height());
}

QSize FittedLabel::minimumSizeHint() const {
    return {0, height()};
}

QSize FittedLabel::sizeHint() const {
    return {0, height()};
}

void FittedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

// Starts from the full size each time, not from the current font, so the text grows back when the
// label widens.
void FittedLabel::fit() {
    QFont shrunk = font();
    shrunk.setPixelSize(m_pixelSize);
    const int needed = QFontMetrics(shrunk).horizontalAdvance(text());
    if (width() > 0 && needed > width()) {
        // Scales in proportion, rounded down: at 18 pixels, a text 150 wide in a width of 100 gets
        // 18 * 100 / 150 = 12. The size stops at 8, where a very long text may still not fit.
        shrunk.setPixelSize(std::max(8, m_pixelSize * width() / needed));
    }
    if (shrunk != font()) {
        setFont(shrunk);
    }
}

KpiCard::KpiCard(AppIconName icon, const QString& label, const QString& value, const QString& note,
                 QWidget* parent)
    : QFrame(parent) {
    setProperty("role", u"card"_s);
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(13, 13, 13, 13);
    body->setSpacing(0);

    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(appIconPixmap(icon, AppTheme::current().primary, 19, devicePixelRatioF()));
    head->addWidget(iconLabel);
    auto* title = new QLabel(rightToLeftText(label), this);
    title->setTextFormat(Qt::PlainText);
    head->addWidget(title, 1);
    body->addLayout(head);

    body->addSpacing(9);
    m_value = new FittedLabel(value, 18, this);
    m_value->setObjectName(u"kpiValue"_s);
    // fit() copies the label's own font, so the bold set here survives each refit and is included
    // in the measured width.
    QFont bold = m_value->font();
    bold.setBold(true);
    m_value->setFont(bold);
    body->addWidget(m_value);

    body->addSpacing(5);
    m_note = new QLabel(rightToLeftText(note), this);
    m_note->setObjectName(u"kpiNote"_s);
    m_note->setProperty("role", u"smallNote"_s);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    // At most two lines of the small style.
    m_note->setMaximumHeight(2 * QFontMetrics(m_note->font()).lineSpacing() + 4);
    body->addWidget(m_note);
    body->addStretch();
}

QString KpiCard::value() const {
    return m_value->text();
}

QString KpiCard::note() const {
    return m_note->text();
}
