#include "ui/view_place.h"

#include <QAbstractItemView>
#include <QScrollBar>

HeldPlace heldPlaceOf(const QAbstractItemView* view) {
    const QRect shown = view->viewport()->rect();
    const int scrolled = view->verticalScrollBar()->value();
    QModelIndex row = view->currentIndex();
    if (!row.isValid() || !shown.intersects(view->visualRect(row))) {
        row = view->indexAt(QPoint(shown.width() / 2, 0));
    }
    if (!row.isValid()) {
        return {{}, 0, scrolled};
    }
    // Found again by who it is: the model's reset leaves no index standing.
    return {
        {{}, row.row(), row.column(), row.data(Qt::DisplayRole).toString(), row.data(RowKeyRole).toString()},
        view->visualRect(row).top(),
        scrolled};
}

void standAtHeldPlace(QAbstractItemView* view, const HeldPlace& place) {
    // The range of the rows now shown, before the value is set.
    view->doItemsLayout();
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(place.scrolled);
    const QAbstractItemModel* model = view->model();
    if (!place.row.isValid() || !model) {
        return;
    }
    const int row = findRowAgain(model, place.row);
    if (row >= 0) {
        const QModelIndex index =
            model->index(row, std::clamp(place.row.column, 0, std::max(0, model->columnCount() - 1)));
        bar->setValue(bar->value() + view->visualRect(index).top() - place.top);
    }
}
