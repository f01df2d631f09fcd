/*
 * Keeps a scrolled item view steady on one row while its rows are replaced. heldPlaceOf() has to
 * run before the change, while the old indexes still hold; standAtHeldPlace() runs after it, finds
 * the row by its recorded identity and has standRowAt() scroll it back to its old offset.
 */
#include "ui/view_place.h"

#include <QAbstractItemView>
#include <QScrollBar>
#include <cmath>

void standRowAt(QAbstractItemView* view, const QModelIndex& row, int top) {
    const QRect shown = view->visualRect(row);
    const int rise = shown.top() - top;
    QScrollBar* bar = view->verticalScrollBar();
    if (view->verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        // A row now at 130 that stood at 50 gives a rise of 80: the bar goes 80 further and the
        // row moves up to 50.
        bar->setValue(bar->value() + rise);
    } else if (shown.height() > 0) {
        // The bar counts items here: with rows 40 high, a rise of 90 is 2.25, so 2 items.
        bar->setValue(bar->value() + int(std::lround(double(rise) / shown.height())));
    }
}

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
    // Set first as the fallback: it stands if the row is not found, and standRowAt() corrects from
    // it otherwise.
    bar->setValue(place.scrolled);
    const QAbstractItemModel* model = view->model();
    if (!place.row.isValid() || !model) {
        return;
    }
    const int row = findRowAgain(model, place.row);
    if (row >= 0) {
        standRowAt(view,
                   model->index(row, std::clamp(place.row.column, 0, std::max(0, model->columnCount() - 1))),
                   place.top);
    }
}
