// Money received from customers, discount codes applied to appointments and club points.
#include "data/payments.h"

#include <QHash>
#include <algorithm>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/money_limit.h"
#include "core/rounding.h"
#include "data/app_database.h"
#include "data/inventory_accounting.h"
#include "data/return_campaign.h"
#include "data/shared_server.h"
#include "data/sql/sql_database.h"

using namespace Qt::StringLiterals;

namespace {

// The customer's points on db: salon income earns them, redemptions (negative rows) spend them.
qint64 pointBalance(SqlExecutor& db, qint64 customerId) {
    const qint64 spend = rowInt(loyaltySettingsOn(db), u"spend");
    if (spend < 1) {
        return 0;  // nothing earns points, so nothing needs reading
    }
    const qint64 paid =
        db.rawQueryValue(u"SELECT COALESCE(SUM(amount), 0) FROM salon_payments WHERE customer_id = ?"_s,
                         {customerId})
            .toLongLong();
    const qint64 used =
        db.rawQueryValue(
              u"SELECT COALESCE(SUM(points), 0) FROM loyalty_ledger WHERE customer_id = ? AND points < 0"_s,
              {customerId})
            .toLongLong();
    return pointBalanceOf(paid, used, spend);
}

void insertLedgerRow(SqlExecutor& db, qint64 customerId, qint64 points, const QString& note) {
    db.insert(u"loyalty_ledger"_s, Row::of({{u"customer_id"_s, customerId},
                                            {u"points"_s, points},
                                            {u"created_at"_s, isoLocalText(Clock::now())},
                                            {u"note"_s, note}}));
}

// Lowers the appointment's total by the code's discount on its unpaid remainder: the discount
// granted, or -1 when nothing was applied (one code per appointment).
qint64 applyAppointmentDiscountOn(SqlExecutor& txn, qint64 appointmentId, const QString& code) {
    const Rows rows = txn.rawQuery(
        u"SELECT customer_id, total_amount, discount_amount, discount_code FROM appointments WHERE id = ?"_s,
        {appointmentId});
    if (rows.isEmpty()) {
        return -1;
    }
    const Row& appointment = rows.first();
    if (!rowText(appointment, u"discount_code").isEmpty()) {
        return -1;  // one code per appointment
    }
    const qint64 total = rowInt(appointment, u"total_amount");
    const qint64 paid =
        txn.rawQueryValue(u"SELECT COALESCE(SUM(amount),0) FROM payments WHERE appointment_id = ?"_s,
                          {appointmentId})
            .toLongLong();
    const auto validated = ReturnCampaign::validatedDiscount(
        txn, DiscountRequest{.code = code,
                             .amount = total - paid,
                             .appointmentId = appointmentId,
                             .customerId = rowInt(appointment, u"customer_id")});
    const qint64 discount = validated ? rowInt(*validated, u"discount_amount") : 0;
    if (discount <= 0) {
        return -1;
    }
    const QString normalized = code.trimmed().toUpper();
    txn.rawUpdate(
        u"UPDATE appointments SET total_amount = ?, discount_amount = ?, discount_code = ? WHERE id = ?"_s,
        {total - discount, rowInt(appointment, u"discount_amount") + discount, normalized, appointmentId});
    txn.rawUpdate(
        u"UPDATE return_campaign_dispatches SET used_appointment_id = ? "
        u"WHERE coupon_code = ? AND used_appointment_id IS NULL"_s,
        {appointmentId, normalized});
    return discount;
}

// Spends points on the appointment: the discount granted (points × value, at most the total and at
// most maxDiscount when given), or -1 when nothing was redeemed.
qint64 redeemLoyaltyOn(SqlExecutor& txn, qint64 customerId, qint64 appointmentId, qint64 points,
                       std::optional<qint64> maxDiscount) {
    const qint64 balance = pointBalance(txn, customerId);
    if (points <= 0 || points > balance) {
        return -1;
    }
    const qint64 pointValue = rowInt(loyaltySettingsOn(txn), u"value");
    checkLoyaltyPointValue(pointValue);
    const Rows rows = txn.rawQuery(u"SELECT total_amount, discount_amount FROM appointments WHERE id = ?"_s,
                                   {appointmentId});
    if (rows.isEmpty()) {
        return -1;
    }
    const qint64 total = rowInt(rows.first(), u"total_amount");
    const qint64 cap = maxDiscount ? std::min(total, *maxDiscount) : total;
    // Compared by division so that points × value cannot overflow.
    const qint64 discount = points > cap / pointValue ? cap : points * pointValue;
    if (discount <= 0) {
        return -1;  // nothing left to lower
    }
    const qint64 pointsUsed = unitsToCover(discount, pointValue);
    txn.rawUpdate(u"UPDATE appointments SET total_amount = ?, discount_amount = ? WHERE id = ?"_s,
                  {total - discount, rowInt(rows.first(), u"discount_amount") + discount, appointmentId});
    insertLedgerRow(txn, customerId, -pointsUsed,
                    u"مصرف امتیاز برای تخفیف نوبت #"_s + QString::number(appointmentId));
    return discount;
}

// The shared account settles an appointment's bill with a command of its own ("invoice.settle").
void refuseSharedSettlement(AppMode mode) {
    if (mode == AppMode::SharedAccount) {
        throw AppError::state(u"تسویه صورتحساب در حساب مشترک هنوز در این نسخه فراهم نیست."_s);
    }
}

QString debtPaymentNote(const QString& sourceType) {
    return u"تسویه بدهی "_s + (sourceType == u"package" ? u"پکیج"_s : u"خدمت"_s);
}

Json optionalId(const std::optional<qint64>& id) {
    return id ? Json(*id) : Json();
}

// Refuses an amount above what the debt item still owes on db now, as the debt lists count it: the
// package at its catalogue price, the appointment at its total, each less the payments made towards it.
void checkWithinRemainder(SqlExecutor& db, const DebtPayment& payment) {
    const QVariant remaining =
        payment.sourceType == u"package"
            ? db.rawQueryValue(
                  u"SELECT pk.price - (SELECT COALESCE(SUM(p.amount), 0) FROM payments p "
                  u"WHERE p.source_type = 'package' AND p.source_id = cp.id) "
                  u"FROM customer_packages cp JOIN commercial_packages pk ON pk.id = cp.package_id "
                  u"WHERE cp.id = ?"_s,
                  {orNull(payment.sourceId)})
            : db.rawQueryValue(
                  u"SELECT a.total_amount - (SELECT COALESCE(SUM(p.amount), 0) FROM payments p "
                  u"WHERE p.source_type = 'service' AND p.appointment_id = a.id) "
                  u"FROM appointments a WHERE a.id = ?"_s,
                  {orNull(payment.appointmentId)});
    if (remaining.isNull() || payment.amount > remaining.toLongLong()) {
        throw AppError::state(u"مبلغ پرداخت از مانده بدهی بیشتر است؛ مانده را دوباره ببینید."_s);
    }
}

}  // namespace

