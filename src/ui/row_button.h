#pragma once

#include <QModelIndex>
#include <functional>

class QAbstractItemView;

// A row's own button in a list or a table its delegate draws (a card's "more" button or chip, a
// table's link that opens the row). The list is one Tab stop: Tab from the current row reaches that
// row's button before leaving the list, Shift+Tab comes back the same way (onto the button), and
// another row current puts the keyboard back on the row. The delegate draws the keyboard's ring
// around the button while keyboardOnRowButton() holds; what Enter does there is the view's.

// Gives view's rows their buttons: the rows for which hasButton answers true.
void setRowButtons(QAbstractItemView* view, std::function<bool(const QModelIndex&)> hasButton);
// The same for a table whose cells in column are each their row's button.
void setRowButtonColumn(QAbstractItemView* view, int column);
// The column given by setRowButtonColumn(); -1 where view's rows have no button column.
int rowButtonColumn(const QAbstractItemView* view);

// Whether the keyboard is on the current row's button rather than on the row.
bool keyboardOnRowButton(const QAbstractItemView* view);
// Puts the keyboard on the current row's button or back on the row; the row is drawn again.
void setKeyboardOnRowButton(QAbstractItemView* view, bool onButton);
