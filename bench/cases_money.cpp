// The money's reads: the accounting page, the reports of a day, month or year, the profit pages and
// the material purchases.
#include <algorithm>

#include "data/analytics.h"
#include "data/dashboard.h"
#include "data/inventory_accounting.h"
#include "store_case.h"

namespace {

// The money of a period on a local file (CashFigures' kept money): the whole hours from
// money_by_hour, the two edge hours from the views; rows (hour, income, expense, entries).
struct KeptMoney {
    QByteArray sql;
    std::vector<PlainSqlite::Value> values;
};

KeptMoney keptMoney(const Period& period) {
    const QByteArray from = storedText(period.from);
    const QByteArray to = storedText(period.to);
    const QByteArray fromHour = from.left(13);
    const QByteArray toHour = to.left(13);
    QByteArray nextHour = fromHour;
    ++nextHour.back();
    const QByteArray firstEnd = std::min(to, nextHour);
    const QByteArray lastStart = std::max(toHour, nextHour);
    const QByteArray edge =
        "SELECT substr(paid_at, 1, 13), amount, 0, 1 FROM salon_payments WHERE paid_at>=? AND paid_at<? "
        "UNION ALL SELECT substr(expense_at, 1, 13), 0, amount, 1 FROM salon_expenses "
        "WHERE expense_at>=? AND expense_at<?";
    return {"SELECT hour, income, expense, entries FROM money_by_hour WHERE hour>? AND hour<? UNION ALL " +
                edge + " UNION ALL " + edge,
            {fromHour, toHour, from, firstEnd, from, firstEnd, lastStart, to, lastStart, to}};
}

// The trend's statement on a local file (CashFigures::financialTrend): bars by the hour of a day, the
// day of a month or the month of a year.
qint64 trendFloor(PlainSqlite& plain, const Period& period, const QString& bars) {
    const KeptMoney money = keptMoney(period);
    const QByteArray bucket = bars == "year"    ? "substr(hour, 1, 7)"
                              : bars == "month" ? "substr(hour, 1, 10)"
                                                : "substr(hour, 12, 2)";
    const QByteArray sql = "SELECT " + bucket + " AS bucket, SUM(income), SUM(expense) FROM (" + money.sql +
                           ") GROUP BY bucket HAVING SUM(entries)>0 ORDER BY bucket";
    return plain.query(sql.constData(), money.values);
}

// The statements of CashFigures::recentPayments: the n-th newest payment's time, then the latest
// rows of the money view since then, n growing until ten rows come.
qint64 recentPaymentsFloor(PlainSqlite& plain) {
    for (qint64 reach = 10;; reach *= 4) {
        QByteArray since;
        plain.query("SELECT paid_at FROM payments ORDER BY paid_at DESC LIMIT 1 OFFSET ?", {reach - 1},
                    &since);
        const QByteArray latest =
            QByteArray("WITH paid AS (SELECT * FROM salon_payments ") +
            (since.isNull() ? "" : "WHERE paid_at>=? ") +
            "ORDER BY paid_at DESC, id DESC LIMIT ?), "
            "titles AS (SELECT appointment_id, group_concat(title_snapshot, '، ') AS titles FROM ("
            "SELECT appointment_id, title_snapshot FROM appointment_services "
            "WHERE appointment_id IN (SELECT appointment_id FROM paid) ORDER BY appointment_id, id) "
            "GROUP BY appointment_id) "
            "SELECT p.*, c.name, st.name, CASE WHEN p.source_type='package' THEN COALESCE('پکیج ' || "
            "pk.title, 'پکیج') WHEN p.source_type='staff_rent' THEN 'دریافت اجاره صندلی' "
            "ELSE COALESCE(t.titles, 'پرداخت') END FROM paid p LEFT JOIN customers c ON "
            "c.id=p.customer_id LEFT JOIN appointments a ON a.id=p.appointment_id LEFT JOIN staff st ON "
            "st.id=CASE WHEN p.source_type='staff_rent' THEN p.source_id ELSE a.staff_id END "
            "LEFT JOIN customer_packages cp ON p.source_type='package' AND cp.id=p.source_id "
            "LEFT JOIN commercial_packages pk ON pk.id=cp.package_id "
            "LEFT JOIN titles t ON t.appointment_id=p.appointment_id ORDER BY p.paid_at DESC, p.id DESC";
        std::vector<PlainSqlite::Value> values;
        if (!since.isNull()) {
            values.emplace_back(since);
        }
        values.emplace_back(qint64(10));
        const qint64 rows = plain.query(latest.constData(), values);
        if (rows >= 10 || since.isNull()) {
            return rows;
        }
    }
}

// Each staff member's part of a period's done work: visits, what the services came to, the
// commission owed to commission staff.
constexpr char kStaffSummarySql[] =
    "SELECT s.id, s.name, s.work_type, s.monthly_rent, s.fixed_salary, COUNT(DISTINCT a.id) AS visits, "
    "CASE WHEN s.work_type='rent' THEN 0 ELSE COALESCE(SUM(l.price), 0) END AS revenue, "
    "CASE WHEN s.work_type='percent' THEN COALESCE(SUM(l.commission_amount), 0) ELSE 0 END "
    "FROM staff s CROSS JOIN appointments a ON a.staff_id=s.id "
    "LEFT JOIN appointment_services l ON l.appointment_id=a.id "
    "WHERE a.status='done' AND a.start_at>=? AND a.start_at<? GROUP BY s.id ORDER BY revenue DESC, s.id";

// The takings of a period by payment method (CashFigures::paymentMethodTotals): the view's rows
// summed per method.
constexpr char kPaymentMethodsSql[] =
    "SELECT method, SUM(amount), COUNT(*) FROM salon_payments WHERE paid_at>=? AND paid_at<? GROUP BY method";

// The payments of a period, newest first (CashFigures::paymentList): each one's titles from its
// appointment's lines.
constexpr char kPaymentListSql[] =
    "SELECT p.id, p.customer_id, p.appointment_id, p.paid_at, p.amount, p.method, c.name, "
    "CASE WHEN p.source_type='staff_rent' THEN p.source_id ELSE a.staff_id END, st.name, "
    "COALESCE((SELECT group_concat(t.title_snapshot, '، ') FROM (SELECT l.title_snapshot "
    "FROM appointment_services l WHERE l.appointment_id=p.appointment_id ORDER BY l.id) t), "
    "CASE p.source_type WHEN 'package' THEN 'خرید پکیج' WHEN 'staff_rent' THEN "
    "'دریافت اجاره صندلی' ELSE 'پرداخت' END) FROM salon_payments p "
    "LEFT JOIN customers c ON c.id=p.customer_id LEFT JOIN appointments a ON a.id=p.appointment_id "
    "LEFT JOIN staff st ON st.id=CASE WHEN p.source_type='staff_rent' THEN p.source_id "
    "ELSE a.staff_id END WHERE p.paid_at>=? AND p.paid_at<? ORDER BY p.paid_at DESC, p.id DESC";

// The materials taken out by hand in a period and the live moves out without a cost
// (ProfitAnalytics::materialsUsed): one pass over the period's moves out.
constexpr char kMaterialsUsedSql[] =
    "SELECT SUM(CASE WHEN m.reason IN ('manual','legacy') THEN m.quantity * m.unit_cost END), "
    "COUNT(CASE WHEN m.unit_cost=0 AND NOT EXISTS (SELECT 1 FROM inventory_moves r "
    "WHERE r.reverses_move_id=m.id) THEN 1 END) "
    "FROM inventory_items i CROSS JOIN inventory_moves m ON m.item_id=i.id "
    "WHERE m.type='out' AND m.moved_at>=? AND m.moved_at<?";

// The report's summary of a period (CashFigures::financialSummary): the takings by method, the money
// out, the customers served, each staff member's part, and every payment and expense.
qint64 financialSummaryFloor(PlainSqlite& plain, const Period& period) {
    const std::vector<PlainSqlite::Value> values = periodValues(period);
    return plain.query(kPaymentMethodsSql, values) +
           plain.query("SELECT SUM(amount) FROM salon_expenses WHERE expense_at>=? AND expense_at<?",
                       values) +
           plain.query(
               "SELECT COUNT(DISTINCT a.customer_id) FROM staff s CROSS JOIN appointments a ON "
               "a.staff_id=s.id "
               "WHERE a.status='done' AND a.start_at>=? AND a.start_at<?",
               values) +
           plain.query(kStaffSummarySql, values) + plain.query(kPaymentListSql, values) +
           plain.query(
               "SELECT e.*, ip.expense_id IS NOT NULL, ip.purchase_id FROM salon_expenses e "
               "LEFT JOIN inventory_payments ip ON ip.expense_id=e.id WHERE e.expense_at>=? AND "
               "e.expense_at<? "
               "ORDER BY e.expense_at DESC, e.id DESC",
               values);
}

// The real profit of a period (ProfitAnalytics::realProfitReport): money in and out, materials used,
// done work and its commission, the contracts.
qint64 realProfitFloor(PlainSqlite& plain, const Period& period) {
    qint64 rows = plain.query(
        "SELECT (SELECT SUM(amount) FROM salon_payments WHERE paid_at>=? AND paid_at<?), "
        "(SELECT SUM(amount) FROM salon_payments WHERE paid_at>=? AND paid_at<? "
        "AND (source_type<>'service' OR appointment_id IS NULL)), "
        "(SELECT SUM(e.amount) FROM expenses e WHERE e.expense_at>=? AND e.expense_at<? "
        "AND NOT EXISTS (SELECT 1 FROM inventory_payments ip WHERE ip.expense_id=e.id)), "
        "(SELECT SUM(e.amount) FROM expenses e WHERE e.expense_at>=? AND e.expense_at<? "
        "AND EXISTS (SELECT 1 FROM inventory_payments ip WHERE ip.expense_id=e.id)), "
        "(SELECT SUM(total_amount) FROM inventory_purchases) - "
        "(SELECT SUM(e.amount) FROM inventory_payments ip JOIN expenses e ON e.id=ip.expense_id "
        "JOIN inventory_purchases p ON p.id=ip.purchase_id), "
        "(SELECT SUM(stock * buy_price) FROM inventory_items)",
        periodValues(period, 4));
    rows += plain.query(kMaterialsUsedSql, periodValues(period));
    rows += plain.query(
        "WITH done AS (SELECT a.id, a.staff_id, a.customer_id, a.start_at, a.total_amount, s.work_type "
        "FROM staff s CROSS JOIN appointments a ON a.staff_id=s.id "
        "WHERE a.status='done' AND a.start_at>=? AND a.start_at<?) "
        "SELECT (SELECT SUM(total_amount) FROM done WHERE work_type<>'rent'), "
        "(SELECT SUM(l.commission_amount) FROM done d JOIN appointment_services l "
        "ON l.appointment_id=d.id WHERE d.work_type='percent'), "
        "(SELECT SUM(m.quantity * m.unit_cost) FROM done d JOIN inventory_moves m "
        "ON m.appointment_id=d.id WHERE d.work_type<>'rent' AND m.reason='service' AND "
        "NOT EXISTS (SELECT 1 FROM inventory_moves r WHERE r.reverses_move_id=m.id))",
        periodValues(period));
    return rows + plain.query("SELECT monthly_amount, start_at, end_at, kind FROM staff_contracts");
}

// Each service's done lines of a period, chair-rent staff's left out: its share of what the
// appointment came to, the commission and the materials its line used.
qint64 serviceProfitabilityFloor(PlainSqlite& plain, const Period& period) {
    return plain.query(
        "SELECT sv.id, sv.title, sv.category, COUNT(*) AS visits, "
        "SUM((SELECT CASE WHEN SUM(o.price)>0 THEN CAST(l.price AS REAL) * a.total_amount / SUM(o.price) "
        "ELSE 0 END FROM appointment_services o WHERE o.appointment_id=a.id)) AS revenue, "
        "SUM(CASE WHEN s.work_type='percent' THEN l.commission_amount ELSE 0 END) AS commission, "
        "COALESCE(SUM((SELECT SUM(m.quantity * m.unit_cost) FROM inventory_moves m "
        "WHERE m.appointment_id=a.id AND m.appointment_service_id=l.id AND m.reason='service' AND "
        "NOT EXISTS (SELECT 1 FROM inventory_moves r WHERE r.reverses_move_id=m.id))), 0) AS cost "
        "FROM staff s CROSS JOIN appointments a ON a.staff_id=s.id "
        "JOIN appointment_services l ON l.appointment_id=a.id JOIN services sv ON sv.id=l.service_id "
        "WHERE a.status='done' AND a.start_at>=? AND a.start_at<? AND s.work_type<>'rent' "
        "GROUP BY sv.id ORDER BY revenue - commission - cost DESC, sv.id",
        periodValues(period));
}

}  // namespace