qint64 pointBalanceOf(qint64 paid, qint64 used, qint64 spend) {
    if (spend < 1) {
        return 0;
    }
    return std::max<qint64>(paid / spend + used, 0);
}

qint64 insertPayment(SqlExecutor& db, const PaymentEntry& payment) {
    return db.insert(u"payments"_s, Row::of({{u"customer_id"_s, payment.customerId},
                                             {u"appointment_id"_s, orNull(payment.appointmentId)},
                                             {u"amount"_s, payment.amount},
                                             {u"method"_s, payment.method},
                                             {u"paid_at"_s, isoLocalText(Clock::now())},
                                             {u"note"_s, payment.note},
                                             {u"source_type"_s, payment.sourceType},
                                             {u"source_id"_s, orNull(payment.sourceId)}}));
}

qint64 PaymentLedger::addPayment(const PaymentEntry& payment) {
    return recordPayment(payment, {});
}

qint64 PaymentLedger::recordPayment(const PaymentEntry& payment,
                                    const std::function<void(SqlExecutor&)>& check) {
    checkMoneyAmount(payment.amount);
    if (mode() == AppMode::SharedAccount) {
        // paid_at is left out when the outbox compares a repeat with a kept command.
        const Json data = {{"customer_id", payment.customerId},
                           {"appointment_id", optionalId(payment.appointmentId)},
                           {"amount", payment.amount},
                           {"method", toStd(payment.method)},
                           {"paid_at", toStd(isoLocalText(Clock::now()))},
                           {"note", toStd(payment.note)},
                           {"source_type", toStd(payment.sourceType)},
                           {"source_id", optionalId(payment.sourceId)}};
        // The server's rows as the command is about to go: a command kept from before is settled
        // first, and its own repeat is not checked again (it may stand already).
        std::function<void()> checkOnServer;
        if (check) {
            checkOnServer = [this, &check] { check(*database()); };
        }
        return commandResultId(store().sharedServer().sendCommand(u"payment.add"_s, data, checkOnServer));
    }
    if (!check) {
        const auto db = database();
        return insertPayment(*db, payment);
    }
    return database()->transaction([&](SqlExecutor& txn) {
        check(txn);
        return insertPayment(txn, payment);
    });
}

