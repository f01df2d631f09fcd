#pragma once

#include <QString>

class QWidget;

// Whose change took away the row the keyboard was on. A row the user acted on (clicked it, pressed
// Enter on it or on one of its buttons, chose an entry of its menu) that goes with the rows read next
// went by the user's own hand: the keyboard goes on to the row that takes its place. A row that goes
// by a change the user did not make (another device, a booking synced, the clock) leaves the keyboard
// in its list on no row, the user is told, and no key acts on another record till the user moves to
// one.

// The user acted on the row whose key is key in list (a list view or a column of cards).
void noteRowAct(QWidget* list, const QString& key);
// Whether the row with key went by the user's own hand: it is the one the user last acted on in list
// since its rows were last read, and what the act opened has closed (the keyboard is in list's window
// or on its way back there, in no dialog over it).
bool rowActedOn(const QWidget* list, const QString& key);
// The rows of list were read again: an act before counts no more.
void spendRowAct(QWidget* list);
// What an act opened was given up (a dialog rejected): no act in screen counts any more.
void forgetRowActs(QWidget* screen);
// Tells the user that the row the keyboard was on in list went by a change made elsewhere.
void tellRowWent(QWidget* list);
