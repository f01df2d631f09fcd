/*
 * Fills a scrolling column of card rows and switches between it and a sentence for an empty list.
 * Both setCards() forms end in showRows(), which hands the rows over before choosing what shows.
 * They differ in whether every card is made at once and kept, or left to be made as needed.
 */
#include "ui/card_list.h"

#include <QScrollBar>

#include "ui/long_page.h"

void showBarWhenLonger(QAbstractScrollArea* scroll) {
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QObject::connect(
        scroll->verticalScrollBar(), &QScrollBar::rangeChanged, scroll, [scroll](int, int maximum) {
            // A wider view makes a column no longer, a narrower one no shorter: the choice holds.
            const Qt::ScrollBarPolicy policy = maximum > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
            // A maximum that goes from 300 to 500 leaves the policy alone; one that falls to 0
            // hides the bar.
            if (scroll->verticalScrollBarPolicy() != policy) {
                scroll->setVerticalScrollBarPolicy(policy);
            }
        });
}

CardList::CardList(QWidget* parent) : PlaceholderView(parent), m_page(new LongPage(this)) {
    m_rows = m_page->addCards();
    setContent(m_page);
}

void CardList::setCards(const QList<QWidget*>& cards, const QString& emptySentence) {
    // Made by the caller once: they are all taken in, and stay.
    showRows(
        int(cards.size()), [cards](int row) { return cards.at(row); }, emptySentence, Place::Kept, {}, {},
        true);
}

void CardList::setCards(int count, CardMaker make, const QString& emptySentence, Place place, Shape shape,
                        CardRows::Key key) {
    showRows(count, std::move(make), emptySentence, place, std::move(shape), std::move(key), false);
}

void CardList::showRows(int count, CardMaker make, const QString& emptySentence, Place place, Shape shape,
                        CardRows::Key key, bool keepAll) {
    m_rows->setRows(count, std::move(make), std::move(shape), place == Place::Kept, std::move(key));
    // setRows() drops earlier pins, so pinning comes after it. A pinned row's card stays made
    // however far the view moves.
    for (int row = 0; keepAll && row < count; ++row) {
        m_rows->pin(row);
        m_rows->card(row);
    }
    if (count <= 0) {
        showEmpty(emptySentence);
    } else {
        showContent();
    }
}

void CardList::showRowAtTop(int row) {
    m_page->showRowAtTop(m_rows, row);
}
