#pragma once

class QAbstractItemView;
class QKeyEvent;

// Home and End in every list and table (the keyboard policy's keys, Ctrl or not): the first and the
// last row, a table's too (Qt keeps them for the cells of the row). A list whose model reads its rows
// in pages reads the rest for End, off the window's thread as its pages are read: the keyboard goes
// to the last row read at once, and on to the last row once the rest is in, unless the user has moved
// meanwhile.

// A model that reads its rows page by page and can read all the rest at once.
class RowsReadInPages {
public:
    virtual ~RowsReadInPages() = default;
    // Whether every row is read.
    virtual bool allRowsRead() const = 0;
    // Starts reading every row not read yet; they come as inserted rows.
    virtual void readRest() = 0;
};

// Moves view's current row to its first or its last by event's key; false for another key.
bool goToListEnd(QAbstractItemView* view, const QKeyEvent* event);
