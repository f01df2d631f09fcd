/*
 * Fits a combo box's popup into its window, passes on choices made while the list is open, and
 * refills the box without losing the highlighted row. OpenList follows the popup's visibility
 * through an event filter, and onChoiceFromList asks it when the box emits activated. A refill
 * compares the entries first, then notes the highlighted row, rebuilds the entries, restores that
 * row and finally sets the box's current entry.
 */
#include "ui/drop_down_list.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <optional>

#include "ui/view_place.h"

namespace {

// Whether a drop-down's list is open, or closed during this turn (its choice is emitted as it
// closes).
class OpenList : public QObject {
public:
    // The popup is both parent and watched object, so the filter goes when the popup goes.
    explicit OpenList(QWidget* popup) : QObject(popup) { popup->installEventFilter(this); }
    bool open() const { return m_open; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            m_open = true;
        } else if (event->type() == QEvent::Hide) {
            // A zero timer fires only after control is back in the event loop, so an activated
            // signal emitted in the same turn as the hide still finds the flag set.
            QTimer::singleShot(0, this, [this] { m_open = false; });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_open = false;
};

bool showsEntries(const QComboBox* box, const QList<DropDownEntry>& entries) {
    if (box->count() != entries.size()) {
        return false;
    }
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i) != entries.at(i).text || box->itemData(i) != entries.at(i).value) {
            return false;
        }
    }
    return true;
}

// The entry the user stands on in a drop-down's open list (the keys' or the pointer's), and where it
// stands there.
struct Highlight {
    QVariant value;
    int row = -1;
    int top = 0;  // in the list's view
};

std::optional<Highlight> highlightIn(const QComboBox* box) {
    const QAbstractItemView* view = box->view();
    const QModelIndex at = view ? view->currentIndex() : QModelIndex();
    if (!at.isValid() || !view->isVisible()) {
        return std::nullopt;
    }
    return Highlight{box->itemData(at.row()), at.row(), view->visualRect(at).top()};
}

// The list filled anew stands on the entry of the same value (else on the one now in its row), where
// that stood: filled anew, it stood on none at its top, and Enter took nothing.
void highlightAgain(QComboBox* box, const Highlight& highlight) {
    QAbstractItemView* view = box->view();
    int row = box->findData(highlight.value);
    if (row < 0) {
        // With the value gone, row 5 in a list cut to 3 entries becomes row 2; an empty box gives
        // -1 and nothing is highlighted.
        row = std::min(highlight.row, box->count() - 1);
    }
    if (row < 0) {
        return;
    }
    const QModelIndex at = box->model()->index(row, box->modelColumn(), box->rootModelIndex());
    view->setCurrentIndex(at);
    // Comes after setCurrentIndex, which may itself scroll the view.
    standRowAt(view, at, highlight.top);
}

}  // namespace

void keepDropDownListInWindow(QWidget* popup) {
    auto* box = qobject_cast<QComboBox*>(popup->parentWidget());
    if (!box || popup->windowType() != Qt::Popup || !box->view() || !popup->isAncestorOf(box->view())) {
        return;
    }
    const QWidget* window = box->window();
    const QRect room(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect field(box->mapToGlobal(QPoint(0, 0)), box->size());
    QRect list = popup->geometry();
    if (room.contains(list) || list.height() <= 0) {
        return;
    }
    // QRect's bottom() is its last pixel row, so these are the free rows on each side. In a room
    // of rows 0 to 599, a field on 500 to 529 leaves 70 below and 500 above; a 200-row list moves
    // to 300 to 499.
    const int below = room.bottom() - field.bottom();
    const int above = field.top() - room.top();
    if (list.height() <= below) {
        list.moveTop(field.bottom() + 1);
    } else if (list.height() <= above) {
        list.moveBottom(field.top() - 1);
    } else if (below >= above) {
        // setTop and setBottom change the height, where the moves above keep it.
        list.setTop(field.bottom() + 1);
        list.setBottom(room.bottom());
    } else {
        list.setBottom(field.top() - 1);
        list.setTop(room.top());
    }
    popup->setGeometry(list);
}

void onChoiceFromList(QComboBox* box, QObject* context, std::function<void(int index)> then) {
    auto* list = new OpenList(box->view()->window());
    QObject::connect(box, &QComboBox::activated, context,
                     [list = QPointer<OpenList>(list), then = std::move(then)](int index) {
                         if (list && list->open()) {
                             then(index);
                         }
                     });
}

void setDropDownEntries(QComboBox* box, const QList<DropDownEntry>& entries, const QVariant& current) {
    // Covers the whole refill: clear, the first addItem and setCurrentIndex can each change the
    // current index and would emit.
    const QSignalBlocker blocker(box);
    if (!showsEntries(box, entries)) {
        // Read before clear(), which takes the highlighted row away.
        const std::optional<Highlight> highlight = highlightIn(box);
        box->clear();
        for (const DropDownEntry& entry : entries) {
            box->addItem(entry.text, entry.value);
        }
        if (highlight) {
            highlightAgain(box, *highlight);
        }
    }
    if (current.isValid()) {
        const int index = std::max(0, box->findData(current));
        if (box->currentIndex() != index) {
            box->setCurrentIndex(index);
        }
    }
}
