#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <functional>
#include <optional>

#include "core/row.h"
#include "data/settings.h"
#include "data/store_part.h"

class SqlExecutor;

// How a sum was paid (a payment's or a staff settlement's method).
namespace PaymentMethod {
inline const QString cash = QStringLiteral("cash");
inline const QString card = QStringLiteral("card");
inline const QString bank = QStringLiteral("bank");
inline const QString online = QStringLiteral("online");
inline const QString other = QStringLiteral("other");
}  // namespace PaymentMethod

// What money received is for (source_type of payments, salon_payments and open debt items).
namespace PaymentSource {
inline const QString service = QStringLiteral("service");       // source_id: the appointment
inline const QString package = QStringLiteral("package");       // source_id: the customer_packages row
inline const QString staffRent = QStringLiteral("staff_rent");  // source_id: the renter (salon_payments only)
}  // namespace PaymentSource

// How a discount code's value counts (its type).
namespace DiscountType {
inline const QString percent = QStringLiteral("percent");  // a percent of the amount
inline const QString fixed = QStringLiteral("fixed");      // an amount in toman
}  // namespace DiscountType

// The columns of the row of appointmentBalance() and CustomerStore::customerFinancialSummary().
namespace BalanceColumn {
inline constexpr QStringView total = u"total";
inline constexpr QStringView paid = u"paid";
inline constexpr QStringView debt = u"debt";
}  // namespace BalanceColumn

// The columns of the row of validateDiscount() and ReturnCampaign::validatedDiscount(): the
// discount_codes table's own, then discount_amount.
namespace ValidDiscountColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView code = u"code";
inline constexpr QStringView type = u"type";
inline constexpr QStringView value = u"value";
inline constexpr QStringView maxDiscount = u"max_discount";
inline constexpr QStringView expiresAt = u"expires_at";
inline constexpr QStringView active = u"active";
inline constexpr QStringView discountAmount = u"discount_amount";
}  // namespace ValidDiscountColumn

// The columns of a row of discountCodes(): the discount_codes table's own, then the campaign's.
namespace DiscountCodeColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView code = u"code";
inline constexpr QStringView type = u"type";
inline constexpr QStringView value = u"value";
inline constexpr QStringView maxDiscount = u"max_discount";
inline constexpr QStringView expiresAt = u"expires_at";
inline constexpr QStringView active = u"active";
inline constexpr QStringView campaignCustomerId = u"campaign_customer_id";
inline constexpr QStringView campaignCustomerName = u"campaign_customer_name";
inline constexpr QStringView campaignStatus = u"campaign_status";
inline constexpr QStringView usedAppointmentId = u"used_appointment_id";
}  // namespace DiscountCodeColumn

// A member of the customer club: every customer is one.
struct LoyaltyMember {
    qint64 customerId = 0;
    QString name;
    QString phone;
    qint64 points = 0;
};

// One sum received from a customer. A struct rather than positional arguments: the callers name
// the source type and source id in different orders, and both ids are plain integers.
struct PaymentEntry {
    qint64 amount = 0;
    qint64 customerId = 0;
    QString method = QStringLiteral("cash");
    // "service" (sourceId = the appointment) or "package" (sourceId = the customer_packages row).
    QString sourceType = QStringLiteral("service");
    std::optional<qint64> sourceId{};
    std::optional<qint64> appointmentId{};
    QString note{};
};

// A payment towards one open debt item, with the item's own source values.
struct DebtPayment {
    qint64 amount = 0;
    std::optional<qint64> appointmentId{};
    qint64 customerId = 0;
    QString method = QStringLiteral("cash");
    QString sourceType = QStringLiteral("service");
    std::optional<qint64> sourceId{};
};

// What a discount code is checked against: the code as typed, the amount it may lower (the
// appointment's unpaid remainder), and the appointment and customer a campaign coupon is tied to.
struct DiscountRequest {
    QString code{};
    qint64 amount = 0;
    std::optional<qint64> appointmentId{};
    std::optional<qint64> customerId{};
};

// What the payment dialogs settled on for one appointment: the open balance the bill was made
// from, the code (as typed) with its discount, the points discount, and how the rest is paid.
struct AppointmentSettlement {
    qint64 appointmentId = 0;
    qint64 customerId = 0;
    qint64 debt = 0;
    QString code{};
    qint64 codeDiscount = 0;
    qint64 pointsDiscount = 0;
    QString method = QStringLiteral("cash");
    QString note{};

