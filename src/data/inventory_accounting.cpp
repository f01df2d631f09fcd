/*
 * Keeps the stock and buying price in inventory_items in step with a ledger of rows in
 * inventory_moves. Completing an appointment writes "out" moves; taking it out of done writes "in"
 * moves that name the old ones through reverses_move_id, so the ledger is added to rather than
 * edited. A purchase raises the stock and reprices it as a moving average. What is still owed to a
 * supplier is not stored: it is total_amount less the expenses linked through inventory_payments.
 * Methods that change several tables do so inside one transaction, and the static overloads take
 * an executor so they can join a transaction already open.
 */
#include "data/inventory_accounting.h"

#include <QHash>
#include <QStringList>
#include <cmath>
#include <limits>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/money_limit.h"
#include "core/rounding.h"
#include "data/app_database.h"
#include "data/booking_availability.h"
#include "data/sql/sql_database.h"

using namespace Qt::StringLiterals;

namespace {

// Rounding slack when a quantity is compared with the stock.
constexpr double kStockTolerance = 1e-9;

// A consumption move is live until a reversal names it.
const QString kLiveConsumption =
    u"appointment_id=? AND reason='service' AND NOT EXISTS "
    "(SELECT 1 FROM inventory_moves r WHERE r.reverses_move_id=inventory_moves.id)"_s;

}  // namespace

void InventoryAccounting::completeAppointment(qint64 appointmentId) {
    database()->transaction([&](SqlExecutor& txn) { completeAppointment(txn, appointmentId); });
}

void InventoryAccounting::completeAppointment(SqlExecutor& executor, qint64 appointmentId) {
    // The inner join means an appointment whose staff row is missing is reported as not found too.
    // work_type comes along because it decides below whether materials are taken.
    const Rows found = executor.rawQuery(
        u"SELECT a.status, s.work_type FROM appointments a JOIN staff s ON s.id=a.staff_id WHERE a.id=?"_s,
        {appointmentId});
    if (found.isEmpty()) {
        throw AppError::state(u"نوبت پیدا نشد."_s);
    }
    // Completing a second time ends here, before stock is read or moves are written.
    if (rowText(found.first(), u"status") == u"done"_s) {
        return;
    }
    // The status alone does not show whether materials were taken. If live service moves exist for
    // an appointment that is not done, only its status changes below. Once those moves have been
    // reversed they no longer count, and completing it again consumes afresh.
    const bool consumed =
        !executor
             .rawQuery(u"SELECT 1 FROM inventory_moves WHERE "_s + kLiveConsumption + u" LIMIT 1"_s,
                       {appointmentId})
             .isEmpty();
    // Chair-rent staff use their own materials.
    if (rowText(found.first(), u"work_type") != u"rent"_s && !consumed) {
        // Gives one row per service line and material, so an item used by two services appears
        // twice. The stock in each row is the figure before any deduction, and services without
        // materials give no rows.
        const Rows lines = executor.rawQuery(
            u"SELECT l.id AS line_id, m.item_id, m.quantity, i.stock, i.buy_price, i.title "
            "FROM appointment_services l JOIN service_materials m ON m.service_id=l.service_id "
            "JOIN inventory_items i ON i.id=m.item_id WHERE l.appointment_id=? ORDER BY l.id, m.item_id"_s,
            {appointmentId});
        // NaN as the fallback makes a quantity that cannot be read fail the isfinite test below,
        // where a fallback of 0 would let it through as "uses nothing".
        const auto quantityOf = [](const Row& line) {
            return rowReal(line, u"quantity", std::numeric_limits<double>::quiet_NaN());
        };
        // Needs are summed per item before they are compared with the stock. With 5 in stock, two
        // services using 3 and 4 would each fit alone, but their total of 7 does not.
        QHash<qint64, double> totals;
        for (const Row& line : lines) {
            const double quantity = quantityOf(line);
            if (!std::isfinite(quantity) || quantity < 0) {
                throw AppError::state(u"مقدار مصرف "_s + rowText(line, u"title") + u" معتبر نیست."_s);
            }
            totals[rowInt(line, u"item_id")] += quantity;
        }
        // This loop finishes before the first update, so a shortage in a later line is found while
        // nothing has been written. The tolerance lets 0.1 + 0.2, which is slightly more than 0.3
        // in a double, be taken from a stock of 0.3.
        for (const Row& line : lines) {
            if (totals.value(rowInt(line, u"item_id")) > rowReal(line, u"stock") + kStockTolerance) {
                throw AppError::state(u"موجودی "_s + rowText(line, u"title") +
                                      u" برای مجموع خدمات این نوبت کافی نیست."_s);
            }
        }
        const QString now = isoLocalText(Clock::now());
        const QString note = u"مصرف خودکار برای نوبت #"_s + QString::number(appointmentId);
        for (const Row& line : lines) {
            const double quantity = quantityOf(line);
            // A zero use leaves no move, so an appointment with only such lines has nothing to
            // reverse later.
            if (quantity == 0) {
                continue;
            }
            // The subtraction is done in SQL on the current value, because line's stock is out of
            // date once an earlier line has used the same item. MAX absorbs the tolerance: 0.3
            // less 0.1 less 0.2 comes out just below zero and is stored as 0.
            executor.rawUpdate(u"UPDATE inventory_items SET stock=MAX(0,stock-?) WHERE id=?"_s,
                               {quantity, line.value(u"item_id")});
            // unit_cost records the buying price at the time of use. A reversal needs it, since
            // later purchases may change the item's price.
            executor.insert(u"inventory_moves"_s, Row::of({
                                                      {u"item_id"_s, line.value(u"item_id")},
                                                      {u"type"_s, u"out"_s},
                                                      {u"quantity"_s, quantity},
                                                      {u"unit_cost"_s, line.value(u"buy_price")},
                                                      {u"moved_at"_s, now},
                                                      {u"note"_s, note},
                                                      {u"reason"_s, u"service"_s},
                                                      {u"appointment_id"_s, appointmentId},
                                                      {u"appointment_service_id"_s, line.value(u"line_id")},
                                                  }));
        }
    }
    // Also reached when no material was taken: for chair-rent staff, for services without
    // materials and for appointments with live moves.
    executor.rawUpdate(u"UPDATE appointments SET status='done' WHERE id=?"_s, {appointmentId});
}

