#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QList>
#include <QModelIndex>
#include <QString>
#include <QTableView>

#include "ui/accessible_rows.h"

// A table view as a screen reader reads it: a table of records, one a row, chosen whole (a column is
// never chosen). Its children stand as the view names them in its focus and selection events: the
// corner, the header row, then each row's header and its cells. A cell reads its text, whether it is
// chosen, and as focused only while it is the keyboard's (see focusedRow): the current row's current
// cell, or that row's button (see row_button.h), which reads as a button. Every table view has it
// (see installListAccessible()); Qt's own goes on reading its current cell as focused once the
// keyboard has left the table.
class AccessibleTableView : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit AccessibleTableView(QTableView* view);

    void* interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override { return int(selectedIndexes().size()); }
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    // Its children are read from the view as asked for: a change of rows leaves nothing to drop.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    QTableView* view() const;
    // The child at row and column, -1 standing for the header row or the header column.
    QAccessibleInterface* item(int row, int column) const;
    QModelIndexList selectedIndexes() const;

    mutable AccessibleRows m_items;
};
