#include "ui/current_row.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPointer>
#include <algorithm>

#include "ui/row_acts.h"

namespace {

// How far from its old place the entry of a mark is looked for after the rows were read again.
constexpr int kNearby = 24;

// The row of mark's entry in the rows read again: the entry with its key (else its text) nearest to
// its old place; -1 where none is.
int foundRow(const QAbstractItemModel* model, const RowMark& mark) {
    if (mark.index.isValid()) {
        return mark.index.row();
    }
    const int count = model->rowCount();
    const bool byKey = !mark.key.isEmpty();
    if (count == 0) {
        return -1;
    }
    if (const auto* keyed = dynamic_cast<const KeyedRows*>(model); keyed && byKey) {
        return keyed->rowOfKey(mark.key, mark.row);
    }
    const QString& sought = byKey ? mark.key : mark.text;
    const int role = byKey ? RowKeyRole : int(Qt::DisplayRole);
    return sought.isEmpty()
               ? -1
               : nearestRow(
                     count, mark.row,
                     [&](int at) { return model->index(at, mark.column).data(role).toString() == sought; },
                     kNearby);
}

// The row of mark in the rows read again, else (went set where it had a key) its old place within
// the rows.
int rowOf(const QAbstractItemModel* model, const RowMark& mark, bool* went = nullptr) {
    const int count = model->rowCount();
    const int row = count > 0 ? foundRow(model, mark) : -1;
    if (went) {
        *went = count > 0 && row < 0 && !mark.key.isEmpty();
    }
    return row >= 0 || count == 0 ? row : std::min(mark.row, count - 1);
}

// Whether the keyboard is on view, or comes back to it once what covers it closes.
bool keyboardHeldBy(const QAbstractItemView* view) {
    return view->window()->focusWidget() == view;
}

// Makes row current, marked where it stands, without scrolling the list (or its page) to it.
void setCurrentRow(QAbstractItemView* view, int row, int column) {
    const bool scrolls = view->hasAutoScroll();
    view->setAutoScroll(false);
    view->selectionModel()->setCurrentIndex(view->model()->index(row, column), QItemSelectionModel::NoUpdate);
    view->setAutoScroll(scrolls);
}

// Keeps one list's row through its model's resets, and where a row under the keyboard went by a
// change made elsewhere, where it stood.
class RowKeeper : public QObject {
public:
    static constexpr char kName[] = "rowKeeper";

    explicit RowKeeper(QAbstractItemView* view) : QObject(view), m_view(view) {
        setObjectName(QString::fromLatin1(kName));
        view->installEventFilter(this);
        // A row clicked or entered is acted on: should it go with the next read, the user took it.
        const auto acted = [this](const QModelIndex& index) {
            noteRowAct(m_view, index.data(RowKeyRole).toString());
        };
        connect(view, &QAbstractItemView::clicked, this, acted);
        connect(view, &QAbstractItemView::activated, this, acted);
    }

    static RowKeeper* of(const QAbstractItemView* view) {
        // Only keepers carry the name.
        return static_cast<RowKeeper*>(
            view->findChild<QObject*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly));
    }

