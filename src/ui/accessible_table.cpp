/*
 * Presents a table view to a screen reader as a grid one row and one column larger than its model:
 * row -1 is the header row, column -1 the header column. AccessibleTableView turns child numbers,
 * screen points, focus and selection into such places, and item() returns the interface for a
 * place, made once and then kept. Cells and headers remember their place and ask the view and
 * model afresh at each question, so they can outlast a model change and then read as invalid.
 * childIndex() and child() are inverses and must be changed together.
 */
#include "ui/accessible_table.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>

#include "ui/row_button.h"

namespace {

// Where a table's child stands: its row and column, -1 standing for the header row or column.
class TablePlace {
public:
    TablePlace(QTableView* table, int row, int column) : m_table(table), m_row(row), m_column(column) {}

    QTableView* tableView() const { return m_table; }
    int row() const { return m_row; }
    int column() const { return m_column; }

private:
    // Becomes null when the table is destroyed, while an interface may still be held; hence the
    // tests of tableView() before use.
    QPointer<QTableView> m_table;
    int m_row;
    int m_column;
};

// The child number of the place, as the view gives it in its events.
int childIndex(const QTableView* table, int row, int column) {
    // The added ones make room for the headers. With 3 columns a grid row holds 4 children: the
    // corner is 0, the header of column 2 is 3, and cell (0, 0) is 1 * 4 + 0 + 1 = 5. The table
    // must have a model.
    return (row + 1) * (table->model()->columnCount(table->rootIndex()) + 1) + column + 1;
}

// The cell the keyboard is on while it is in the table (see focusedRow): the current row's current
// cell, or its button where the keyboard went there; none (invalid) otherwise.
QModelIndex keyboardCell(const QTableView* table) {
    const QModelIndex current = table->currentIndex();
    // Without a current cell the row is -1, and focusedRow() passes that on as no focus.
    if (focusedRow(table, current.row()) < 0) {
        return {};
    }
    const int button = rowButtonColumn(table);
    // With the current cell at (2, 0) and the buttons in column 4, the keyboard on the row's
    // button gives (2, 4).
    return keyboardOnRowButton(table) && button >= 0 ? current.siblingAtColumn(button) : current;
}

// A cell as every view's item reads (see AccessibleViewItem), in its place in the table; a row's
// button reads as a button.
class TableCell : public AccessibleViewItem, public QAccessibleTableCellInterface, public TablePlace {
public:
    // Both bases keep the table: one for the shared item answers, the other for the place.
    TableCell(QTableView* table, int row, int column)
        : AccessibleViewItem(table), TablePlace(table, row, column) {}

    QAccessible::Role role() const override {
        return tableView() && column() == rowButtonColumn(tableView()) ? QAccessible::Button
                                                                       : QAccessible::Cell;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters under multiple inheritance: this base lies at another address than the
        // object's start, and the caller takes the void pointer as that very type.
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this)
                                                       : nullptr;
    }

    // Goes through state(), so a cell in a view without selection, or one whose place has gone,
    // reads as not selected.
    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        // Row -1 with this cell's column is the place of its column header; rowHeaderCells()
        // mirrors it with column -1.
        return headerCell(tableView() ? tableView()->horizontalHeader() : nullptr, -1, column());
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override {
        return headerCell(tableView() ? tableView()->verticalHeader() : nullptr, row(), -1);
    }
    int columnIndex() const override { return column(); }
    // Counted in the model's rows from 0, without the header row that child numbers include.
    int rowIndex() const override { return row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

protected:
    QModelIndex index() const override {
        const QTableView* view = tableView();
        return view && view->model() ? view->model()->index(row(), column(), view->rootIndex())
                                     : QModelIndex();
    }
    bool hasKeyboard() const override {
        const QModelIndex at = index();
        // Validity comes first: two invalid indexes compare equal, so a cell whose place has gone
        // would otherwise read as focused whenever no cell is.
        return at.isValid() && keyboardCell(tableView()) == at;
    }

private:
    // The header's cell at row and column while the header shows.
    QList<QAccessibleInterface*> headerCell(const QHeaderView* header, int headerRow,
                                            int headerColumn) const {
        // Null once the view has gone, which leaves the cell without headers.
        QAccessibleInterface* read = parent();
        if (!header || header->isHidden() || !read) {
            return {};
        }
        // Asking the table for the child gives the same kept interface that a reader meets when
        // walking the table, not a second one for the same header.
        return {read->child(childIndex(tableView(), headerRow, headerColumn))};
    }
};

// A header's cell (row -1: the header row's; column -1: the header column's), or the corner where the
// two meet, which reads nothing.
class TableHeader : public QAccessibleInterface, public TablePlace {
public:
    using TablePlace::TablePlace;

