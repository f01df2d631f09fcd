#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include "core/row.h"
#include "data/store_part.h"

// The columns of the row of dashboard().
namespace DashboardColumn {
inline constexpr QStringView income = u"income";
inline constexpr QStringView expenses = u"expenses";
inline constexpr QStringView profit = u"profit";
inline constexpr QStringView appointments = u"appointments";
inline constexpr QStringView done = u"done";
inline constexpr QStringView cancelled = u"cancelled";
}  // namespace DashboardColumn

// The columns of FinancialSummary::figures (financialSummary()): the total, the sum and count per payment
// method, then the period's expenses, net cash and customers.
namespace FinancialFiguresColumn {
inline constexpr QStringView total = u"total";
inline constexpr QStringView cash = u"cash";
inline constexpr QStringView card = u"card";
inline constexpr QStringView bank = u"bank";
inline constexpr QStringView online = u"online";
inline constexpr QStringView other = u"other";
inline constexpr QStringView cashCount = u"cash_count";
inline constexpr QStringView cardCount = u"card_count";
inline constexpr QStringView bankCount = u"bank_count";
inline constexpr QStringView onlineCount = u"online_count";
inline constexpr QStringView otherCount = u"other_count";
inline constexpr QStringView paymentCount = u"payment_count";
inline constexpr QStringView expenses = u"expenses";
inline constexpr QStringView netCash = u"net_cash";
inline constexpr QStringView customers = u"customers";
}  // namespace FinancialFiguresColumn

// The columns of a row of FinancialSummary::staff, from financialSummary().
namespace FinancialStaffColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView name = u"name";
inline constexpr QStringView workType = u"work_type";
inline constexpr QStringView monthlyRent = u"monthly_rent";
inline constexpr QStringView fixedSalary = u"fixed_salary";
inline constexpr QStringView visits = u"visits";
inline constexpr QStringView revenue = u"revenue";
inline constexpr QStringView commission = u"commission";
}  // namespace FinancialStaffColumn

// The columns of a row of FinancialSummary::details, from financialSummary().
namespace FinancialPaymentColumn {
inline constexpr QStringView paymentId = u"payment_id";
inline constexpr QStringView customerId = u"customer_id";
inline constexpr QStringView appointmentId = u"appointment_id";
inline constexpr QStringView paidAt = u"paid_at";
inline constexpr QStringView amount = u"amount";
inline constexpr QStringView method = u"method";
inline constexpr QStringView customerName = u"customer_name";
inline constexpr QStringView staffId = u"staff_id";
inline constexpr QStringView staffName = u"staff_name";
inline constexpr QStringView serviceTitle = u"service_title";
}  // namespace FinancialPaymentColumn

// The columns of a row of FinancialSummary::expenseDetails (financialSummary()) and recentExpenses():
// the salon_expenses view's own, then material_purchase and purchase_id.
namespace ExpenseColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView categoryId = u"category_id";
inline constexpr QStringView title = u"title";
inline constexpr QStringView amount = u"amount";
inline constexpr QStringView expenseAt = u"expense_at";
inline constexpr QStringView note = u"note";
inline constexpr QStringView materialPurchase = u"material_purchase";
inline constexpr QStringView purchaseId = u"purchase_id";
}  // namespace ExpenseColumn

// The columns of a row of financialTrend().
namespace TrendColumn {
inline constexpr QStringView bucket = u"bucket";
inline constexpr QStringView income = u"income";
inline constexpr QStringView expense = u"expense";
}  // namespace TrendColumn

// The columns of a row of recentPayments(): the salon_payments view's own, then customer_name,
// staff_name and service_title.
namespace RecentPaymentColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView customerId = u"customer_id";
inline constexpr QStringView appointmentId = u"appointment_id";
inline constexpr QStringView amount = u"amount";
inline constexpr QStringView method = u"method";
inline constexpr QStringView paidAt = u"paid_at";
inline constexpr QStringView note = u"note";
inline constexpr QStringView sourceType = u"source_type";
inline constexpr QStringView sourceId = u"source_id";
inline constexpr QStringView customerName = u"customer_name";
inline constexpr QStringView staffName = u"staff_name";
inline constexpr QStringView serviceTitle = u"service_title";
}  // namespace RecentPaymentColumn

// The cash figures of a period, as the report screen shows them.
struct FinancialSummary {
    // Columns: see FinancialFiguresColumn; customers counts the distinct customers of the period's done
    // appointments.
    Row figures;
    // Staff members with done appointments in the period, highest revenue first (columns: see
    // FinancialStaffColumn).
    Rows staff;
    // The period's money received, newest first (columns: see FinancialPaymentColumn).
    Rows details;
    // The period's money paid out, newest first, with material_purchase and purchase_id.
    Rows expenseDetails;
    // Whether the listed rows add up to total and expenses.
    bool paymentsMatch = true;
    bool expensesMatch = true;
};

// Cash figures: money received and paid out in a period.
class CashFigures : public StorePart {
public:
    using StorePart::StorePart;

    // Cash basis through the money views; periods are [from, to).

    // income, expenses, profit, appointments, done, cancelled (cancelled and no-show).
    Row dashboard(const QDateTime& from, const QDateTime& to);
    FinancialSummary financialSummary(const QDateTime& from, const QDateTime& to);
    // The parts of financialSummary() read from the money view: the figures by payment method (total to
    // payment_count of FinancialFiguresColumn) and the payments listed, newest first.
    Row paymentMethodTotals(const QDateTime& from, const QDateTime& to);
    Rows paymentList(const QDateTime& from, const QDateTime& to);
    // bucket, income, expense per hour ("day"), month ("year") or date (any other period) that has
    // money in or out, in bucket order.
    Rows financialTrend(const QDateTime& from, const QDateTime& to, const QString& period);
    // The 10 latest money received, with customer_name, staff_name and service_title.
    Rows recentPayments();
    // The 10 latest money paid out, with material_purchase and purchase_id.
    Rows recentExpenses();
    // A plain expense dated now; returns its id.
    qint64 addExpense(const QString& title, qint64 amount, const QString& note);
};