    void follow(QAbstractItemModel* model) {
        if (m_view->selectionModel() != m_selection) {
            if (m_selection) {
                disconnect(m_selection, nullptr, this, nullptr);
            }
            m_selection = m_view->selectionModel();
            if (m_selection) {
                connect(m_selection, &QItemSelectionModel::currentChanged, this,
                        [this](const QModelIndex& current) {
                            if (current.isValid()) {
                                m_gap = -1;
                            }
                        });
            }
        }
        if (model == m_model) {
            return;
        }
        if (m_model) {
            disconnect(m_model, nullptr, this, nullptr);
        }
        m_model = model;
        m_gap = -1;
        if (!model) {
            return;
        }
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            m_kept = currentRowMark(m_view);
            m_keptHeld = keyboardHeldBy(m_view);
        });
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            const RowMark kept = std::exchange(m_kept, {});
            m_gap = -1;
            if (kept.isValid()) {
                makeCurrentAgain(m_view, kept, m_keptHeld);
            } else if (keyboardHeldBy(m_view)) {
                makeCurrentAgain(m_view, RowMark{{}, 0, m_view->currentIndex().column(), {}, {}});
            }
            spendRowAct(m_view);
        });
        // A read of the rows ends with what they show.
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { spendRowAct(m_view); });
    }

    // No row is current: the one that went stood at row.
    void standInGap(int row) { m_gap = row; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Up and Down from where the row that went stood: the row that took its place, the one above.
        if (watched == m_view && event->type() == QEvent::KeyPress && m_gap >= 0 &&
            !m_view->currentIndex().isValid() && m_view->model()) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const int count = m_view->model()->rowCount();
            const int row = key == Qt::Key_Down ? m_gap : key == Qt::Key_Up ? m_gap - 1 : -1;
            if ((key == Qt::Key_Down || key == Qt::Key_Up) && count > 0) {
                m_view->setCurrentIndex(m_view->model()->index(std::clamp(row, 0, count - 1), 0));
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView* m_view;
    QPointer<QAbstractItemModel> m_model;
    QPointer<QItemSelectionModel> m_selection;
    RowMark m_kept;
    bool m_keptHeld = false;
    int m_gap = -1;
};

}  // namespace

int findRowAgain(const QAbstractItemModel* model, const RowMark& mark) {
    return mark.isValid() ? foundRow(model, mark) : -1;
}

int nearestRow(int count, int near, const std::function<bool(int)>& matches, int reach) {
    for (int distance = 0; distance <= reach; ++distance) {
        const int above = near - distance;
        const int below = near + distance;
        if (above < 0 && below >= count) {
            break;
        }
        if (above >= 0 && above < count && matches(above)) {
            return above;
        }
        if (distance > 0 && below >= 0 && below < count && matches(below)) {
            return below;
        }
    }
    return -1;
}

RowMark currentRowMark(const QAbstractItemView* view) {
    const QModelIndex current = view->currentIndex();
    if (!current.isValid()) {
        return {};
    }
    return {current, current.row(), current.column(), current.data(Qt::DisplayRole).toString(),
            current.data(RowKeyRole).toString()};
}

bool makeCurrentAgain(QAbstractItemView* view, const RowMark& mark, bool held) {
    const QAbstractItemModel* model = view->model();
    bool went = false;
    const int row = model && mark.isValid() ? rowOf(model, mark, &went) : -1;
    if (row < 0 || !view->selectionModel()) {
        return false;
    }
    if (went && held) {
        currentRowWent(view, mark.row, mark.key);
        return true;
    }
    setCurrentRow(view, row, std::clamp(mark.column, 0, std::max(0, model->columnCount() - 1)));
    return true;
}

void currentRowWent(QAbstractItemView* view, int row, const QString& key) {
    const QAbstractItemModel* model = view->model();
    const int count = model ? model->rowCount() : 0;
    if (count == 0 || !view->selectionModel()) {
        return;
    }
    const int column = std::max(0, view->currentIndex().column());
    // Taken by the user's own act, or held by no keyboard: the row that takes its place.
    if (!keyboardHeldBy(view) || rowActedOn(view, key)) {
        setCurrentRow(view, std::min(row, count - 1), column);
        return;
    }
    view->selectionModel()->clearCurrentIndex();
    view->viewport()->update();
    keepCurrentRow(view);
    if (RowKeeper* keeper = RowKeeper::of(view)) {
        keeper->standInGap(std::min(row, count));
    }
    tellRowWent(view);
}

void keepCurrentRow(QAbstractItemView* view) {
    RowKeeper* keeper = RowKeeper::of(view);
    if (!keeper) {
        keeper = new RowKeeper(view);
    }
    keeper->follow(view->model());
}
