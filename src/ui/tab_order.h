#pragma once

#include <QList>
#include <functional>

class QAbstractItemView;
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
// The Tab stops under holder keep the order holder gives them after itself (placeInTabOrder with
// holder as the anchor), whatever their place in the tree; what stands after holder in the tree
// comes after them.
void keepOwnTabOrder(QWidget* holder);

// Where the keys take the keyboard from an entry of a list: Up and Down, Home and End, Page Up and
// Page Down.
enum class ListStep { Previous, Next, First, Last, PagePrevious, PageNext };

// A list whose entries are not all made (a long column makes its rows as the view nears them): it
// answers the keys itself, making the entry they lead to.
class ListEntries {
public:
    virtual ~ListEntries() = default;
    // The entry step leads to from entry, made now where it was not; null past the list's ends.
    virtual QWidget* entryAt(QWidget* entry, ListStep step) = 0;
    // The entry Tab enters the list at once the one it did is gone: the first one in view.
    virtual QWidget* restingEntry() = 0;
    // The field step leads to from field, an input field of a row (a column of quantities): the
    // same field of the row it leads to, made now where it was not; null where there is none.
    virtual QWidget* fieldAt(QWidget* field, ListStep step) = 0;
};

// The entries under column are one list: Tab stops at one of them, the last one the keyboard was
// on, and leaves with the next press (after that entry's own buttons); Up and Down move between
// them in reading order (at the list's ends the keyboard stays), Home and End (Ctrl or not) to the
// first and the last, Page Up and Page Down about a view's height (the keyboard policy's keys). An
// entry is a card (ListTile) that acts, or a widget marked with markListEntry (which takes the
// keyboard from then on). An entry with rows of its own (a day's list under its heading) keeps the
// arrows and the page keys while it has a row that way (Home and End go to the list's ends from it
// too), and is entered at its first row going down, its last going up. An input field is no entry, nor rests
// with its card: each field of a list takes Tab in its turn, and Up and Down there belong to its value. A
// long column marks its rows itself, with entries that answers for the rows not made; a screen marks a list
// it lays out on its own.
void markList(QWidget* column, ListEntries* entries = nullptr);
void markListEntry(QWidget* entry);
// The entries of column's list that stand under root (a card of it), in reading order.
QList<QWidget*> listEntriesUnder(QWidget* column, QWidget* root);
// The entry Tab stops at in column's list; null when none is chosen.
QWidget* listTabEntry(const QWidget* column);
// The list's entries are going: the first one made from now on is where Tab stops.
void forgetListTabEntry(QWidget* column);

// The entry step leads to from entry, in reading order; null past the list's ends, for a widget
// that is no entry of a list, or while entry's own rows go further that way.
QWidget* entryAt(const QWidget* entry, ListStep step);
// Whether widget is an entry of a list.
bool isListEntry(const QWidget* widget);
// The field step leads to from field, an input field in a long column's row, in a column of such
// fields (Ctrl+Home and Ctrl+End, Page Up and Page Down); null for another widget or past the ends.
QWidget* fieldAt(const QWidget* field, ListStep step);
// Moves the current row of rows, an entry of a list with rows of its own, by a page step (about a
// view's height of its page); false for another step, which the rows take as lists do.
bool stepWithinRows(QAbstractItemView* rows, ListStep step);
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
