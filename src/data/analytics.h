#pragma once

#include <QDateTime>
#include <QString>

#include "core/row.h"
#include "data/store_part.h"

// Profit and performance: revenue counted when the appointment is done.
class ProfitAnalytics : public StorePart {
public:
    using StorePart::StorePart;

    // Revenue counted when the appointment is done; the staff member's current work type decides.

    // income, service_revenue, other_income, recognized_income, expenses, inventory_payments,
    // inventory_debt, inventory_value, commission, fixed_salary, materials, service_materials,
    // manual_materials, unpriced_materials, contractual_rent, real_profit. Contracts are charged up
    // to the start of tomorrow at most.
    Row realProfitReport(const QDateTime& from, const QDateTime& to);
    // Per service with done lines: id, title, category, visits, revenue (the line's share of the
    // appointment's total), commission, material_cost; most profitable first.
    Rows serviceProfitability(const QDateTime& from, const QDateTime& to);
    // Every staff member: id, name, work_type, commission_type, commission_value, monthly_rent,
    // fixed_salary, visits, revenue, commission, income, staff_cost; highest revenue first.
    Rows staffPerformance(const QDateTime& from, const QDateTime& to);
    // name (title at booking), count, revenue; best sellers first.
    Rows topServices(const QDateTime& from, const QDateTime& to, int limit = 8);
    // hour ("09"), count of done appointments; busiest first.
    Rows busyHours(const QDateTime& from, const QDateTime& to);
    // weekday ("0" Sunday to "6" Saturday), count of done appointments; busiest first.
    Rows busyWeekdays(const QDateTime& from, const QDateTime& to);
    // new and returning customers among those with a done appointment in the period.
    Row customerMix(const QDateTime& from, const QDateTime& to);
    // The average total of done appointments, 0 without any.
    double averageVisitValue(const QDateTime& from, const QDateTime& to);
};
