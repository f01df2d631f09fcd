/*
 * Shows one of several stacked pages: the content, a turning arc or a centred sentence. The public
 * show calls record a state and leave the choice of page to showPage(), which does nothing until
 * the first show event has set m_shown. A state can therefore be set before the view is on screen,
 * and the latest one wins. The arc runs its own timer between its show and hide events.
 */
#include "ui/placeholder_view.h"

#include <QBasicTimer>
#include <QPainter>
#include <QStackedLayout>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "ui/message_label.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent), m_timer(new QBasicTimer) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

BusyIndicator::~BusyIndicator() {
    delete m_timer;
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half of the 4-pixel pen falls outside the circle, so the margin keeps it from being cut: at
    // 36 pixels the circle is 30 wide, from 3 to 33, and the stroke reaches from 1 to 35.
    const int side = std::min(width(), height()) - 6;
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    p.setPen(QPen(palette().color(QPalette::Highlight), 4, Qt::SolidLine, Qt::RoundCap));
    // drawArc() counts in sixteenths of a degree, counterclockwise; the minus sign makes the
    // growing angle turn clockwise.
    p.drawArc(circle, -m_angle * 16, 270 * 16);
}

void BusyIndicator::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer->timerId()) {
        // 8 degrees every 30 ms is 45 steps, about 1.35 seconds a turn; 352 wraps to 0.
        m_angle = (m_angle + 8) % 360;
        update();
    }
}

void BusyIndicator::showEvent(QShowEvent*) {
    m_timer->start(30, this);
}

void BusyIndicator::hideEvent(QHideEvent*) {
    m_timer->stop();
}

PlaceholderView::PlaceholderView(QWidget* parent) : QWidget(parent), m_stack(new QStackedLayout(this)) {
    m_stack->setContentsMargins(0, 0, 0, 0);
    // The stack shows the first page it is given at once, and a page shown before the view is in
    // its window is styled there and again once the view moves in: a blank page comes first, and
    // the page of the state shows when the view does.
    m_stack->addWidget(new QWidget(this));

    m_progress = new QWidget(this);
    auto* progressLayout = new QVBoxLayout(m_progress);
    progressLayout->addWidget(new BusyIndicator(m_progress), 0, Qt::AlignCenter);
    m_stack->addWidget(m_progress);

    auto* messagePage = new QWidget(this);
    auto* messageLayout = new QVBoxLayout(messagePage);
    messageLayout->setContentsMargins(24, 24, 24, 24);
    m_message = new MessageLabel(messagePage);
    m_message->setObjectName(u"placeholderMessage"_s);
    m_message->setAlignment(Qt::AlignCenter);
    // Full width, so the sentence wraps only when the page is too narrow for it.
    messageLayout->addStretch();
    messageLayout->addWidget(m_message);
    messageLayout->addStretch();
    m_stack->addWidget(messagePage);
}

// Leaves the state alone: content set during Progress stays hidden until showContent().
void PlaceholderView::setContent(QWidget* content) {
    if (m_content) {
        m_stack->removeWidget(m_content);
        // Deletion waits for the event loop, so the old content may still be running a handler of
        // its own when it is replaced.
        m_content->deleteLater();
    }
    m_content = content;
    m_stack->addWidget(content);
    showPage();
}

void PlaceholderView::showContent() {
    m_state = State::Content;
    showPage();
}

void PlaceholderView::showProgress() {
    m_state = State::Progress;
    showPage();
}

void PlaceholderView::showEmpty(const QString& sentence) {
    showMessage(State::Empty, sentence);
}

void PlaceholderView::showError(const QString& text) {
    showMessage(State::Error, text);
}

QString PlaceholderView::message() const {
    return (m_state == State::Empty || m_state == State::Error) ? m_message->message() : QString();
}

QWidget* PlaceholderView::standIn() const {
    return (m_state == State::Empty || m_state == State::Error) && m_message->isVisible() ? m_message
                                                                                          : nullptr;
}

void PlaceholderView::showMessage(State state, const QString& text) {
    m_state = state;
    m_message->setMessage(text);
    m_message->setProperty("role", state == State::Error ? u"error"_s : u"emptyText"_s);
    repolish(m_message);
    showPage();
}

void PlaceholderView::showPage() {
    if (!m_shown) {
        return;
    }
    // Content without its widget yet shows the progress indicator.
    QWidget* page = m_progress;
    if (m_state == State::Empty || m_state == State::Error) {
        // The stack holds the page around the label, not the label itself, and setCurrentWidget()
        // takes only widgets it holds.
        page = m_message->parentWidget();
    } else if (m_state == State::Content && m_content) {
        page = m_content;
    }
    m_stack->setCurrentWidget(page);
}

void PlaceholderView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        showPage();
    }
}
