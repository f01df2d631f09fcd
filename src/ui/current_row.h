#pragma once

#include <QPersistentModelIndex>
#include <QString>
#include <functional>
#include <limits>

class QAbstractItemModel;
class QAbstractItemView;

// The keyboard's row of a list: where the user was in it, kept as its rows are read again and given
// back when the list is come back to.

// A list model's role for who a row stands for (a record's id, as text): what the kit finds a row by
// once its rows are read again. A row without one is found by its text.
inline constexpr int RowKeyRole = Qt::UserRole + 0x100;

// The row of [0, count) that matches, looked for outward from near (above before below at each
// distance), at most reach rows away; -1 where none does.
int nearestRow(int count, int near, const std::function<bool(int)>& matches,
               int reach = std::numeric_limits<int>::max());

// A model that finds a row by its key itself, however far it moved, without asking every row.
class KeyedRows {
public:
    virtual ~KeyedRows() = default;
    // The row with key, looked for near row first; -1 where none has it.
    virtual int rowOfKey(const QString& key, int near) const = 0;
};

// The current row of a list, to be made current again later: the row itself while the list keeps
// it, else the entry that stood there, found by its key (else its text) near the same place.
struct RowMark {
    QPersistentModelIndex index;
    int row = -1;
    int column = 0;
    QString text;
    QString key;

    bool isValid() const { return row >= 0; }
};

RowMark currentRowMark(const QAbstractItemView* view);
// The row of model that mark's entry stands at now, found by its key (else its text) near its old
// place; -1 where it is not found.
int findRowAgain(const QAbstractItemModel* model, const RowMark& mark);
// Makes mark's row current again, without scrolling; false when the list has no rows. Where its
// entry has gone and the keyboard held it (held), as currentRowWent() says.
bool makeCurrentAgain(QAbstractItemView* view, const RowMark& mark, bool held = false);

// The current row of view, which stood at row for key, has gone with the rows read again. Where the
// keyboard is on view and the row went by a change the user did not make (see row_acts.h), no row is
// current, the user is told, and Up and Down go from where it stood; else the row that takes its place
// is current.
void currentRowWent(QAbstractItemView* view, int row, const QString& key);

// The list's current row stays as its rows are read again (a list reloaded behind a dialog that
// saved, or once a page it opened closes), and a list that has the keyboard before its rows come
// starts at its first. The keyboard policy keeps it for every list.
void keepCurrentRow(QAbstractItemView* view);
