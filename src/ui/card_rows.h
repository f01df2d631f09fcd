#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "ui/row_heights.h"
#include "ui/tab_order.h"

class LongPage;

namespace card_rows_detail {
// Reads every row of a long list of cards to screen readers (once).
void installAccessible();
}  // namespace card_rows_detail

// The rows of a long list of cards on a LongPage (see LongPage::addCards()): count rows, each a card
// that make makes once the view nears it and that goes again once the view is far from it, unless it
// holds the keyboard, is the one Tab enters the list at, or is pinned. Every row's height is known
// from the start: its own once made and measured, till then that of the rows of its shape (rows the
// screen says look alike; one of each is made early and measured), so the page's bar stands for
// every row and a drag to its end shows the last one. The rows are one list (see markList()): the
// arrows, Page Up and Page Down, Home and End reach any row at once, made where the keyboard goes.
// Whatever a row's card shows must be made from the screen's data by make, as often as the row comes
// into view again; a value typed into a card lives in the screen's data, not in the card.
class CardRows : public QWidget, private ListEntries {
    Q_OBJECT
public:
    using Make = std::function<QWidget*(int row)>;
    using Shape = std::function<int(int row)>;
    // Who a row stands for (a record's id, as text).
    using Key = std::function<QString(int row)>;

    ~CardRows() override;

    // Starts over with count rows made by make, of the shapes shape tells (one shape when none is
    // given); the cards shown go. The same list read again (again true) keeps the view at the same
    // row, and a keyboard on a card comes back to the row that takes its place (to the same of its
    // stops, else to its entry: a purchase paid in full has no pay button left) unless the user put
    // it elsewhere meanwhile; other rows (another day) start at the page's top. Where key tells who
    // the rows stand for, "the same row" is the row with the same key wherever it now stands, and a
    // card whose menu or drop-down is open stays, open, on its row, made anew once that closes (it
    // goes, and its menu with it, only once its row has gone). Who a row was is read from its card
    // as it was made (key may read rows already replaced); a keyboard's row gone by a change the
    // user did not make leaves the keyboard on no row (see row_acts.h).
    void setRows(int count, Make make, Shape shape = {}, bool again = true, Key key = {});
    int rowCount() const { return m_heights.count(); }
    // The row's card, made now where it was not.
    QWidget* card(int row);
    // The row's card where it is made; null where it is not.
    QWidget* madeCard(int row) const { return m_cards.value(row); }
    // The cards made now, in row order (a screen changes what they show as its state changes; the
    // cards made later take it from the screen).
    QList<QWidget*> madeCards() const;
    // The row widget (a card or a widget in one) stands in; -1 for none.
    int rowOf(const QWidget* widget) const;
    // Keeps row's card made until the rows are set again.
    void pin(int row);
    // The row's top within the rows.
    int rowTop(int row) const { return m_heights.top(row); }
    int rowHeight(int row) const { return m_heights.height(row); }
    // The row standing at y within the rows.
    int rowAt(int y) const { return m_heights.rowAt(y); }
    // What the row's card reads, as a screen reader reads it, whether it is made or not.
    QString rowText(int row);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class LongPage;
    explicit CardRows(LongPage* page);

    // The page's side. The rows' width: the cards are measured again at a new one.
    void setWidth(int width);
    int contentHeight() const;
    // Makes the cards of [from, to) of the rows not made yet, those of [viewFrom, viewTo) first and
    // one of each shape not measured yet next, till deadline (one at least); true when it made any.
    bool makeNear(int from, int to, int viewFrom, int viewTo, const QDeadlineTimer& deadline);
    // Whether rows of [from, to), or shapes, are still to be made and measured.
    bool makingNear(int from, int to) const;
    // Lets the cards outside [from, to) go, but those kept.
    void letGoOutside(int from, int to);
    // Places the cards, the holder's top standing at shownTop of the rows.
    void place(int shownTop);
    // The rows' cards in the page's Tab order: by row.
    QList<QWidget*> inRowOrder(const QList<QWidget*>& widgets) const;
    // Whether widget is the list's first entry (its page's head shows with it).
    bool isFirstEntry(const QWidget* widget);

    QWidget* entryAt(QWidget* entry, ListStep step) override;
    QWidget* restingEntry() override;
    QWidget* fieldAt(QWidget* field, ListStep step) override;
    // The row a page step leads to from row: a view's height that way.
    int rowAPageAway(int row, int direction) const;

    // The row the keyboard was in, and which of the card's stops had it (the card's own first).
    struct KeyboardRow {
        int row = -1;
        int stop = 0;
        bool marked = false;
        bool gap = false;    // the row went: the keyboard waits where it stood
        bool inView = true;  // its card showed: the view scrolled away from it stays where it is
    };
    KeyboardRow keyboardRow() const;
    // The row whose card stands at spot (in the holder's coordinates), and its stop there.
    KeyboardRow rowStandingAt(const QRect& spot) const;
    // Gives the keyboard back to the row it was in before the rows were set (the page has laid them
    // out).
    void giveKeyboardBack();
    // Who the made card of row stands for, as it was made; empty where it is not made or has no key.
    QString shownKey(int row) const;
    // The row of the rows set now with key (looked for near row); none where it has gone.
    std::optional<int> rowAgain(int row, const QString& key) const;
    // The keyboard stays in the list on no row, where row stood (it went by a change made elsewhere).
    void standInGap(int row, bool marked);
    // The card that holds the open popup (a menu, a drop-down's list); null for none.
    QWidget* cardOfOpenPopup() const;
    // Keeps card, whose popup is open, at row of the rows set now; made anew once its popup closes.
    void holdOpen(QWidget* card, int row);
    void remakeHeld();

    struct ShapeHeight {
        int shape = 0;
        int firstRow = 0;
        int height = -1;  // at the width, once measured
    };

    QWidget* makeCard(int row);
    void placeCard(int row, QWidget* card);
    // Measures the made card of row at the width; true when its height changed.
    bool measure(int row);
    // The height a row not measured is taken to have: its shape's, else mean.
    int estimate(int row, int mean) const;
    // Every row's height set again from what is measured and what is estimated.
    void estimateAll();
    // The first entry from row on, going by direction, the rows made as they are looked in.
    QWidget* entryFrom(int row, int direction);
    // Whether row's card is kept made wherever the view is.
    bool keeps(int row) const;
    // Lets a card go, which the caller drops from the cards it keeps.
    void letGoCard(QWidget* card);
    void forget(QObject* card);

    LongPage* m_page;
    Make m_make;
    Key m_key;
    RowHeights m_heights;
    std::vector<int> m_shapeOf;        // index into m_shapes, a row; empty: all of the first
    std::vector<unsigned char> m_own;  // whether a row's height is its own, measured
    std::vector<ShapeHeight> m_shapes;
    QHash<int, QWidget*> m_cards;            // made, by row
    QHash<const QObject*, int> m_rowOf;      // the row of each card made
    QHash<const QObject*, QString> m_keyOf;  // who each card made stands for, as made
    QSet<int> m_pinned;
    QHash<int, QString> m_texts;  // of rows not made, read
    int m_width = -1;
    int m_shownTop = 0;
    int m_firstEntryRow = -1;  // once known
    KeyboardRow m_keyboardBack;
    QPointer<QWidget> m_held;  // a card kept through a reload while its popup is open
    int m_gapRow = -1;         // where the keyboard's row stood, while the keyboard waits there
};