void PaymentLedger::payDebtItem(const DebtPayment& payment) {
    checkMoneyAmount(payment.amount);
    if (payment.amount < 1) {
        throw AppError::state(u"مبلغ پرداخت باید بیشتر از صفر باشد."_s);
    }
    const PaymentEntry entry{.amount = payment.amount,
                             .customerId = payment.customerId,
                             .method = payment.method,
                             .sourceType = payment.sourceType,
                             .sourceId = payment.sourceId,
                             .appointmentId = payment.appointmentId,
                             .note = debtPaymentNote(payment.sourceType)};
    // In the shared account the server keeps the debt and the payment is its command.
    recordPayment(entry, [&payment](SqlExecutor& db) { checkWithinRemainder(db, payment); });
}

Row PaymentLedger::appointmentBalance(qint64 appointmentId) {
    const Rows rows = database()->rawQuery(
        u"SELECT a.total_amount AS total, "
        u"(SELECT COALESCE(SUM(p.amount), 0) FROM payments p WHERE p.appointment_id = a.id) AS paid "
        u"FROM appointments a WHERE a.id = ?"_s,
        {appointmentId});
    const qint64 total = rows.isEmpty() ? 0 : rowInt(rows.first(), u"total");
    const qint64 paid = rows.isEmpty() ? 0 : rowInt(rows.first(), u"paid");
    return Row::of({{u"total"_s, total}, {u"paid"_s, paid}, {u"debt"_s, total - paid}});
}

std::optional<Row> PaymentLedger::validateDiscount(const DiscountRequest& request) {
    const auto db = database();
    return ReturnCampaign::validatedDiscount(*db, request);
}

qint64 PaymentLedger::applyAppointmentDiscount(qint64 appointmentId, const QString& code) {
    return database()->transaction(
        [&](SqlExecutor& txn) { return applyAppointmentDiscountOn(txn, appointmentId, code); });
}

qint64 PaymentLedger::redeemLoyaltyForAppointment(qint64 customerId, qint64 appointmentId, qint64 points) {
    // The balance check and both writes share one transaction, so the same points cannot be spent
    // twice and a discount never stands without its ledger row.
    return database()->transaction([&](SqlExecutor& txn) {
        return redeemLoyaltyOn(txn, customerId, appointmentId, points, std::nullopt);
    });
}

SettlementOutcome PaymentLedger::settleAppointment(const AppointmentSettlement& settlement) {
    const qint64 payable = settlement.payable();
    checkMoneyAmount(settlement.debt);
    if (payable < 0 || settlement.codeDiscount < 0 || settlement.pointsDiscount < 0) {
        throw AppError::argument(u"مبلغ صورتحساب معتبر نیست."_s);
    }
    refuseSharedSettlement(mode());
    const qint64 id = settlement.appointmentId;
    return database()->transaction([&](SqlExecutor& txn) {
        // The bill was made from this balance; a payment or discount recorded since then makes it untrue.
        const qint64 debt =
            txn.rawQueryValue(
                   u"SELECT a.total_amount - (SELECT COALESCE(SUM(p.amount), 0) FROM payments p "
                   u"WHERE p.appointment_id = a.id) FROM appointments a WHERE a.id = ?"_s,
                   {id})
                .toLongLong();
        if (debt != settlement.debt) {
            throw AppError::state(billChangedSentence());
        }
        if (settlement.codeDiscount > 0 &&
            applyAppointmentDiscountOn(txn, id, settlement.code) != settlement.codeDiscount) {
            throw AppError::state(
                u"کد قابل استفاده نیست یا قبلاً اعمال شده است؛ صورتحساب را دوباره باز کنید."_s);
        }
        if (settlement.pointsDiscount > 0) {
            const qint64 pointValue = rowInt(loyaltySettingsOn(txn), u"value");
            checkLoyaltyPointValue(pointValue);
            const qint64 points = unitsToCover(settlement.pointsDiscount, pointValue);
            // Capped at the discount shown: the points' last part never lowers the bill below it.
            if (redeemLoyaltyOn(txn, settlement.customerId, id, points, settlement.pointsDiscount) !=
                settlement.pointsDiscount) {
                throw AppError::state(
                    u"امتیاز باشگاه مشتری برای این تخفیف دیگر کافی نیست؛ صورتحساب را دوباره باز کنید."_s);
            }
        }
        if (payable > 0) {
            insertPayment(txn, PaymentEntry{.amount = payable,
                                            .customerId = settlement.customerId,
                                            .method = settlement.method,
                                            .sourceType = PaymentSource::service,
                                            .sourceId = id,
                                            .appointmentId = id,
                                            .note = settlement.note});
        }
        // A completion that fails keeps the money recorded: the desk sees why and completes later.
        SettlementOutcome outcome{.paid = payable};
        txn.execute(u"SAVEPOINT completion"_s);
        try {
            InventoryAccounting::completeAppointment(txn, id);
        } catch (const std::exception& error) {
            outcome.completionFailure = errorText(error);
            txn.execute(u"ROLLBACK TO completion"_s);
        }
        txn.execute(u"RELEASE completion"_s);
        return outcome;
    });
}

