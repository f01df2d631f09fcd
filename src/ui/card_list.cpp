#include "ui/card_list.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Room under the last card, so the floating button does not cover it.
constexpr int kBottomRoom = 88;
// Cards built at a time beyond the first ones.
constexpr qsizetype kBatch = 40;

}  // namespace

CardList::CardList(QWidget* parent) : PlaceholderView(parent), m_scroll(new QScrollArea(this)) {
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContent(m_scroll);
    QScrollBar* bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { buildMore(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { buildMore(); });
}

void CardList::setCards(const QList<QWidget*>& cards, const QString& emptySentence) {
    setMoreCards(0, {});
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
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    m_scroll->verticalScrollBar()->setValue(scrolled);
    showContent();
}

void CardList::setMoreCards(qsizetype count, CardMaker make) {
    m_make = std::move(make);
    m_moreCount = count;
    m_nextMore = 0;
    buildMore();
}

void CardList::buildMore() {
    auto* column = m_scroll->widget() ? qobject_cast<QVBoxLayout*>(m_scroll->widget()->layout()) : nullptr;
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    // The first batch at once, the next ones while the end is in sight.
    const bool nearEnd = m_nextMore == 0 || bar->value() >= bar->maximum() - 2 * bar->pageStep();
    if (!column || pendingCards() <= 0 || !nearEnd) {
        return;
    }
    const qsizetype end = std::min(m_moreCount, m_nextMore + kBatch);
    for (; m_nextMore < end; ++m_nextMore) {
        column->insertWidget(column->count() - 1, m_make(m_nextMore));  // before the stretch
    }
}
