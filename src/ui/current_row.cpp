#include "ui/current_row.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPointer>
#include <algorithm>

namespace {

// How far from its old place the entry of a mark is looked for after the rows were read again.
constexpr int kNearby = 24;

// The row of mark in the rows read again: the entry with its key (else its text) nearest to its old
// place, else the old place within the rows.
int rowOf(const QAbstractItemModel* model, const RowMark& mark) {
    if (mark.index.isValid()) {
        return mark.index.row();
    }
    const int count = model->rowCount();
    if (count == 0) {
        return -1;
    }
    const bool byKey = !mark.key.isEmpty();
    if (const auto* keyed = dynamic_cast<const KeyedRows*>(model); keyed && byKey) {
        const int row = keyed->rowOfKey(mark.key, mark.row);
        return row >= 0 ? row : std::min(mark.row, count - 1);
    }
    const QString& sought = byKey ? mark.key : mark.text;
    const int role = byKey ? RowKeyRole : int(Qt::DisplayRole);
    const int row =
        sought.isEmpty()
            ? -1
            : nearestRow(
                  count, mark.row,
                  [&](int at) { return model->index(at, mark.column).data(role).toString() == sought; },
                  kNearby);
    return row >= 0 ? row : std::min(mark.row, count - 1);
}

// Keeps one list's row through its model's resets.
class RowKeeper : public QObject {
public:
    static constexpr char kName[] = "rowKeeper";

    explicit RowKeeper(QAbstractItemView* view) : QObject(view), m_view(view) {
        setObjectName(QString::fromLatin1(kName));
    }

    void follow(QAbstractItemModel* model) {
        if (model == m_model) {
            return;
        }
        if (m_model) {
            disconnect(m_model, nullptr, this, nullptr);
        }
        m_model = model;
        if (!model) {
            return;
        }
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                [this] { m_kept = currentRowMark(m_view); });
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            const RowMark kept = std::exchange(m_kept, {});
            if (kept.isValid()) {
                makeCurrentAgain(m_view, kept);
            } else if (m_view->window()->focusWidget() == m_view) {
                makeCurrentAgain(m_view, RowMark{{}, 0, m_view->currentIndex().column(), {}, {}});
            }
        });
    }

private:
    QAbstractItemView* m_view;
    QPointer<QAbstractItemModel> m_model;
    RowMark m_kept;
};

}  // namespace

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

bool makeCurrentAgain(QAbstractItemView* view, const RowMark& mark) {
    const QAbstractItemModel* model = view->model();
    const int row = model && mark.isValid() ? rowOf(model, mark) : -1;
    if (row < 0 || !view->selectionModel()) {
        return false;
    }
    const int column = std::clamp(mark.column, 0, std::max(0, model->columnCount() - 1));
    // Marked where it stands, without scrolling the list (or its page) to it.
    const bool scrolls = view->hasAutoScroll();
    view->setAutoScroll(false);
    view->selectionModel()->setCurrentIndex(model->index(row, column), QItemSelectionModel::NoUpdate);
    view->setAutoScroll(scrolls);
    return true;
}

void keepCurrentRow(QAbstractItemView* view) {
    // Only keepers carry the name.
    auto* keeper = static_cast<RowKeeper*>(
        view->findChild<QObject*>(QString::fromLatin1(RowKeeper::kName), Qt::FindDirectChildrenOnly));
    if (!keeper) {
        keeper = new RowKeeper(view);
    }
    keeper->follow(view->model());
}
