#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/current_row.h"

// The keyboard stays where the user works. When a screen rebuilds or hides the part that holds the
// keyboard (a list read again, a form drawn anew, a list reloaded behind a dialog that saved), the
// keyboard goes to the Tab stop of that screen nearest to where it was, once the screen has put up
// the new part (while its progress indicator turns, it waits), never back to the start of the
// window. A button disabled under the keyboard while its work runs hands it at once to the nearest
// stop of its screen and takes it back once enabled, unless the user or a screen has moved it
// meanwhile; rebuilt meanwhile, it gives it to the stop nearest to where it stood. The same holds in
// a window that is not active (a dialog just closed). The keyboard policy starts the keeper.

// The screen widget belongs to: the page of the nearest navigator, else its window.
QWidget* keyboardScope(const QWidget* widget);

// Gives widget the keyboard as Tab would and brings it into view; its focus mark shows when shown
// (false where the keyboard moves after a click, which shows no mark either).
void moveKeyboardTo(QWidget* widget, bool shown = true);
// Gives the keyboard to the first Tab stop under root; false when there is none.
bool moveKeyboardToFirstStop(QWidget* root, bool shown = true);

// A screen's next step once it has rebuilt a part (a customer chosen, a start time taken): widget
// takes the keyboard when the keyboard is in widget's screen or was lost (nowhere, or on a widget
// that is hidden or gone). Where the user has put it elsewhere, it stays.
void giveKeyboardTo(QWidget* widget);

// Where the keyboard is in a screen that a page is about to cover: what holds it (with a list's
// current row) and where that stands in the screen.
struct KeyboardSpot {
    QPointer<QWidget> widget;
    RowMark row;
    QRect place;            // in the screen
    bool card = false;      // a card of a list
    bool marked = false;    // its focus mark showed
    bool onButton = false;  // on a row's own button (see row_button.h)

    bool isValid() const { return !place.isNull(); }
};
// The spot of the keyboard in screen; none when the keyboard is elsewhere.
KeyboardSpot keyboardSpotIn(const QWidget* screen);
// Gives the keyboard back to spot once the page over screen has closed: to its widget, a list's row
// current again; where the widget went (the screen rebuilt it meanwhile), to the stop nearest to
// where it stood, once the screen has put up what it rebuilds.
void returnKeyboard(QWidget* screen, const KeyboardSpot& spot);
// Whether the keyboard belongs in widget: it is there, nowhere, or lost from there on its way to the
// nearest stop (a button disabled or a part hidden under it).
bool keyboardBelongsIn(const QWidget* widget);
// The button disabled while its work runs that the keyboard in widget's window stands in for (see
// above), waiting for it to take it back (lost with the stop it waited at too, and up to the turn the
// button, enabled again, takes it back); null where it waits for none.
QWidget* buttonKeyboardWaitsFor(const QWidget* widget);
// Where the keyboard was lost in widget's window, in widget's coordinates, while the keeper is still
// to bring it back there (its part hidden while it is read again); none where it is not lost.
std::optional<QRect> keyboardLostAt(const QWidget* widget);
// Where the keeper keeps the keyboard in widget's window: the widget it was last put at or worked on,
// shown or not (a list hidden while it is read again holds it still, whatever Qt did meanwhile);
// null for none.
QWidget* keyboardKeptAt(const QWidget* widget);
// Whether the keyboard is on its way back to a spot lost in widget's window: where it stands
// meanwhile is where Qt put it, not where the user or a screen did (moveKeyboardTo() is one on
// purpose).
bool keyboardOnItsWayBack(const QWidget* widget);

// A list that makes its rows a batch a turn, down to a place it keeps (rows read again under the
// keyboard, the place held while they come), says so: making() answers true until the rows down to
// that place are made and stand there. Until then the keeper picks no stop in the list's screen,
// however many turns it takes, so that the keyboard goes to the row that now stands where it was,
// not to one made so far. area is where the rows show: only a shown one is waited for.
void watchRowMaking(QWidget* area, std::function<bool()> making);

namespace focus_keeper_detail {
// Starts the keeper (once).
void start();
// The user works on widget (a key pressed on it, a click that gave it the keyboard): where it
// stands is what is kept, should that rebuild it, whatever was lost before.
void userAt(QWidget* widget);
// widget was enabled or disabled, or hidden.
void enabledChanged(QWidget* widget);
void hidden(QWidget* widget);
}  // namespace focus_keeper_detail
