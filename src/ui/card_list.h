#pragma once

#include <QList>
#include <functional>

#include "ui/placeholder_view.h"

class QScrollArea;

// A page's scrolling column of cards (16-pixel margin, 8-pixel gaps, room under the last card for a
// floating button) or, in its place, the placeholder's progress indicator, sentence or error.
class CardList : public PlaceholderView {
    Q_OBJECT
public:
    explicit CardList(QWidget* parent = nullptr);

    // Shows cards in place of the ones shown (keeping the scroll position), or emptySentence when
    // there is none. The list takes the cards.
    void setCards(const QList<QWidget*>& cards, const QString& emptySentence);

    // Builds the cards that follow the ones shown a batch at a time, the next batch once the list is
    // scrolled near its end, so a list of many thousands shows at once. The next setCards drops
    // those not built yet.
    using CardMaker = std::function<QWidget*()>;
    void setMoreCards(QList<CardMaker> makers);
    // How many of them are not built yet.
    qsizetype pendingCards() const { return m_more.size() - m_nextMore; }

private:
    void buildMore();

    QScrollArea* m_scroll;
    QList<CardMaker> m_more;
    qsizetype m_nextMore = 0;
};