void InventoryAccounting::setAppointmentStatus(qint64 appointmentId, const QString& status) {
    static const QStringList statuses{u"done"_s, u"reserved"_s, u"cancelled"_s, u"no_show"_s};
    if (!statuses.contains(status)) {
        throw AppError::argument(u"وضعیت نامعتبر است."_s);
    }
    // The other overload opens its own transaction, so this branch returns before the one below is
    // started.
    if (status == u"done"_s) {
        completeAppointment(appointmentId);
        return;
    }
    database()->transaction([&](SqlExecutor& txn) {
        const Rows found = txn.rawQuery(u"SELECT * FROM appointments WHERE id=?"_s, {appointmentId});
        if (found.isEmpty()) {
            throw AppError::state(u"نوبت پیدا نشد."_s);
        }
        const Row& appointment = found.first();
        // Only a return to reserved goes through the booking check, as cancelled and no_show claim
        // no time slot. The appointment passes its own id as excludeId because its own row already
        // covers the period being checked.
        if (status == u"reserved"_s) {
            BookingAvailability::checkBooking(txn, rowInt(appointment, u"staff_id"),
                                              parseIsoDateTime(rowText(appointment, u"start_at")),
                                              parseIsoDateTime(rowText(appointment, u"end_at")),
                                              {.customerId = rowInt(appointment, u"customer_id"),
                                               .excludeId = appointmentId,
                                               .workingHours = false});
        }
        const QString now = isoLocalText(Clock::now());
        const QString note = u"برگشت مصرف به علت اصلاح وضعیت نوبت #"_s + QString::number(appointmentId);
        // The old status is not consulted. An appointment that consumed nothing, or whose moves
        // are already reversed, gives no rows here and only its status changes.
        const Rows moves =
            txn.rawQuery(u"SELECT * FROM inventory_moves WHERE "_s + kLiveConsumption + u" ORDER BY id"_s,
                         {appointmentId});
        for (const Row& move : moves) {
            // Read again for each move: when two moves concern the same item, the second has to
            // start from the stock and price the first one just wrote.
            const Rows items = txn.rawQuery(u"SELECT stock, buy_price FROM inventory_items WHERE id=?"_s,
                                            {move.value(u"item_id")});
            const Row item = items.isEmpty() ? Row() : items.first();
            const double quantity = rowReal(move, u"quantity");
            const double unitCost = rowReal(move, u"unit_cost");
            const double stock = rowReal(item, u"stock");
            // Example: 6 in stock at 10 and 4 returned at a unit cost of 15 give 10 in stock at
            // (60 + 60) / 10 = 12. A result of zero keeps the old price, which avoids dividing by
            // zero.
            const double stockAfter = stock + quantity;
            checkBound(kMaterialQuantity, stockAfter);
            // The returned units come back at the cost they left with.
            const QVariant price =
                stockAfter > 0
                    ? QVariant((stock * rowReal(item, u"buy_price") + quantity * unitCost) / stockAfter)
                    : item.value(u"buy_price");
            txn.rawUpdate(u"UPDATE inventory_items SET stock=?, buy_price=? WHERE id=?"_s,
                          {stockAfter, price, move.value(u"item_id")});
            // reverses_move_id is what ends the life of the original move, so a further status
            // change finds nothing to return. The reason differs from "service", which keeps this
            // row itself from being taken for a consumption.
            txn.insert(u"inventory_moves"_s,
                       Row::of({
                           {u"item_id"_s, move.value(u"item_id")},
                           {u"type"_s, u"in"_s},
                           {u"quantity"_s, move.value(u"quantity")},
                           {u"unit_cost"_s, move.value(u"unit_cost")},
                           {u"moved_at"_s, now},
                           {u"note"_s, note},
                           {u"reason"_s, u"service_reversal"_s},
                           {u"appointment_id"_s, move.value(u"appointment_id")},
                           {u"appointment_service_id"_s, move.value(u"appointment_service_id")},
                           {u"reverses_move_id"_s, move.value(u"id")},
                       }));
        }
        txn.rawUpdate(u"UPDATE appointments SET status=? WHERE id=?"_s, {status, appointmentId});
    });
}

