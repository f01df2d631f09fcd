#pragma once

#include <QList>
#include <QString>

class QWidget;

// Keys the way a user types them: sent to window's platform window, which hands them to whatever
// holds the keyboard there (not to a widget the test picks).

// Types Latin text key by key into the window that holds widget.
void typeIntoWindow(QWidget* widget, const QString& latin);
void pressInWindow(QWidget* widget, int key);

// The input that holds the keyboard in the window that holds widget: a number field or drop-down
// rather than the line editor inside it; null when nothing does.
QWidget* keyboardHolder(QWidget* widget);

// The holders of the keyboard as Tab is pressed in window, starting with the current one, until
// the walk comes back to it (at most limit steps).
QList<QWidget*> tabWalk(QWidget* window, int limit = 40);

// The Tab stops under window (visible, enabled, taking Tab focus) in reading order: top to bottom,
// and within a row from the start edge (the right one, as the program runs).
QList<QWidget*> tabStopsInReadingOrder(QWidget* window);

// tabWalk against tabStopsInReadingOrder: empty when the walk goes through every stop in reading
// order (starting wherever the keyboard is), otherwise both lists by object name or class.
QString tabOrderMismatch(QWidget* window);
