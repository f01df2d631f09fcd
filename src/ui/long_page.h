#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QPointer>
#include <functional>

#include "ui/into_view.h"

class CardRows;
class QTimer;
class TileListView;

// A page's one scroll over its parts and its long lists of cards, whose whole height it knows from
// the start: its bar's end is the page's end however many rows stand above it, and only what is in
// and near the view is made and painted. A part is a widget, made at once or once it nears the view
// (till then its height is the guess it came with); a list's rows are cards drawn by a TileListView
// that stands over the rows in view, or cards of their own made as the view nears them and let go
// once it is far (CardRows). The page places its parts itself: one widget as tall as a year's rows
// would pass Qt's bound on a widget's height. Tab walks the parts in the page's order (the page
// itself is no stop), and the keyboard's widget is brought into view; a list's first entry shows
// with the page's top. Home and End go to the page's top and end.
class LongPage : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Make = std::function<QWidget*()>;
    // Where the page stands: the part at the top of the view and how far the view is past the end
    // of the part before it, or for a part of card rows, past the top of its row at the view's top.
    // The default place is the page's top.
    struct Place {
        int part = -1;  // none: the page's top
        int offset = 0;
        int row = -1;
    };

    explicit LongPage(QWidget* parent = nullptr);

    // The room from the view's sides to the parts, above the first and under the last (by default
    // 16, 16 and 88, the floating button's room).
    void setInsets(int side, int top, int bottom);
    // Room under the end besides, while a snack bar floats over it (see into_view.h).
    void setRoomUnder(int room);

    // Puts part under the others; the page takes it. A part the screen hides takes no room.
    void addPart(QWidget* part);
    // The same for the part make makes once it nears the view, guessedHeight tall till then.
    void addPart(Make make, int guessedHeight);
    // A list of cards, each with room for subtitleLines lines of subtitle; its rows are set on its
    // model (tileModel()), and the page follows their number. Without rows it is hidden (no Tab
    // stop): a screen shows its own sentence in its place.
    TileListView* addRows(int subtitleLines);
    // A list of cards of their own, each made as the view nears it (see CardRows); the page follows
    // their number and heights. Without rows it is hidden.
    CardRows* addCards();
    // Puts the part make makes in place of the part at index (a widget's, not a list's), as the same
    // part read anew: one not made yet is made as the page nears it, one made is made again at once.
    // The page keeps its place.
    void replacePart(int index, Make make, int guessedHeight);
    // Takes every part away (they are deleted on a later turn); the page stands empty at its top.
    void clear();

    int partCount() const { return int(m_parts.size()); }
    // The part at index once made (null before).
    QWidget* part(int index) const;

    Place place() const;
    // Stands at place, the parts above it laid out as well as they are known; past the end is the end.
    void setPlace(Place place);
    // The page's whole height as known now.
    int contentHeight() const { return m_contentHeight; }
    // Scrolls as little as it takes to show widget, a part or a widget in one, whole (its top when
    // it is taller than the view), or of widget only rect (in its coordinates) where one is given.
    // A list's first entry shows with what stands above it, where the view has room for both.
    void ensureVisible(QWidget* widget, const QRect& rect = {});
    // Shows the page from its top (or to its end) where widget then shows whole; else as
    // ensureVisible().
    void revealWithEdge(QWidget* widget, PageEdge edge);
    // Stands with row of rows at the view's top, as far as the page goes.
    void showRowAtTop(const CardRows* rows, int row);

signals:
    void contentHeightChanged(int height);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Part {
        Make make;                 // until made
        QPointer<QWidget> widget;  // the part, or the view of its rows, or the holder of its cards
        TileListView* rows = nullptr;
        CardRows* cards = nullptr;
        int height = 0;  // at the width laid out, as measured or guessed
        bool measured = false;
        int top = 0;  // in the page
    };

    void add(Part part);
    // A list's part: its rows' view, or the holder of its cards.
    void addList(QWidget* widget, TileListView* rows, CardRows* cards);
    // Whether a layout makes the parts near the view itself, or leaves them to the page's next turn.
    enum class Making { Now, OnItsTurn };
    // Lays the page out: the parts near the view made, heights measured, the range set, the parts
    // placed; the view keeps its place.
    void layOut(Making making = Making::Now);
    // The heights stacked and the bar's range set, the view at kept or at the page's end.
    void fitRange(Place kept, bool atEnd);
    void placeParts();
    // Lets the lists' cards far from the view go.
    void letGoFar();
    // Places a list's part over its rows in view: its rows' view or the holder of its cards.
    void placeList(Part& part, int viewTop);
    // The band of the view, within part: [top, bottom) of the view, as far as it may reach for making.
    struct Band {
        int from;
        int to;
        int viewFrom;
        int viewTo;
    };
    Band bandOf(const Part& part) const;
    // Where widget (or rect of it) stands in the page, [top, top + height), and the list of cards it
    // stands in; a height of -1 where it is in no part.
    struct Spot {
        int top = 0;
        int height = -1;
        CardRows* cards = nullptr;
    };
    Spot spotOf(QWidget* widget, const QRect& rect) const;
    // Gives every part its top from the heights; answers the page's height.
    int stack();
    // Whether part is within reach of the view, where it is made.
    bool nearView(const Part& part) const;
    // Makes the parts within reach of the view, a turn's worth; true when it made any.
    bool makeNearView();
    // Whether parts within reach of the view (or not yet placed) are still to be made.
    bool makingNearView() const;
    void measure(Part& part);
    // Puts the widget part's make made in the page.
    void makePart(Part& part);
    int partAt(int y) const;
    int scrollValueOf(Place place) const;
    // Brings the page's range [top, top + height) into view, as little scrolled as it takes.
    void reveal(int top, int height);
    // The same, from the page's top where the view has room for all above it too.
    void revealWithHead(int top, int height);
    void revealRow(const TileListView* rows, int row);
    // Tab walks the parts in the page's order, whenever they or the stops in them were made.
    void orderTabs();
    int indexOfPart(const QWidget* widget) const;
    void relayOutLater();

    QList<Part> m_parts;
    int m_side = 16;
    int m_top = 16;
    int m_bottom = 88;
    int m_roomUnder = 0;
    int m_width = -1;
    int m_contentHeight = 0;
    int m_stacked = 0;  // the parts that had their place when the page was last laid out
    bool m_layingOut = false;
    bool m_measureAll = false;
    QTimer* m_later;  // lays the page out again, the next parts made, on a turn of its own

    friend class PageRows;
    friend class CardRows;
};
