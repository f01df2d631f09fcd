#pragma once

#include <QAbstractItemView>
#include <QList>
#include <QScrollBar>
#include <optional>
#include <utility>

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