    bool isValid() const override {
        const QTableView* view = tableView();
        // Upper bounds suffice, as -1 is a proper place here. In a table of 3 columns, column 3 is
        // invalid, while the corner stays valid as long as there is a model.
        return view && view->model() && row() < view->model()->rowCount(view->rootIndex()) &&
               column() < view->model()->columnCount(view->rootIndex());
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return tableView() ? tableView()->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(tableView());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        // isValid() must come before the model is used, since it is what proves that view and
        // model exist.
        return kind == QAccessible::Name && isValid() && section() >= 0
                   ? tableView()->model()->headerData(section(), orientation(), Qt::DisplayRole).toString()
                   : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        // The corner has section -1 and is sorted out before shownHeader(), which asks the header
        // about a real section.
        const QHeaderView* header = section() < 0 ? nullptr : shownHeader();
        if (!header) {
            return {};
        }
        // Already takes scrolling into account, so a section scrolled off to the left gets a
        // negative position.
        const int at = header->sectionViewportPosition(section());
        const int size = header->sectionSize(section());
        // A section at 120, 80 long, becomes (120, 0) and 80 wide in the header row, but (0, 120)
        // and 80 high in the header column; the other side is the header's full thickness.
        const QRect cell = orientation() == Qt::Horizontal ? QRect(at, 0, size, header->height())
                                                           : QRect(0, at, header->width(), size);
        return {header->viewport()->mapToGlobal(cell.topLeft()), cell.size()};
    }
    QAccessible::Role role() const override {
        if (section() < 0) {
            return QAccessible::Pane;
        }
        return orientation() == Qt::Horizontal ? QAccessible::ColumnHeader : QAccessible::RowHeader;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invalid = !isValid();
        // A hidden header or section keeps its place in the grid and is reported as invisible, so
        // hiding it shifts no child number.
        state.invisible = section() < 0 || !shownHeader();
        return state;
    }

private:
    Qt::Orientation orientation() const { return row() < 0 ? Qt::Horizontal : Qt::Vertical; }
    // The place (-1, 2) gives section 2 and (4, -1) gives section 4. The corner counts as
    // horizontal and gives its column, -1, which the callers read as no section.
    int section() const { return row() < 0 ? column() : row(); }
    // The header the cell is in, where it shows.
    const QHeaderView* shownHeader() const {
        const QTableView* view = tableView();
        const QHeaderView* header = !view                             ? nullptr
                                    : orientation() == Qt::Horizontal ? view->horizontalHeader()
                                                                      : view->verticalHeader();
        // A hidden section in a visible header counts as not shown too.
        return header && !header->isHidden() && !header->isSectionHidden(section()) ? header : nullptr;
    }
};

}  // namespace

AccessibleTableView::AccessibleTableView(QTableView* view) : QAccessibleWidget(view, QAccessible::Table) {}

QTableView* AccessibleTableView::view() const {
    // The cast holds because the constructor accepts nothing but a QTableView.
    return static_cast<QTableView*>(widget());
}

void* AccessibleTableView::interface_cast(QAccessible::InterfaceType type) {
    // Other interface types stay with the base class, which would not know of the table one.
    return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface*>(this)
                                               : QAccessibleWidget::interface_cast(type);
}

int AccessibleTableView::rowCount() const {
    return view()->model() ? view()->model()->rowCount(view()->rootIndex()) : 0;
}

int AccessibleTableView::columnCount() const {
    return view()->model() ? view()->model()->columnCount(view()->rootIndex()) : 0;
}

int AccessibleTableView::childCount() const {
    // 2 rows of 3 columns make 3 * 4 = 12 children, hidden headers included. Without a model the
    // answer is 0, not the 1 that the formula would give for the corner.
    return view()->model() ? (rowCount() + 1) * (columnCount() + 1) : 0;
}

QAccessibleInterface* AccessibleTableView::item(int row, int column) const {
    // Headers and cells share one cache without clashing, since a negative row or column marks a
    // header. The sign also fixes the kind, so a kept interface is of the right class for its
    // place.
    return m_items.cell(row, column, [this, row, column]() -> QAccessibleInterface* {
        if (row < 0 || column < 0) {
            return new TableHeader(view(), row, column);
        }
        return new TableCell(view(), row, column);
    });
}

