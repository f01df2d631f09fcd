#pragma once

#include <QString>

#include "core/row.h"
#include "data/inventory_accounting.h"
#include "ui/dialogs.h"

class QLabel;
class QLineEdit;

// The numbers typed in the stock dialogs: Persian digits, separators and the Arabic decimal
// separator accepted. A text that does not read raises AppError::format naming the field.
double readQuantity(const QString& text, const QString& field);
qint64 readWholeAmount(const QString& text, const QString& field);

// A new material with its opening stock, minimum and the unit cost of that stock.
class NewMaterialDialog : public FormDialog {
    Q_OBJECT
public:
    explicit NewMaterialDialog(QWidget* parent);

    // The trimmed name (empty: nothing is stored).
    QString name() const;
    // The material as typed; raises AppError::format for a number that does not read.
    NewInventoryItem item() const;

private:
    QLineEdit* m_name;
    QLineEdit* m_unit;
    QLineEdit* m_stock;
    QLineEdit* m_minimum;
    QLineEdit* m_cost;
};

// Stock in ("in": a purchase with its unit price, the amount paid now and the supplier) or out
// ("out": used by hand or wasted) for one material row of inventory(). The purchase's total follows
// the typing.
class StockMoveDialog : public FormDialog {
    Q_OBJECT
public:
    StockMoveDialog(const Row& material, const QString& type, QWidget* parent);

    // The total of a purchase as typed: quantity times unit price in whole toman, 0 while either
    // does not read.
    static qint64 liveTotal(const QString& quantity, const QString& unitPrice);
    // The move as typed; raises AppError::format for a number that does not read. An empty pay-now
    // field means all of it.
    InventoryMove move() const;
    QString totalText() const;

private:
    void updateTotal();

    qint64 m_itemId;
    QString m_type;
    QLineEdit* m_quantity;
    QLineEdit* m_price = nullptr;
    QLineEdit* m_paidNow = nullptr;
    QLineEdit* m_supplier = nullptr;
    QLineEdit* m_note;
    QLabel* m_total = nullptr;
};
