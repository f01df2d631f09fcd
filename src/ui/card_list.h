#pragma once

#include <QList>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "ui/placeholder_view.h"

class CardBatch;
class QAbstractScrollArea;
class QScrollArea;
class QVBoxLayout;

// Shows scroll's vertical bar only while its content is longer than its view, as the range tells.
// Qt's "as needed" lays a content whose height follows its width out again for every pixel of the
// bar's width each time it changes, which a long column of wrapped cards feels on every batch.
void showBarWhenLonger(QAbstractScrollArea* scroll);

// Makes a long column's items a batch at a time while its scroll area nears the end of the made
// ones, or the keyboard comes to the last one made: a column of thousands costs what its first
// pages cost, and Tab or Down from its last card made goes on to the next.
class BatchMaker : public QObject {
    Q_OBJECT
public:
    // Puts item index in the column.
    using Add = std::function<void(int index)>;
    // Makes the card of item index.
    using Make = std::function<QWidget*(int index)>;

    BatchMaker(QScrollArea* scroll, int batch, QObject* parent);

    // Starts over with count items, the first `first` of them made at once; start(0, {}, 0) stops.
    void start(int count, Add add, int first);
    // The same for cards that make puts at the end of column (before a closing stretch), which may
    // stand within a longer page: its end, not the page's, is what the view nears. The cards made
    // at once share a holder: shown together, they lay the column out once, not once each. Of the
    // first cards, one batch is made at once and the rest a batch a turn, so that a column that
    // keeps a place far down holds the window no longer than a batch does.
    void start(int count, Make make, QVBoxLayout* column, int first);
    // Scrolls back to value while the first cards are made (they may not reach it at once), and
    // until the view stands there (or at the column's end, should the column now end above it); a
    // scroll of the user's, or the keyboard coming into the area, lets it go.
    void holdPlace(int value);
    // Whether the first cards are still being made, or the view has yet to stand at the held place:
    // the keeper waits for it before it gives the keyboard to what stands there.
    bool placing() const { return m_made < m_first || m_place >= 0; }
    int made() const { return m_made; }
    bool allMade() const { return m_made >= m_count; }
    int batch() const { return m_batch; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void begin(int count, Add add, int first, int now);
    void makeUpTo(int count);
    void makeMore();
    // A new holder for cards at the end of the column.
    CardBatch* newHolder();
    // The column laid out with the cards made so far, and the scroll area's range with it.
    void layOutNow();

    QScrollArea* m_scroll;
    QPointer<QWidget> m_column;  // null: the column is the scroll area's whole content
    QVBoxLayout* m_columnLayout = nullptr;
    QPointer<CardBatch> m_holder;  // where the cards being made go
    QTimer m_next;
    int m_batch;
    Add m_add;
    int m_count = 0;
    int m_made = 0;
    int m_first = 0;   // made whether or not the view nears them
    int m_place = -1;  // the scroll value held, or none
};

// A page's scrolling column of cards (16-pixel margin, 8-pixel gaps, room under the last card for a
// floating button) or, in its place, the placeholder's progress indicator, sentence or error.
class CardList : public PlaceholderView {
    Q_OBJECT
public:
    // Makes the card of a row.
    using CardMaker = std::function<QWidget*(int row)>;
    // Where the view stands once new cards show: where it stood, or at their top (new content,
    // which need not make as many cards as were shown).
    enum class Place { Kept, Top };

    explicit CardList(QWidget* parent = nullptr);

    // Shows cards in place of the ones shown (keeping the scroll position), or emptySentence when
    // there is none. The list takes the cards.
    void setCards(const QList<QWidget*>& cards, const QString& emptySentence);
    // The same for count cards made by make as they near the view: a column of thousands costs what
    // its first pages cost. To keep the place, as many are made at once as were shown; and at least
    // those down to card reach, which the screen shows once it is made.
    void setCards(int count, CardMaker make, const QString& emptySentence, Place place = Place::Kept,
                  int reach = -1);
    // Whether every card of the list is made (the page has come near its end).
    bool allMade() const { return m_batches->allMade(); }

private:
    // A new column for the cards, replacing the shown one when showColumn() shows it.
    QWidget* newColumn();
    // Shows content in place of the column shown; the scroll value it would keep.
    int showColumn(QWidget* content, Place place = Place::Kept);

    QScrollArea* m_scroll;
    QVBoxLayout* m_columns;  // the holder of the column shown
    QPointer<QWidget> m_shown;
    QVBoxLayout* m_column = nullptr;
    BatchMaker* m_batches;
};
