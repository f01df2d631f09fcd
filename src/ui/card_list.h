#pragma once

#include <QList>
#include <functional>

#include "ui/card_rows.h"
#include "ui/placeholder_view.h"
#include "ui/view_place.h"

class LongPage;
class QAbstractScrollArea;

// Shows scroll's vertical bar only while its content is longer than its view, as the range tells.
// Qt's "as needed" lays a content whose height follows its width out again for every pixel of the
// bar's width each time it changes, which a long column of wrapped cards feels on every change.
void showBarWhenLonger(QAbstractScrollArea* scroll);

// A page's scrolling column of cards (16-pixel margin, 8-pixel gaps, room under the last card for a
// floating button) or, in its place, the placeholder's progress indicator, sentence or error. The
// column is one whole list however long (see CardRows): its bar stands for every card from the
// start, only the cards in and near the view are made, and the keys reach any card at once.
class CardList : public PlaceholderView {
    Q_OBJECT
public:
    // Makes the card of a row.
    using CardMaker = CardRows::Make;
    using Shape = CardRows::Shape;
    // Where the view stands once new cards show: where it stood (at the same row), or at their top.
    using Place = ListPlace;

    explicit CardList(QWidget* parent = nullptr);

    // Shows cards in place of the ones shown (keeping the scroll position), or emptySentence when
    // there is none. The list takes the cards and keeps them made.
    void setCards(const QList<QWidget*>& cards, const QString& emptySentence);
    // The same for count cards made by make as they near the view, of the shapes shape tells (rows
    // of one shape are of one height), key telling who each row stands for (see CardRows).
    void setCards(int count, CardMaker make, const QString& emptySentence, Place place = Place::Kept,
                  Shape shape = {}, CardRows::Key key = {});
    // Stands with row at the view's top, as far as the list goes.
    void showRowAtTop(int row);

    CardRows* rows() const { return m_rows; }
    LongPage* page() const { return m_page; }

private:
    void showRows(int count, CardMaker make, const QString& emptySentence, Place place, Shape shape,
                  CardRows::Key key, bool keepAll);

    LongPage* m_page;
    CardRows* m_rows;
};