QString PaymentLedger::billChangedSentence() {
    return u"مانده این نوبت در این فاصله تغییر کرده است؛ صورتحساب را دوباره باز کنید."_s;
}

void PaymentLedger::addLoyaltyPoints(qint64 customerId, qint64 points, const QString& note) {
    checkBound(kLoyaltyPoints, points);
    const auto db = database();
    insertLedgerRow(*db, customerId, points, note);
}

qint64 PaymentLedger::loyaltyPoints(qint64 customerId) {
    const auto db = database();
    return pointBalance(*db, customerId);
}

QList<LoyaltyMember> PaymentLedger::loyaltyMembers() {
    // The local file's list index holds the customers in order with their phones; left to itself
    // the planner walks the name index and looks every customer up in the table, several times slower.
    const QString customers =
        mode() == AppMode::Local ? u"customers c INDEXED BY idx_customers_list"_s : u"customers c"_s;
    return database()->transaction([&](SqlExecutor& txn) {
        const qint64 spend = rowInt(loyaltySettingsOn(txn), u"spend");
        // The points spent are read first into a table of their own: few customers have spent any,
        // and joined in SQL they were grouped into a temporary index looked up once per customer.
        QHash<qint64, qint64> used;
        txn.rawQueryCursor(
            u"SELECT customer_id, SUM(points) FROM loyalty_ledger WHERE points < 0 GROUP BY customer_id"_s,
            {}, [&used](const RowCursor& row) { used.insert(row.integer(0), row.integer(1)); });
        QList<LoyaltyMember> members;
        txn.rawQueryCursor(
            uR"sql(
SELECT c.id, c.name, c.phone, COALESCE(p.paid, 0) AS paid
FROM %1
LEFT JOIN %2 p ON p.customer_id = c.id
ORDER BY c.name, c.id)sql"_s.arg(customers, paidPerCustomerSql(mode())),
            {}, [&](const RowCursor& row) {
                const qint64 id = rowInt(row, u"id");
                members.append(
                    LoyaltyMember{.customerId = id,
                                  .name = rowText(row, u"name"),
                                  .phone = rowText(row, u"phone"),
                                  .points = pointBalanceOf(rowInt(row, u"paid"), used.value(id), spend)});
            });
        return members;
    });
}

QString paidPerCustomerSql(AppMode mode) {
    if (mode == AppMode::Local) {
        return u"customer_paid"_s;
    }
    // Grouped once over the payments: every payment less those of chair-rent staff's appointments
    // (as in salon_payments), the few rent staff leading to theirs, so no payment is checked alone.
    return uR"sql((SELECT c.customer_id, c.paid - COALESCE(r.paid, 0) AS paid
 FROM (SELECT customer_id, SUM(amount) AS paid FROM payments
       WHERE customer_id IS NOT NULL GROUP BY customer_id) c
 LEFT JOIN (SELECT p.customer_id, SUM(p.amount) AS paid
            FROM staff s CROSS JOIN appointments a ON a.staff_id = s.id
            CROSS JOIN payments p ON p.appointment_id = a.id
            WHERE s.work_type = 'rent' AND p.customer_id IS NOT NULL
            GROUP BY p.customer_id) r ON r.customer_id = c.customer_id))sql"_s;
}

Rows PaymentLedger::discountCodes() {
    return database()->rawQuery(
        uR"sql(
SELECT d.*, r.customer_id AS campaign_customer_id, c.name AS campaign_customer_name,
       r.status AS campaign_status, r.used_appointment_id AS used_appointment_id
FROM discount_codes d
LEFT JOIN return_campaign_dispatches r ON r.coupon_code = d.code
LEFT JOIN customers c ON c.id = r.customer_id
WHERE r.id IS NULL OR r.status = 'confirmed'
ORDER BY d.active DESC, d.id DESC)sql"_s);
}

qint64 PaymentLedger::addDiscountCode(const QString& code, const QString& type, double value,
                                      qint64 maxDiscount) {
    checkMoneyAmount(value);
    checkMoneyAmount(maxDiscount);
    const QString normalized = code.trimmed().toUpper();
    const auto db = database();
    // Checked first for a sentence the desk understands; the unique column still guards a race.
    if (!db->rawQuery(u"SELECT 1 FROM discount_codes WHERE code = ?"_s, {normalized}).isEmpty()) {
        throw AppError::state(u"کد تخفیف «"_s + normalized + u"» قبلاً ثبت شده است."_s);
    }
    return db->insert(u"discount_codes"_s, Row::of({{u"code"_s, normalized},
                                                    {u"type"_s, type},
                                                    {u"value"_s, value},
                                                    {u"max_discount"_s, maxDiscount},
                                                    {u"expires_at"_s, QVariant()},
                                                    {u"active"_s, 1}}));
}
