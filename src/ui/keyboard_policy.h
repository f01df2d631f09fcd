#pragma once

// What the keys and the wheel do in every screen, without the screen asking. One filter over the
// application, installed as the application starts:
// - Enter (either key) presses the button that has the keyboard, in a dialog or outside one. In a
//   dialog's one-line field or on its check box Enter presses the dialog's main button (Space ticks
//   the box), a multi-line field keeps it for its lines; Esc is as Qt has it.
// - A held Enter, Space or Esc acts once, on its first press: its repeats press no button, open no
//   card or row, submit no field and close nothing, wherever the keyboard has gone meanwhile (a
//   dialog's opener). A field that types the key (a space, a note's new line) still takes them.
// - Esc on an open popup (a drop-down's list, a menu) closes the popup alone, never the page or the
//   dialog under it, however the popup was opened.
// - A drop-down's open list stays within its window (see drop_down_list.h).
// - The wheel changes a drop-down or a number field (and so a date or a time) only while it has
//   the keyboard; over one that has not, it scrolls what lies under it.
// - A list or a table is one Tab stop (its arrows, Home and End, Page Up and Page Down move inside
//   it, Home and End to its first and last row, reading the rest of a list read in pages (see
//   list_ends.h), a long column making the row it goes to (see card_rows.h), and Tab
//   from its row reaches the row's own buttons first), but each input field in it is a stop of its
//   own, which keeps its keys; a scroll area is no stop, and every widget takes its Tab place where
//   its layout shows it, once its screen is put together (see tab_order.h; an order set with
//   setTabOrder beforehand does not stand, keepOwnTabOrder does).
// - Up and Down in a number field (see markNumberField in number_fields.h) step its value by one,
//   never below zero, as if typed (see steppedNumberText).
// - A menu opened from the keyboard shows its first entry highlighted.
// - A widget that came to the keyboard by the keyboard (not a click) carries the property
//   "keyFocus", which the theme's focus marks follow, and is brought wholly into view (see
//   into_view.h); so is an input field that a key is pressed in while it is not wholly in view (the
//   page's bar dragged away from it).
// - The keyboard stays in its screen as parts are rebuilt, and a list keeps its row as its rows are
//   read again (see focus_keeper.h, current_row.h).
// - A button takes the keyboard when clicked, a tool button too, so that what it opens gives the
//   keyboard back to it.
// - An icon-only button without a name of its own is named by its tool tip.
// - A list's rows read to a screen reader as focused only while the keyboard is in the list (see
//   accessible_rows.h).
void installKeyboardPolicy();

// The property a widget carries while its keyboard focus should show.
inline constexpr char kKeyFocusProperty[] = "keyFocus";

class QWidget;

// Whether the widget holding the keyboard shows its focus mark (the keyboard came by the keyboard).
bool keyboardMarkShown(const QWidget* holder);
// Shows or hides widget's focus mark, drawn again at once.
void setKeyboardMarkShown(QWidget* widget, bool shown);
