#pragma once

#include <QDateTime>
#include <QString>

#include "core/row.h"
#include "data/store_part.h"

// The cash figures of a period, as the report screen shows them.
struct FinancialSummary {
    // total; cash, card, bank, online, other; cash_count ... other_count; payment_count; expenses;
    // net_cash; customers (distinct customers of the period's done appointments).
    Row figures;
    // Staff members with done appointments in the period: id, name, work_type, monthly_rent,
    // fixed_salary, visits, revenue, commission; highest revenue first.
    Rows staff;
    // The period's money received, newest first: payment_id, customer_id, appointment_id, paid_at,
    // amount, method, customer_name, staff_id, staff_name, service_title.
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
