#include "ui/card_batch.h"

#include <QChildEvent>
#include <QEvent>
#include <algorithm>

namespace {

// The widths whose heights are kept: the column's own and its size hint's, and a few as the window
// is resized.
constexpr int kKeptWidths = 4;

}  // namespace

CardBatch::CardBatch(int spacing, QWidget* parent) : QWidget(parent), m_spacing(spacing) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CardBatch::addCard(QWidget* card) {
    card->setParent(this);
    // Styled where it stands, before its height is asked: a column laid out with cards not yet
    // styled has them taller than they show, and a place kept in it lands rows away.
    card->ensurePolished();
    m_cards.append(card);
    if (isVisible()) {
        card->show();
    }
    forget();
}

int CardBatch::cardHeight(const QWidget* card, int width) {
    const int height = card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
    return std::clamp(height, card->minimumHeight(), card->maximumHeight());
}

QSize CardBatch::sizeHint() const {
    int width = 0;
    for (const QWidget* card : m_cards) {
        width = std::max(width, card->sizeHint().width());
    }
    return {width, heightForWidth(width)};
}

int CardBatch::heightForWidth(int width) const {
    if (const auto kept = m_heights.constFind(width); kept != m_heights.cend()) {
        return *kept;
    }
    int height = 0;
    int shown = 0;
    for (const QWidget* card : m_cards) {
        if (!card->isHidden()) {
            height += cardHeight(card, width);
            ++shown;
        }
    }
    height += std::max(0, shown - 1) * m_spacing;
    if (m_heights.size() >= kKeptWidths) {
        m_heights.clear();
    }
    m_heights.insert(width, height);
    return height;
}

bool CardBatch::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::LayoutRequest:
            // A card's size hints changed (its first styling, a new text).
            forget();
            break;
        case QEvent::ChildRemoved:
            if (m_cards.removeOne(static_cast<QChildEvent*>(event)->child())) {
                forget();
            }
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void CardBatch::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void CardBatch::forget() {
    m_heights.clear();
    updateGeometry();
    place();
}

void CardBatch::place() {
    int y = 0;
    for (QWidget* card : std::as_const(m_cards)) {
        if (card->isHidden()) {
            continue;
        }
        const int height = cardHeight(card, width());
        card->setGeometry(0, y, width(), height);
        y += height + m_spacing;
    }
}
