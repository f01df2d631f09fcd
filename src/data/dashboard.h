#pragma once

#include "core/row.h"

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
