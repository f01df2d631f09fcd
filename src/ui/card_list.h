#pragma once

#include <QList>
#include <QPointer>
#include <functional>

#include "ui/placeholder_view.h"

class QScrollArea;
class QVBoxLayout;

// Whether the end of what scroll holds is within a page of its view, so more of a long column is
// wanted. A hidden area is not laid out: its range tells nothing.
bool nearsEnd(const QScrollArea& scroll);

// A page's scrolling column of cards (16-pixel margin, 8-pixel gaps, room under the last card for a
// floating button) or, in its place, the placeholder's progress indicator, sentence or error.
class CardList : public PlaceholderView {
    Q_OBJECT
public:
    // Makes the card of a row.
    using CardMaker = std::function<QWidget*(int row)>;

    explicit CardList(QWidget* parent = nullptr);

    // Shows cards in place of the ones shown (keeping the scroll position), or emptySentence when
    // there is none. The list takes the cards.
    void setCards(const QList<QWidget*>& cards, const QString& emptySentence);
    // The same for count cards made by make as they near the view: a column of thousands costs what
    // its first pages cost. As many are made at once as were shown, to keep the scroll position.
    void setCards(int count, CardMaker make, const QString& emptySentence);

private:
    // A new column for the cards, replacing the shown one when showColumn() shows it.
    QWidget* newColumn();
    void showColumn(QWidget* content);
    void makeUpTo(int count);
    // Makes the next cards while the end of the made ones is within a page of the view.
    void makeMore();

    QScrollArea* m_scroll;
    QVBoxLayout* m_columns;  // the holder of the column shown
    QPointer<QWidget> m_shown;
    QVBoxLayout* m_column = nullptr;
    CardMaker m_make;
    int m_count = 0;
    int m_made = 0;
};