void InventoryAccounting::setServiceMaterial(qint64 serviceId, qint64 itemId, double quantity) {
    // NaN is not less than zero, so the sign test alone would let it pass.
    if (!std::isfinite(quantity) || quantity < 0) {
        throw AppError::argument(u"مصرف باید عددی غیرمنفی باشد."_s);
    }
    checkBound(kMaterialQuantity, quantity);
    const auto db = database();
    // Changing or removing a material affects later completions only. Reversals work from the
    // quantities stored in the moves, not from this table.
    if (quantity == 0) {
        db->rawDelete(u"DELETE FROM service_materials WHERE service_id=? AND item_id=?"_s,
                      {serviceId, itemId});
        return;
    }
    db->insert(u"service_materials"_s,
               Row::of({{u"service_id"_s, serviceId}, {u"item_id"_s, itemId}, {u"quantity"_s, quantity}}),
               ConflictAlgorithm::Replace);
}

qint64 InventoryAccounting::addInventoryItem(const NewInventoryItem& item) {
    const QString title = item.title.trimmed();
    // Zero is allowed for stock, minimum and price; negative numbers, NaN and infinities are not.
    const auto valid = [](double value) { return std::isfinite(value) && value >= 0; };
    if (title.isEmpty() || !valid(item.stock) || !valid(item.minStock) || !valid(item.buyPrice)) {
        throw AppError::argument(u"نام، موجودی یا قیمت ماده معتبر نیست."_s);
    }
    checkMoneyAmount(item.buyPrice);
    checkBound(kMaterialQuantity, item.stock);
    checkBound(kMaterialQuantity, item.minStock);
    const QString unit = item.unit.trimmed();
    return database()->transaction([&](SqlExecutor& txn) {
        const qint64 id = txn.insert(u"inventory_items"_s, Row::of({
                                                               {u"title"_s, title},
                                                               {u"unit"_s, unit.isEmpty() ? u"عدد"_s : unit},
                                                               {u"stock"_s, item.stock},
                                                               {u"min_stock"_s, item.minStock},
                                                               {u"buy_price"_s, item.buyPrice},
                                                               {u"active"_s, 1},
                                                           }));
        // Writing the item and its opening move in one transaction makes the ledger start from the
        // same quantity as the stock column. An item registered with none gets no move, as there
        // is nothing to record.
        if (item.stock > 0) {
            // Stock the salon already had: no purchase, no expense.
            txn.insert(u"inventory_moves"_s, Row::of({
                                                 {u"item_id"_s, id},
                                                 {u"type"_s, u"in"_s},
                                                 {u"quantity"_s, item.stock},
                                                 {u"unit_cost"_s, item.buyPrice},
                                                 {u"moved_at"_s, isoLocalText(Clock::now())},
                                                 {u"note"_s, u"موجودی ابتدای ثبت؛ بدون پرداخت جدید"_s},
                                                 {u"reason"_s, u"opening"_s},
                                             }));
        }
        return id;
    });
}

