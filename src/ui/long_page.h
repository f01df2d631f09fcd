#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QPointer>
#include <functional>

class TileListView;

// A page's one scroll over its parts and its long lists of cards, whose whole height it knows from
// the start: its bar's end is the page's end however many rows stand above it, and only what is in
// view is made and painted. A part is a widget, made at once or once it nears the view (till then
// its height is the guess it came with); a list's rows are cards drawn by a TileListView that stands
// over the rows in view. The page places its parts itself: one widget as tall as a year's rows would
// pass Qt's bound on a widget's height. Tab walks the parts in the page's order (the page itself is
// no stop), and the keyboard's widget is brought into view. Home and End go to the page's top and end.
class LongPage : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Make = std::function<QWidget*()>;
    // Where the page stands: the part at the top of the view and how far the view is past the end
    // of the part before it. The default place is the page's top.
    struct Place {
        int part = 0;
        int offset = 0;
    };

    explicit LongPage(QWidget* parent = nullptr);

    // Puts part under the others; the page takes it. A part the screen hides takes no room.
    void addPart(QWidget* part);
    // The same for the part make makes once it nears the view, guessedHeight tall till then.
    void addPart(Make make, int guessedHeight);
    // A list of cards, each with room for subtitleLines lines of subtitle; its rows are set on its
    // model (tileModel()), and the page follows their number. Without rows it is hidden (no Tab
    // stop): a screen shows its own sentence in its place.
    TileListView* addRows(int subtitleLines);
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
    // it is taller than the view).
    void ensureVisible(QWidget* widget);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Part {
        Make make;                 // until made
        QPointer<QWidget> widget;  // the part, or the view of its rows
        TileListView* rows = nullptr;
        int height = 0;  // at the width laid out, as measured or guessed
        bool measured = false;
        int top = 0;  // in the page
    };

    void add(Part part);
    // Lays the page out: the parts near the view made, heights measured, the range set, the parts
    // placed; the view keeps its place.
    void layOut();
    // The heights stacked and the bar's range set, the view at kept or at the page's end.
    void fitRange(Place kept, bool atEnd);
    void placeParts();
    void placeRows(Part& part, int viewTop);
    // Gives every part its top from the heights; answers the page's height.
    int stack();
    // Whether part is within reach of the view, where it is made.
    bool nearView(const Part& part) const;
    // Makes the parts within reach of the view, a turn's worth; true when it made any.
    bool makeNearView();
    // Whether parts within reach of the view (or not yet placed) are still to be made.
    bool makingNearView() const;
    void measure(Part& part);
    int partAt(int y) const;
    int scrollValueOf(Place place) const;
    // Brings the page's range [top, top + height) into view, as little scrolled as it takes.
    void reveal(int top, int height);
    void revealRow(const TileListView* rows, int row);
    // Tab walks the parts in the page's order, whenever they or the stops in them were made.
    void orderTabs();
    int indexOfRows(const TileListView* rows) const;
    void relayOutLater();

    QList<Part> m_parts;
    int m_width = -1;
    int m_contentHeight = 0;
    int m_stacked = 0;  // the parts that had their place when the page was last laid out
    bool m_layingOut = false;
    bool m_measureAll = false;
    bool m_later = false;

    friend class PageRows;
};
