#pragma once

#include <QList>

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

private:
    QScrollArea* m_scroll;
};
