#pragma once

#include <QAbstractItemView>
#include <QList>
#include <QScrollBar>
#include <optional>
#include <utility>

#include "ui/current_row.h"

// Where a list stands once it shows new rows: where it stood (its rows read again), or at its top
// (new content: another day, another period).
enum class ListPlace { Kept, Top };

// What a list shows the rows of (a day, a segment, a period). A read of another key's rows is new
// content: till they come the list shows only its progress indicator (never rows of the old answer,
// which could still be clicked), and they open at its top. The key shown read again is the same
// list: its rows stay in use till the answer, which keeps their place and what the user holds.
template <class Key>
class Listing {
public:
    // A read of key's rows begins: whether they are new content (none shown yet, or another key's).
    bool anew(const Key& key) const { return !m_shown || *m_shown != key; }
    // key's rows are to be shown: where the list stands.
    ListPlace show(const Key& key) {
        const ListPlace place = anew(key) ? ListPlace::Top : ListPlace::Kept;
        m_shown = key;
        return place;
    }

private:
    std::optional<Key> m_shown;
};

// Scrolls view so that row stands top pixels under its view's top, as near as its scroll steps go
// (a view scrolled an item at a time moves by whole rows).
void standRowAt(QAbstractItemView* view, const QModelIndex& row, int top);

// Where a list stands on the row the user holds: the keyboard's row where it shows, else the row at
// the top of the view, and how far from the view's top that row stands.
struct HeldPlace {
    RowMark row;
    int top = 0;
    int scrolled = 0;
};
HeldPlace heldPlaceOf(const QAbstractItemView* view);
// Stands view at place once its rows were read again: the held row, found by who it is, where it
// stood in the view; else where the view was scrolled.
void standAtHeldPlace(QAbstractItemView* view, const HeldPlace& place);

// Runs reset (a model reset of views' rows) and puts each view back where it stood on the row the
// user holds: a list read again must not send the desk back to its top, nor slide the keyboard's row
// out of view when rows come above it.
template <class Reset>
void resetKeepingPlace(const QList<QAbstractItemView*>& views, Reset&& reset) {
    QList<HeldPlace> places;
    for (const QAbstractItemView* view : views) {
        places << heldPlaceOf(view);
    }
    std::forward<Reset>(reset)();
    for (qsizetype i = 0; i < views.size(); ++i) {
        standAtHeldPlace(views[i], places[i]);
    }
}