QAccessibleInterface* AccessibleTableView::child(int index) const {
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    // Undoes childIndex(): with 3 columns, child 6 is row 6 / 4 - 1 = 0 and column 6 % 4 - 1 = 1.
    const int across = columnCount() + 1;
    return item(index / across - 1, index % across - 1);
}

int AccessibleTableView::indexOfChild(const QAccessibleInterface* child) const {
    // A cast across to the second base, which finds the place of cells and headers alike and gives
    // null for foreign interfaces.
    const auto* place = dynamic_cast<const TablePlace*>(child);
    // isValid() keeps a cell that has left the model from getting a number that now belongs to
    // another, and it ensures the model that childIndex() needs.
    return place && place->tableView() == view() && child->isValid()
               ? childIndex(view(), place->row(), place->column())
               : -1;
}

QAccessibleInterface* AccessibleTableView::cellAt(int row, int column) const {
    // Header places are refused here, although item() would make them: callers of this count from
    // the first data row and column.
    const bool within = row >= 0 && row < rowCount() && column >= 0 && column < columnCount();
    return within ? item(row, column) : nullptr;
}

QAccessibleInterface* AccessibleTableView::focusChild() const {
    const QModelIndex at = keyboardCell(view());
    return at.isValid() ? item(at.row(), at.column()) : nullptr;
}

QAccessibleInterface* AccessibleTableView::childAt(int x, int y) const {
    const QHeaderView* header = view()->horizontalHeader();
    const QPoint onHeader = header->viewport()->mapFromGlobal(QPoint(x, y));
    // The header is tried before the cells because it has a viewport of its own, with its own
    // coordinates.
    if (!header->isHidden() && header->viewport()->rect().contains(onHeader)) {
        // Gives -1 beyond the last section, where the header is empty.
        const int column = header->logicalIndexAt(onHeader);
        return column >= 0 ? item(-1, column) : nullptr;
    }
    const QModelIndex at = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return at.isValid() ? item(at.row(), at.column()) : nullptr;
}

QString AccessibleTableView::columnDescription(int column) const {
    return view()->model() ? view()->model()->headerData(column, Qt::Horizontal).toString() : QString();
}

QString AccessibleTableView::rowDescription(int row) const {
    return view()->model() ? view()->model()->headerData(row, Qt::Vertical).toString() : QString();
}

QModelIndexList AccessibleTableView::selectedIndexes() const {
    return view()->selectionModel() ? view()->selectionModel()->selectedIndexes() : QModelIndexList();
}

QList<QAccessibleInterface*> AccessibleTableView::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    for (const QModelIndex& at : selectedIndexes()) {
        // Cells not asked for before are made here, so a large selection creates as many
        // interfaces.
        cells.append(item(at.row(), at.column()));
    }
    return cells;
}

QList<int> AccessibleTableView::selectedRows() const {
    QList<int> rows;
    if (view()->selectionModel()) {
        // Lists rows selected in full; a row with just some of its cells chosen is left out.
        for (const QModelIndex& at : view()->selectionModel()->selectedRows()) {
            rows.append(at.row());
        }
    }
    return rows;
}

bool AccessibleTableView::isRowSelected(int row) const {
    return view()->selectionModel() && view()->selectionModel()->isRowSelected(row, view()->rootIndex());
}

bool AccessibleTableView::selectRow(int row) {
    QItemSelectionModel* chosen = view()->selectionModel();
    if (!chosen || row < 0 || row >= rowCount() ||
        view()->selectionMode() == QAbstractItemView::NoSelection) {
        return false;
    }
    // Single selection must drop the former row first; in the other modes the row joins those
    // already chosen.
    const QItemSelectionModel::SelectionFlag how =
        view()->selectionMode() == QAbstractItemView::SingleSelection ? QItemSelectionModel::ClearAndSelect
                                                                      : QItemSelectionModel::Select;
    // Column 0 merely names the row: the Rows flag widens the selection to all of it.
    chosen->select(view()->model()->index(row, 0, view()->rootIndex()), how | QItemSelectionModel::Rows);
    return true;
}

bool AccessibleTableView::unselectRow(int row) {
    QItemSelectionModel* chosen = view()->selectionModel();
    if (!chosen || row < 0 || row >= rowCount()) {
        return false;
    }
    // Takes out this row and leaves the others chosen, so no clearing variant is needed here.
    chosen->select(view()->model()->index(row, 0, view()->rootIndex()),
                   QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}
