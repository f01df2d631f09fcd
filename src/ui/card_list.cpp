#include "ui/card_list.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Room under the last card, so the floating button does not cover it.
constexpr int kBottomRoom = 88;

}  // namespace

CardList::CardList(QWidget* parent) : PlaceholderView(parent), m_scroll(new QScrollArea(this)) {
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContent(m_scroll);
}

void CardList::setCards(const QList<QWidget*>& cards, const QString& emptySentence) {
    if (cards.isEmpty()) {
        showEmpty(emptySentence);
        return;
    }
    auto* content = new QWidget(m_scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, kBottomRoom);
    column->setSpacing(8);
    for (QWidget* card : cards) {
        column->addWidget(card);
    }
    column->addStretch();
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // The cards shown go on a later turn of the event loop, apart from the work of showing the new
    // ones (and after whatever signal of theirs led here).
    if (QWidget* shown = m_scroll->takeWidget()) {
        shown->deleteLater();
    }
    m_scroll->setWidget(content);
    m_scroll->verticalScrollBar()->setValue(scrolled);
    showContent();
}
