#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "core/row.h"
#include "data/store_part.h"

class SqlExecutor;

// The direction of a stock move (its type).
namespace InventoryMoveType {
inline const QString in = QStringLiteral("in");
inline const QString out = QStringLiteral("out");
}  // namespace InventoryMoveType

// Why stock moved (a move's reason).
namespace InventoryMoveReason {
inline const QString opening = QStringLiteral("opening");                   // stock at registration
inline const QString purchase = QStringLiteral("purchase");                 // bought in
inline const QString manual = QStringLiteral("manual");                     // taken out by hand
inline const QString service = QStringLiteral("service");                   // consumed by a done appointment
inline const QString serviceReversal = QStringLiteral("service_reversal");  // that consumption returned
inline const QString legacy = QStringLiteral("legacy");                     // from before moves had a reason
}  // namespace InventoryMoveReason

// The columns of a row of inventoryPurchases(): the inventory_purchases table's own, then title,
// unit and paid.
namespace InventoryPurchaseColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView itemId = u"item_id";
inline constexpr QStringView moveId = u"move_id";
inline constexpr QStringView quantity = u"quantity";
inline constexpr QStringView unitCost = u"unit_cost";
inline constexpr QStringView totalAmount = u"total_amount";
inline constexpr QStringView boughtAt = u"bought_at";
inline constexpr QStringView supplier = u"supplier";
inline constexpr QStringView note = u"note";
inline constexpr QStringView title = u"title";
inline constexpr QStringView unit = u"unit";
inline constexpr QStringView paid = u"paid";
}  // namespace InventoryPurchaseColumn

// The columns of a row of inventory(): the inventory_items table's own.
namespace InventoryItemColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView title = u"title";
inline constexpr QStringView unit = u"unit";
inline constexpr QStringView stock = u"stock";
inline constexpr QStringView minStock = u"min_stock";
inline constexpr QStringView buyPrice = u"buy_price";
inline constexpr QStringView active = u"active";
}  // namespace InventoryItemColumn

// The columns of a row of inventoryMoves(): the inventory_moves table's own.
namespace InventoryMoveColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView itemId = u"item_id";
inline constexpr QStringView type = u"type";
inline constexpr QStringView quantity = u"quantity";
inline constexpr QStringView unitCost = u"unit_cost";
inline constexpr QStringView movedAt = u"moved_at";
inline constexpr QStringView note = u"note";
inline constexpr QStringView appointmentId = u"appointment_id";
inline constexpr QStringView appointmentServiceId = u"appointment_service_id";
inline constexpr QStringView reason = u"reason";
inline constexpr QStringView reversesMoveId = u"reverses_move_id";
}  // namespace InventoryMoveColumn

// The columns of a row of serviceMaterials().
namespace ServiceMaterialColumn {
inline constexpr QStringView itemId = u"item_id";
inline constexpr QStringView title = u"title";
inline constexpr QStringView unit = u"unit";
inline constexpr QStringView stock = u"stock";
inline constexpr QStringView buyPrice = u"buy_price";
inline constexpr QStringView quantity = u"quantity";
}  // namespace ServiceMaterialColumn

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