void InventoryAccounting::addInventoryMove(const InventoryMove& move) {
    const bool in = move.type == u"in"_s;
    // The quantity must be above zero, unlike in setServiceMaterial: it is the divisor of
    // unit_cost below, and the type already gives the direction.
    if ((!in && move.type != u"out"_s) || !std::isfinite(move.quantity) || move.quantity <= 0 ||
        move.unitPrice < 0) {
        throw AppError::argument(u"نوع گردش، مقدار یا قیمت معتبر نیست."_s);
    }
    checkBound(kMaterialQuantity, move.quantity);
    checkMoneyAmount(move.unitPrice);
    // The rounded product is checked as a double before it becomes an integer, so an oversized one
    // meets the limit before the conversion. Example: 2.5 units at 1001 make 2502.5, stored as
    // 2503.
    const double product = move.quantity * double(move.unitPrice);
    checkMoneyAmount(std::round(product));  // the purchase's total, as it is stored
    const qint64 total = roundHalfAwayFromZero(product);
    // A missing paidNow means paid in full, while an explicit 0 means bought entirely on credit.
    // For an "out" move this value is neither checked nor used.
    const qint64 paid = move.paidNow.value_or(total);
    if (in && (paid < 0 || paid > total)) {
        throw AppError::argument(u"پرداخت باید بین صفر و مبلغ کل خرید باشد."_s);
    }
    database()->transaction([&](SqlExecutor& txn) {
        const Rows items =
            txn.rawQuery(u"SELECT title, stock, buy_price FROM inventory_items WHERE id=?"_s, {move.itemId});
        if (items.isEmpty()) {
            throw AppError::state(u"ماده پیدا نشد."_s);
        }
        const Row& item = items.first();
        const double stock = rowReal(item, u"stock");
        if (!in && move.quantity > stock + kStockTolerance) {
            throw AppError::state(u"موجودی "_s + rowText(item, u"title") + u" کافی نیست."_s);
        }
        // The check above lets a withdrawal exceed the stock by the tolerance, so the result is
        // held at zero rather than stored as a tiny negative.
        const double stockAfter = in ? stock + move.quantity : std::max(0.0, stock - move.quantity);
        checkBound(kMaterialQuantity, stockAfter);
        // Moving average: the stock's value plus what was paid, over the new stock.
        const QVariant price =
            in ? QVariant((stock * rowReal(item, u"buy_price") + double(total)) / stockAfter)
               : item.value(u"buy_price");
        // Example: 10 in stock at 100 and 5 bought for 650 give 15 at (1000 + 650) / 15 = 110.
        // Taking stock out writes the old price back unchanged, since what remains is worth the
        // same per unit.
        txn.rawUpdate(u"UPDATE inventory_items SET stock=?, buy_price=? WHERE id=?"_s,
                      {stockAfter, price, move.itemId});
        const QString now = isoLocalText(Clock::now());
        // For a purchase, unit_cost is derived from the rounded total, so quantity times cost
        // matches the amount owed: 2503 / 2.5 = 1001.2. The purchase row below keeps the entered
        // price of 1001.
        const qint64 moveId = txn.insert(
            u"inventory_moves"_s,
            Row::of({
                {u"item_id"_s, move.itemId},
                {u"type"_s, move.type},
                {u"quantity"_s, move.quantity},
                {u"unit_cost"_s, in ? QVariant(double(total) / move.quantity) : item.value(u"buy_price")},
                {u"moved_at"_s, now},
                {u"note"_s, move.note},
                {u"reason"_s, in ? u"purchase"_s : u"manual"_s},
            }));
        // Stock taken out by hand ends with its move; it creates no purchase and no expense.
        if (!in) {
            return;
        }
        // Inserted before any payment, because the payment looks up this row for its total and
        // needs its id. move_id ties the purchase to the stock it brought in.
        const qint64 purchaseId =
            txn.insert(u"inventory_purchases"_s, Row::of({
                                                     {u"item_id"_s, move.itemId},
                                                     {u"move_id"_s, moveId},
                                                     {u"quantity"_s, move.quantity},
                                                     {u"unit_cost"_s, move.unitPrice},
                                                     {u"total_amount"_s, total},
                                                     {u"bought_at"_s, now},
                                                     {u"supplier"_s, move.supplier.trimmed()},
                                                     {u"note"_s, move.note},
                                                 }));
        // The executor overload keeps the first payment in the same transaction, and passing now
        // gives purchase and expense the same time. With nothing paid, the whole total stays owed.
        if (paid > 0) {
            payInventoryPurchase(txn, purchaseId, paid, now);
        }
    });
}

