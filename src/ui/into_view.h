#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QRect>

class QWidget;

// Where the keyboard is, the user looks: whatever the kit gives the keyboard to (a form's next
// step, a page's first stop, the keeper's pick, the opener a closed page gives it back to) is
// brought wholly into view, as Tab brings a widget, and clear of what floats over the page's bottom
// (a floating button, a snack bar).

// widget floats over the bottom of what scrolls under it: what has the keyboard is kept clear of it.
void markFloating(QWidget* widget);

// Scrolls every area widget stands in as little as it takes to show it whole (its top when taller
// than the view); for a list, its current row. Once more after this turn's layouts, should they move
// it, while it still has the keyboard. Not now, only then, where the keyboard has just arrived and
// whoever answers its arrival (a list choosing its row) has yet to.
void bringIntoView(QWidget* widget, bool now = true);

// widget, just given the keyboard back (a page over it closed), stays in view while its screen
// moves what stands around it (shows what it read again, a list's progress shorter than its rows),
// until the user acts, the keyboard leaves it or it goes.
void keepInView(QWidget* widget);

// Scrolls every area widget stands in as little as it takes to show part (in widget's coordinates)
// whole: a row of a list that its page scrolls.
void revealPart(QWidget* widget, const QRect& part);

// Scrolls every area widget stands in to its top (or its end) where widget then shows whole: a list's
// first entry shows with what heads its page, its last with what trails it (a note under the list).
enum class PageEdge { Top, End };
void revealWithEdge(QWidget* widget, PageEdge edge);

// line (a message line) answers the button that has the keyboard, or that the keyboard waits for
// while its work runs, where it stands right under or over that button, or wherever it stands when
// it is answered's line (a form's error line above its fields): once laid out, it comes into view
// with the button, where the view holds both (a save's result under its button).
void revealAnswer(QWidget* line, QWidget* answered = nullptr);

// Scrolls area as little as it takes to show rect (in its viewport's coordinates) whole and clear of
// what floats over it; its top when it is taller than the room.
void revealInArea(QAbstractScrollArea* area, const QRect& rect);

// Where widget stands in the view of the area that scrolls it, to put what takes its place (a part
// made anew) where it stood: the user keeps looking at the same place.
struct ViewSpot {
    QPointer<QAbstractScrollArea> area;
    int top = 0;  // in the area's view

    bool isValid() const { return !area.isNull(); }
};
ViewSpot viewSpotOf(QWidget* widget);
// Scrolls spot's area, its layouts run first, so that widget stands where the one spot was taken of
// stood.
void standAtViewSpot(QWidget* widget, const ViewSpot& spot);

namespace into_view_detail {
// The keyboard policy's hook: a key pressed, the wheel turned or a mouse button pressed.
void userActed();

// While one stands (and holds), what the keyboard is given is not brought into view.
class HoldStill {
public:
    explicit HoldStill(bool hold);
    ~HoldStill();
    HoldStill(const HoldStill&) = delete;
    HoldStill& operator=(const HoldStill&) = delete;

private:
    bool m_was;
};
}  // namespace into_view_detail
