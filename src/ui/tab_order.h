#pragma once

#include <QList>
#include <functional>

class QWidget;

// Where Tab goes, as the keyboard policy keeps it for every screen.

// Whether widget takes the keyboard by Tab now: enabled, shown (within root, when given: a window
// about to show), in its window's Tab order.
bool isTabStop(const QWidget* widget, const QWidget* root = nullptr);
// The first Tab stop under root in Tab order that wanted accepts (any, when none is given); null
// when there is none.
QWidget* firstTabStop(QWidget* root, const std::function<bool(const QWidget*)>& wanted = {});

// Whether widget is a field that takes what is typed or chosen in it (a line, a number, a drop-down,
// a note): its keys are its own, and in a list it is a Tab stop of its own, never one of the list's
// entries.
bool isInputField(const QWidget* widget);

// Puts widgets, in their order, right after anchor in the Tab order. The anchor need not take the
// keyboard itself (a list or a page holding the widgets).
void placeInTabOrder(QWidget* anchor, const QList<QWidget*>& widgets);

// A widget takes its Tab place where it stands: after the widgets its parent's layout puts before it
// (and those made before it, for widgets no layout places), not where it was made. A card of a list
// that answered late, a part made as the view nears it, a field added to a form in the middle: each
// comes where it shows, not after everything of the window. Called as the widget is polished; it
// takes its place once the turn is over.
void placeByTree(QWidget* widget);
// Places at once the widgets still waiting for their Tab place (before the keyboard goes to a page's
// first stop).
void flushTabPlacement();
// The Tab stops under holder keep the order holder gives them (placeInTabOrder), whatever their
// place in the tree.
void keepOwnTabOrder(QWidget* holder);

// The entries under column are one list: Tab stops at one of them, the last one the keyboard was
// on, and leaves with the next press (after that entry's own buttons); Up and Down move between
// them in reading order (at the list's ends the keyboard stays), Home and End to the first and the
// last (the keyboard policy's keys). An
// entry is a card (ListTile) that acts, or a widget marked with markListEntry (which takes the
// keyboard from then on). An entry with rows of its own (a day's list under its heading) keeps the
// arrows while it has a row that way, and is entered at its first row going down, its last going
// up. An input field is no entry, nor rests with its card: each field of a list takes Tab in its
// turn, and Up and Down there belong to its value. CardList marks its columns itself; a screen marks
// a list it lays out on its own.
void markList(QWidget* column);
void markListEntry(QWidget* entry);

// Where the arrows take the keyboard from an entry of a list.
enum class ListStep { Previous, Next, First, Last };
// The entry step leads to from entry, in reading order; null past the list's ends, for a widget
// that is no entry of a list, or while entry's own rows go further that way.
QWidget* entryAt(const QWidget* entry, ListStep step);
// Whether widget is an entry of a list.
bool isListEntry(const QWidget* widget);
// Tab into entry's list stops at entry from now on (the part of the list a screen opens at), unless
// the keyboard is in the list.
void setListTabEntry(QWidget* entry);
// Readies entry to take the keyboard by step: an entry with rows makes the row nearest to where
// the step came from current.
void enterEntry(QWidget* entry, ListStep step);

namespace tab_order_detail {
// The keyboard policy's hooks: a widget polished, and the keyboard come to widget.
void entryPolished(QWidget* widget);
void entryFocused(QWidget* widget);
// Whether widget is an entry of a list that leaves Tab to another entry for now.
bool isRestingEntry(const QWidget* widget);
}  // namespace tab_order_detail
