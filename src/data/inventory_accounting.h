#pragma once

#include <QString>
#include <optional>

#include "core/row.h"
#include "data/store_part.h"

class SqlExecutor;

// A material registered with its opening stock.
struct NewInventoryItem {
    QString title;
    QString unit;  // blank: "عدد"
    double buyPrice = 0;
    double stock = 0;
    double minStock = 0;
};

// Stock booked in as a purchase ("in") or taken out by hand ("out").
struct InventoryMove {
    qint64 itemId = 0;
    QString type;
    double quantity = 0;
    qint64 unitPrice = 0;
    // Paid to the supplier now; none means all of it. Purchases only.
    std::optional<qint64> paidNow;
    QString supplier;
    QString note;
};

// Stock in step with appointments (consumption when done, its return when leaving done) and with
// purchases, their supplier debts and payments.
class InventoryAccounting : public StorePart {
public:
    using StorePart::StorePart;

    // Marks the appointment done and takes its services' materials out of stock, once.
    void completeAppointment(qint64 appointmentId);
    static void completeAppointment(SqlExecutor& executor, qint64 appointmentId);
    // "done", "reserved", "cancelled" or "no_show"; leaving done returns what was consumed.
    void setAppointmentStatus(qint64 appointmentId, const QString& status);
    // The quantity one performance of the service uses; 0 removes the material from the service.
    void setServiceMaterial(qint64 serviceId, qint64 itemId, double quantity);

    qint64 addInventoryItem(const NewInventoryItem& item);
    void addInventoryMove(const InventoryMove& move);
    // Pays off part of a purchase's supplier debt as an expense at paidAt (ISO-8601 text).
    static void payInventoryPurchase(SqlExecutor& executor, qint64 purchaseId, qint64 amount,
                                     const QString& paidAt);
    void payInventoryPurchase(qint64 purchaseId, qint64 amount);
    // Marks (or unmarks) an ordinary expense as a payment for materials.
    void classifyInventoryExpense(qint64 expenseId, bool materialPurchase);
    // Every purchase with title, unit and paid, newest first.
    Rows inventoryPurchases();

    // Active materials by title.
    Rows inventory();
    // The material's latest 100 moves, newest first.
    Rows inventoryMoves(qint64 itemId);
    // Every active material with the service's quantity of it (null when the service uses none).
    Rows serviceMaterials(qint64 serviceId);
};