void InventoryAccounting::payInventoryPurchase(SqlExecutor& executor, qint64 purchaseId, qint64 amount,
                                               const QString& paidAt) {
    checkMoneyAmount(amount);
    const Rows found = executor.rawQuery(
        u"SELECT p.total_amount, p.supplier, p.note, i.title FROM inventory_purchases p "
        "JOIN inventory_items i ON i.id=p.item_id WHERE p.id=?"_s,
        {purchaseId});
    if (found.isEmpty()) {
        throw AppError::state(u"خرید پیدا نشد."_s);
    }
    const Row& purchase = found.first();
    // The amount already paid is summed from the expenses themselves, so a change to a linked
    // expense's amount also changes what is owed. COALESCE turns the null sum of an unpaid
    // purchase into 0.
    const qint64 paid = executor
                            .rawQueryValue(
                                u"SELECT COALESCE(SUM(e.amount), 0) FROM inventory_payments ip "
                                "JOIN expenses e ON e.id=ip.expense_id WHERE ip.purchase_id=?"_s,
                                {purchaseId})
                            .toLongLong();
    // Of a total of 2503 with 1000 paid, 1503 is still accepted and 1504 is refused. A settled
    // purchase has 0 left and so takes no further payment.
    if (amount <= 0 || amount > rowInt(purchase, u"total_amount") - paid) {
        throw AppError::state(u"مبلغ پرداخت از مانده خرید بیشتر است یا معتبر نیست."_s);
    }
    // arg with several strings fills all the places in one pass, so a "%3" typed into the
    // supplier's name stays as text.
    const QString note = u"خرید #%1 • %2 • %3"_s.arg(
        QString::number(purchaseId), rowText(purchase, u"supplier"), rowText(purchase, u"note"));
    // The expense goes in first because the link row needs its id. Together they make the payment
    // count in the sum above.
    const qint64 expenseId =
        executor.insert(u"expenses"_s, Row::of({
                                           {u"title"_s, u"خرید مواد: "_s + rowText(purchase, u"title")},
                                           {u"amount"_s, amount},
                                           {u"expense_at"_s, paidAt},
                                           {u"note"_s, note},
                                       }));
    executor.insert(u"inventory_payments"_s,
                    Row::of({{u"expense_id"_s, expenseId}, {u"purchase_id"_s, purchaseId}}));
}

