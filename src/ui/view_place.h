#pragma once

#include <QAbstractItemView>
#include <QList>
#include <QScrollBar>
#include <utility>

// Where a list stands once it shows new rows: where it stood (its rows read again), or at its top
// (new content: another day, another period).
enum class ListPlace { Kept, Top };

// Where a list that is to show key's rows stands: where it stood when listed (the key it shows now)
// is key, at its top for another key. listed becomes key.
template <class Key>
ListPlace placeFor(Key& listed, const Key& key) {
    const ListPlace place = listed == key ? ListPlace::Kept : ListPlace::Top;
    listed = key;
    return place;
}

// Runs reset (a model reset of views' rows) and puts each view back where it was scrolled: a list
// read again must not send the desk back to its top.
template <class Reset>
void resetKeepingPlace(const QList<QAbstractItemView*>& views, Reset&& reset) {
    QList<int> places;
    for (QAbstractItemView* view : views) {
        places << view->verticalScrollBar()->value();
    }
    std::forward<Reset>(reset)();
    for (qsizetype i = 0; i < views.size(); ++i) {
        views[i]->doItemsLayout();  // the range of the rows now shown, before the value is set
        views[i]->verticalScrollBar()->setValue(places[i]);
    }
}
