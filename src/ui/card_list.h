#pragma once

#include <QList>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "ui/placeholder_view.h"

class QScrollArea;
class QVBoxLayout;

// Makes a long column's items a batch at a time while its scroll area nears the end of the made
// ones: a column of thousands costs what its first pages cost.
class BatchMaker : public QObject {
    Q_OBJECT
public:
    // Puts item index in the column.
    using Add = std::function<void(int index)>;

    BatchMaker(QScrollArea* scroll, int batch, QObject* parent);

    // Starts over with count items, the first `first` of them made at once; start(0, {}, 0) stops.
    void start(int count, Add add, int first);
    int made() const { return m_made; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeUpTo(int count);
    void makeMore();

    QScrollArea* m_scroll;
    QTimer m_next;
    int m_batch;
    Add m_add;
    int m_count = 0;
    int m_made = 0;
};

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

    QScrollArea* m_scroll;
    QVBoxLayout* m_columns;  // the holder of the column shown
    QPointer<QWidget> m_shown;
    QVBoxLayout* m_column = nullptr;
    BatchMaker* m_batches;
};