void InventoryAccounting::payInventoryPurchase(qint64 purchaseId, qint64 amount) {
    database()->transaction(
        [&](SqlExecutor& txn) { payInventoryPurchase(txn, purchaseId, amount, isoLocalText(Clock::now())); });
}

void InventoryAccounting::classifyInventoryExpense(qint64 expenseId, bool materialPurchase) {
    database()->transaction([&](SqlExecutor& txn) {
        if (txn.rawQuery(u"SELECT 1 FROM expenses WHERE id=?"_s, {expenseId}).isEmpty()) {
            throw AppError::state(u"هزینه پیدا نشد."_s);
        }
        // Refused in both directions. Deleting the link of such a payment would leave the expense
        // in place but make its purchase look unpaid by that amount.
        if (!txn.rawQuery(
                    u"SELECT 1 FROM inventory_payments WHERE expense_id=? AND purchase_id IS NOT NULL"_s,
                    {expenseId})
                 .isEmpty()) {
            throw AppError::state(u"این پرداخت به خرید انبار متصل است و قابل تغییر به هزینه عمومی نیست."_s);
        }
        // Asked for what it already is (another device changed it since the screen read it): said so,
        // rather than taken for the opposite.
        const bool marked =
            !txn.rawQuery(u"SELECT 1 FROM inventory_payments WHERE expense_id=?"_s, {expenseId}).isEmpty();
        if (marked == materialPurchase) {
            throw AppError::state(materialPurchase ? u"این هزینه در حال حاضر پرداخت خرید مواد است."_s
                                                   : u"این هزینه در حال حاضر هزینه عمومی است."_s);
        }
        if (materialPurchase) {
            // A row that names no purchase marks the expense as a payment for materials without
            // settling any supplier debt. Removing the mark deletes only this row; the expense
            // stays.
            txn.rawInsert(u"INSERT OR IGNORE INTO inventory_payments(expense_id) VALUES (?)"_s, {expenseId});
        } else {
            txn.rawDelete(u"DELETE FROM inventory_payments WHERE expense_id=?"_s, {expenseId});
        }
    });
}

// Payments are added up per purchase before the join, so a purchase paid in three parts is still
// one row. Purchases of inactive items are included, and paid is 0 when there are none.
Rows InventoryAccounting::inventoryPurchases() {
    return database()->rawQuery(
        u"SELECT p.*, i.title, i.unit, COALESCE(paid.amount, 0) AS paid FROM inventory_purchases p "
        "JOIN inventory_items i ON i.id=p.item_id "
        "LEFT JOIN (SELECT ip.purchase_id, SUM(e.amount) AS amount FROM inventory_payments ip "
        "JOIN expenses e ON e.id=ip.expense_id WHERE ip.purchase_id IS NOT NULL GROUP BY ip.purchase_id) "
        "paid "
        "ON paid.purchase_id=p.id ORDER BY p.bought_at DESC, p.id DESC"_s);
}

Rows InventoryAccounting::inventory() {
    return database()->rawQuery(u"SELECT * FROM inventory_items WHERE active=1 ORDER BY title, id"_s);
}

// All moves of one completion share the same moved_at, so the id decides their order.
Rows InventoryAccounting::inventoryMoves(qint64 itemId) {
    return database()->rawQuery(
        u"SELECT * FROM inventory_moves WHERE item_id=? ORDER BY moved_at DESC, id DESC LIMIT 100"_s,
        {itemId});
}

// The service is matched in the join condition, not in WHERE; there it would drop the materials
// the service does not use.
Rows InventoryAccounting::serviceMaterials(qint64 serviceId) {
    return database()->rawQuery(
        u"SELECT i.id AS item_id, i.title, i.unit, i.stock, i.buy_price, m.quantity FROM inventory_items i "
        "LEFT JOIN service_materials m ON m.item_id=i.id AND m.service_id=? WHERE i.active=1 "
        "ORDER BY i.title, i.id"_s,
        {serviceId});
}