qint64 dashboardFloor(PlainSqlite& plain, const Period& period) {
    KeptMoney money = keptMoney(period);
    const QByteArray sql = "WITH money AS (" + money.sql +
                           ") SELECT (SELECT SUM(income) FROM money), (SELECT SUM(expense) FROM money), "
                           "(SELECT COUNT(*) FROM staff s CROSS JOIN appointments a ON a.staff_id=s.id "
                           "WHERE a.start_at>=? AND a.start_at<?), "
                           "(SELECT COUNT(*) FROM staff s CROSS JOIN appointments a ON a.staff_id=s.id "
                           "WHERE a.status='done' AND a.start_at>=? AND a.start_at<?), "
                           "(SELECT COUNT(*) FROM staff s CROSS JOIN appointments a ON a.staff_id=s.id "
                           "WHERE a.status IN ('cancelled','no_show') AND a.start_at>=? AND a.start_at<?)";
    const std::vector<PlainSqlite::Value> counted = periodValues(period, 3);
    money.values.insert(money.values.end(), counted.begin(), counted.end());
    return plain.query(sql.constData(), money.values);
}

std::vector<StoreCase> moneyCases(StoreBench& bench) {
    AppDatabase& store = bench.store;
    PlainSqlite& plain = bench.plain;
    const Period today = dayPeriod(bench.today);
    const Period month = jalaliMonthPeriod(bench.today);
    const Period year = jalaliYearPeriod(bench.today.addYears(-1));  // a whole year of records
    const auto cash = [&store] { return CashFigures(store); };
    const auto profit = [&store] { return ProfitAnalytics(store); };

    std::vector<StoreCase> cases{
        {"dashboard (today)", [cash, today] { return qint64(cash().dashboard(today.from, today.to).size()); },
         [&plain, today] { return dashboardFloor(plain, today); }, 100},
        {"dashboard (Jalali month)",
         [cash, month] { return qint64(cash().dashboard(month.from, month.to).size()); },
         [&plain, month] { return dashboardFloor(plain, month); }, 100},
        {"recentPayments", [cash] { return qint64(cash().recentPayments().size()); },
         [&plain] { return recentPaymentsFloor(plain); }, 100},
        {"recentExpenses", [cash] { return qint64(cash().recentExpenses().size()); },
         [&plain] {
             return plain.query(
                 "SELECT e.*, ip.expense_id IS NOT NULL, ip.purchase_id FROM salon_expenses e "
                 "LEFT JOIN inventory_payments ip ON ip.expense_id=e.id "
                 "ORDER BY e.expense_at DESC, e.id DESC LIMIT 10");
         },
         100},
        {"inventoryPurchases (all)",
         [&store] { return qint64(InventoryAccounting(store).inventoryPurchases().size()); },
         [&plain] {
             return plain.query(
                 "SELECT p.*, i.title, i.unit, COALESCE(paid.amount, 0) FROM inventory_purchases p "
                 "JOIN inventory_items i ON i.id=p.item_id LEFT JOIN (SELECT ip.purchase_id, SUM(e.amount) "
                 "AS amount FROM inventory_payments ip JOIN expenses e ON e.id=ip.expense_id "
                 "GROUP BY ip.purchase_id) paid ON paid.purchase_id=p.id ORDER BY p.bought_at DESC, p.id "
                 "DESC");
         },
         100},
    };
    // The report of a day, a Jalali month and a Jalali year: the summary, the real profit, the trend.
    for (const auto& [period, label] :
         {std::pair{today, "today"}, std::pair{month, "Jalali month"}, std::pair{year, "last Jalali year"}}) {
        const Period shown = period;
        const std::string of = std::string(" (") + label + ")";
        const QString bars = shown == year ? "year" : shown == month ? "month" : "day";
        // A month's or a year's summary lists its thousands of payments; the year's figures read all
        // of it, only its trend reads the kept hours.
        const double goal = shown == year ? 0 : 100;
        cases.push_back(
            {"financialSummary" + of,
             [cash, shown] { return qint64(cash().financialSummary(shown.from, shown.to).details.size()); },
             [&plain, shown] { return financialSummaryFloor(plain, shown); }, shown == today ? 100.0 : 0.0});
        cases.push_back(
            {"realProfitReport" + of,
             [profit, shown] { return qint64(profit().realProfitReport(shown.from, shown.to).size()); },
             [&plain, shown] { return realProfitFloor(plain, shown); }, goal});
        cases.push_back(
            {"financialTrend" + of,
             [cash, shown, bars] { return qint64(cash().financialTrend(shown.from, shown.to, bars).size()); },
             [&plain, shown, bars] { return trendFloor(plain, shown, bars); }, 100});
    }
    // The year report's statements that read the most rows, each beside its own floor.
    cases.push_back({"paymentMethodTotals (last Jalali year)",
                     [cash, year] { return qint64(cash().paymentMethodTotals(year.from, year.to).size()); },
                     [&plain, year] { return plain.query(kPaymentMethodsSql, periodValues(year)); }});
    cases.push_back({"paymentList (last Jalali year)",
                     [cash, year] { return qint64(cash().paymentList(year.from, year.to).size()); },
                     [&plain, year] { return plain.query(kPaymentListSql, periodValues(year)); }});
    cases.push_back({"materialsUsed (last Jalali year)",
                     [profit, year] { return qint64(profit().materialsUsed(year.from, year.to).size()); },
                     [&plain, year] { return plain.query(kMaterialsUsedSql, periodValues(year)); }});
    cases.push_back(
        {"serviceProfitability (Jalali month)",
         [profit, month] { return qint64(profit().serviceProfitability(month.from, month.to).size()); },
         [&plain, month] { return serviceProfitabilityFloor(plain, month); }, 100});
    cases.push_back(
        {"serviceProfitability (last Jalali year)",
         [profit, year] { return qint64(profit().serviceProfitability(year.from, year.to).size()); },
         [&plain, year] { return serviceProfitabilityFloor(plain, year); }});
    return cases;
}
