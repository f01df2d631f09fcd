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

    // Builds the count cards that follow the ones shown a batch at a time, make(0) first, the next
    // batch once the list is scrolled near its end, so a list of many thousands shows at once. The
    // next setCards drops those not built yet.
    using CardMaker = std::function<QWidget*(qsizetype index)>;
    void setMoreCards(qsizetype count, CardMaker make);
    // How many of them are not built yet.
    qsizetype pendingCards() const { return m_moreCount - m_nextMore; }

private:
    void buildMore();

    QScrollArea* m_scroll;
    CardMaker m_make;
    qsizetype m_moreCount = 0;
    qsizetype m_nextMore = 0;
};