    qint64 payable() const { return debt - codeDiscount - pointsDiscount; }
};

// What a settlement recorded: the amount paid, and why the appointment could not be completed.
struct SettlementOutcome {
    qint64 paid = 0;
    std::optional<QString> completionFailure{};
};

// The loyalty settings as SalonSettings::loyaltySettings reads them (columns: see
// LoyaltySettingsColumn), on any executor, an open transaction included.
Row loyaltySettingsOn(SqlExecutor& db);

// Club points from salon payments (paid toman, spend toman a point) and redemptions (used, the sum
// of the negative ledger rows); never negative, and 0 when spend is below 1.
qint64 pointBalanceOf(qint64 paid, qint64 used, qint64 spend);

// A subquery of what each customer paid the salon (columns customer_id, paid; salon_payments' rows
// summed): the kept totals of the local file, summed afresh elsewhere.
QString paidPerCustomerSql(AppMode mode);

// Writes the payment on db (an open transaction included), paid now; returns its id.
qint64 insertPayment(SqlExecutor& db, const PaymentEntry& payment);

// A bound value for an id that may be missing.
inline QVariant orNull(std::optional<qint64> id) {
    return id ? QVariant::fromValue(*id) : QVariant();
}

// Money received, discount codes and club points.
class PaymentLedger : public StorePart {
public:
    using StorePart::StorePart;

    // Records the payment, paid now; no check of its own. Returns the payment's id.
    qint64 addPayment(const PaymentEntry& payment);
    // Records a payment towards a debt item with the note naming its kind. The amount is checked
    // against what the item still owes at the moment of writing (a payment made meanwhile counts,
    // another device's too): in one transaction with the write, in the shared account on the
    // server's rows just before the command goes. Refuses (AppError::state) an amount below 1 or
    // above what is owed.
    void payDebtItem(const DebtPayment& payment);
    // Local mode: total, paid and debt of the appointment (columns: see BalanceColumn); all 0 when it
    // does not exist.
    Row appointmentBalance(qint64 appointmentId);
    // The discount_codes row with discount_amount (columns: see ValidDiscountColumn), or nothing when
    // the code cannot be used. Reads only.
    std::optional<Row> validateDiscount(const DiscountRequest& request);
    // Local mode, one transaction: the discount granted, or -1 when nothing was applied.
    qint64 applyAppointmentDiscount(qint64 appointmentId, const QString& code);
    // Local mode, one transaction with its checks: the discount granted, or -1 when nothing was
    // redeemed. A point value of 0 or less is refused (AppError::state).
    qint64 redeemLoyaltyForAppointment(qint64 customerId, qint64 appointmentId, qint64 points);
    // Local mode, one transaction: applies the code, redeems the points for their discount, records
    // the payable amount and completes the appointment. Refused (AppError::state, nothing written)
    // when the balance is no longer the bill's debt, the code or the points no longer give the
    // discount shown, or a point value is 0 or less. A completion that fails leaves the rest
    // recorded and is reported in the outcome.
    SettlementOutcome settleAppointment(const AppointmentSettlement& settlement);
    static QString billChangedSentence();
    // Local mode: one ledger row (negative points for a redemption).
    void addLoyaltyPoints(qint64 customerId, qint64 points, const QString& note);
    // The customer's club points, never negative.
    qint64 loyaltyPoints(qint64 customerId);
    // Every customer by name with their club points, read in one statement.
    QList<LoyaltyMember> loyaltyMembers();
    // Every code (columns: see DiscountCodeColumn); campaign coupons only once confirmed. Active first,
    // newest first.
    Rows discountCodes();
    // Stores the code trimmed and upper-cased, active, never expiring; returns its id. An existing
    // code is refused (AppError::state) with a sentence naming it.
    qint64 addDiscountCode(const QString& code, const QString& type, double value, qint64 maxDiscount);

private:
    // addPayment() after check (when given) passes on the rows as they are at the moment of writing.
    qint64 recordPayment(const PaymentEntry& payment, const std::function<void(SqlExecutor&)>& check);
};
