// Management figures of a period: revenue when the work is done, costs when they arise (commission
// frozen at booking, salaries by contract, materials by consumption).
#include <algorithm>

#include "core/clock.h"
#include "core/iso_time.h"
#include "data/analytics.h"
#include "data/app_database.h"
#include "data/period_sql.h"
#include "data/sql/sql_database.h"
#include "data/staff_accounting.h"

using namespace Qt::StringLiterals;
using period_sql::periodArguments;

namespace {

// Figures keep the type the database gives them (a sum of reals is real); a difference is real
// when either side is.
QVariant plus(const QVariant& a, const QVariant& b, int sign = 1) {
    // One real operand is enough to make the result real, so 5 and 2.5 give 7.5; two whole amounts
    // stay in 64-bit integers and lose no digits to a double.
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double) {
        return a.toDouble() + sign * b.toDouble();
    }
    return QVariant::fromValue(a.toLongLong() + sign * b.toLongLong());
}

QVariant minus(const QVariant& a, const QVariant& b) {
    return plus(a, b, -1);
}

// Done appointments of the period with their service lines, chair-rent staff left out.
const QString kEarningLines =
    u", lines AS (SELECT l.id, l.appointment_id, l.service_id, l.title_snapshot, l.price, "
    "l.commission_amount, d.total_amount, d.work_type FROM done d "
    "JOIN appointment_services l ON l.appointment_id=d.id WHERE d.work_type<>'rent')"_s;

}  // namespace

// Gathers the figures from two queries, materialsUsed() and the contract costs, then does the
// profit arithmetic here rather than in SQL. Received money (income) and contractual rent are
// reported beside the profit but do not enter it.
Row ProfitAnalytics::realProfitReport(const QDateTime& from, const QDateTime& to) {
    const auto db = database();
    const QVariantList period = periodArguments(from, to);
    const QString live = period_sql::kLiveMove;

    // The first four figures each take the period's two bounds, hence four copies of the
    // arguments; debt and inventory value have no bounds and describe the tables as they stand
    // now. Other income leaves out service payments tied to an appointment, because that work is
    // counted by the done appointment's total instead. Expenses that pay for inventory are split
    // off, because materials are charged when used; subtracting both would charge the same goods
    // twice.
    const Row money =
        db->rawQuery(
              u"SELECT "
              "(SELECT COALESCE(SUM(amount), 0) FROM salon_payments WHERE paid_at>=? AND paid_at<?) AS "
              "income, "
              "(SELECT COALESCE(SUM(amount), 0) FROM salon_payments WHERE paid_at>=? AND paid_at<? "
              "AND (source_type<>'service' OR appointment_id IS NULL)) AS other_income, "
              "(SELECT COALESCE(SUM(e.amount), 0) FROM expenses e WHERE e.expense_at>=? AND e.expense_at<? "
              "AND NOT EXISTS (SELECT 1 FROM inventory_payments ip WHERE ip.expense_id=e.id)) AS expenses, "
              "(SELECT COALESCE(SUM(e.amount), 0) FROM expenses e WHERE e.expense_at>=? AND e.expense_at<? "
              "AND EXISTS (SELECT 1 FROM inventory_payments ip WHERE ip.expense_id=e.id)) AS "
              "inventory_payments, "
              "(SELECT COALESCE(SUM(total_amount), 0) FROM inventory_purchases) - "
              "(SELECT COALESCE(SUM(e.amount), 0) FROM inventory_payments ip JOIN expenses e ON "
              "e.id=ip.expense_id "
              "JOIN inventory_purchases p ON p.id=ip.purchase_id) AS inventory_debt, "
              "(SELECT COALESCE(SUM(stock * buy_price), 0) FROM inventory_items) AS inventory_value"_s,
              period + period + period + period)
            .first();
    const Row stock = materialsUsed(from, to);
    // Each figure is its own subquery over done, so an appointment with three service lines still
    // adds its total once; one join for all three would repeat it per line. The materials follow
    // their appointment into the period, whatever the date of the move itself. The only
    // placeholders are those of the done part, so the period is passed once.
    const Row work = db->rawQuery(u"WITH "_s + period_sql::kDoneAppointments +
                                      u" SELECT "
                                      "(SELECT COALESCE(SUM(total_amount), 0) FROM done WHERE "
                                      "work_type<>'rent') AS service_revenue, "
                                      "(SELECT COALESCE(SUM(l.commission_amount), 0) FROM done d "
                                      "JOIN appointment_services l ON l.appointment_id=d.id WHERE "
                                      "d.work_type='percent') AS commission, "
                                      "(SELECT COALESCE(SUM(m.quantity * m.unit_cost), 0) FROM done d "
                                      "JOIN inventory_moves m ON m.appointment_id=d.id "
                                      "WHERE d.work_type<>'rent' AND m.reason='service' AND "_s +
                                      live + u") AS service_materials"_s,
                                  period)
                         .first();

    // A month still running is charged its contracts only up to the end of today.
    const QDateTime tomorrow = startOfLocalDay(Clock::now().date().addDays(1));
    // With the period ending at the start of the 1st and today being the 10th, the bound becomes
    // the start of the 11th; a period already over keeps its own end.
    const QDateTime chargedTo = std::min(to, tomorrow);
    const qint64 fixedSalary = StaffAccounting::contractCost(*db, u"fixed"_s, from, chargedTo);
    const qint64 contractualRent = StaffAccounting::contractCost(*db, u"rent"_s, from, chargedTo);

    const QVariant serviceRevenue = work.value(u"service_revenue");
    const QVariant otherIncome = money.value(u"other_income");
    const QVariant recognized = plus(serviceRevenue, otherIncome);
    const QVariant serviceMaterials = work.value(u"service_materials");
    const QVariant manualMaterials = stock.value(u"manual_materials");
    // The two sums cannot overlap: the first takes only moves with the reason 'service', the
    // second only 'manual' and 'legacy'.
    const QVariant materials = plus(serviceMaterials, manualMaterials);
    const QVariant expenses = money.value(u"expenses");
    const QVariant commission = work.value(u"commission");
    // Service revenue 1000 and other income 200, less expenses 300, commission 250, fixed salaries
    // 100 and materials 50, leave 500. The result is real as soon as one of the figures is.
    const QVariant profit = minus(
        minus(minus(minus(recognized, expenses), commission), QVariant::fromValue(fixedSalary)), materials);
    return Row::of({{u"income"_s, money.value(u"income")},
                    {u"service_revenue"_s, serviceRevenue},
                    {u"other_income"_s, otherIncome},
                    {u"recognized_income"_s, recognized},
                    {u"expenses"_s, expenses},
                    {u"inventory_payments"_s, money.value(u"inventory_payments")},
                    {u"inventory_debt"_s, money.value(u"inventory_debt")},
                    {u"inventory_value"_s, money.value(u"inventory_value")},
                    {u"commission"_s, commission},
                    {u"fixed_salary"_s, fixedSalary},
                    {u"materials"_s, materials},
                    {u"service_materials"_s, serviceMaterials},
                    {u"manual_materials"_s, manualMaterials},
                    {u"unpriced_materials"_s, stock.value(u"unpriced_materials")},
                    {u"contractual_rent"_s, contractualRent},
                    {u"real_profit"_s, profit}});
}

// The two figures cover different moves: the cost takes the manual and legacy reasons, while the
// count takes live moves out of any reason whose unit cost is 0. CASE without ELSE yields NULL,
// which COUNT skips. SQLite does not reorder the tables of a CROSS JOIN, which is what keeps the
// items as the outer loop. An aggregate without GROUP BY returns one row even for an empty period,
// so first() has a row to take.
Row ProfitAnalytics::materialsUsed(const QDateTime& from, const QDateTime& to) {
    // One pass over the period's moves out gives both figures; the item loop lets each material's
    // moves come from the item-date index.
    return database()
        ->rawQuery(
            u"SELECT COALESCE(SUM(CASE WHEN m.reason IN ('manual','legacy') "
            "THEN m.quantity * m.unit_cost END), 0) AS manual_materials, "
            "COUNT(CASE WHEN m.unit_cost=0 AND "_s +
                period_sql::kLiveMove +
                u" THEN 1 END) AS unpriced_materials "
                "FROM inventory_items i CROSS JOIN inventory_moves m ON m.item_id=i.id "
                "WHERE m.type='out' AND m.moved_at>=? AND m.moved_at<?"_s,
            periodArguments(from, to))
        .first();
}

// Lines priced 300 and 100 in an appointment that finally cost 360 earn 270 and 90. The cast to
// REAL keeps the division from cutting off fractions, and an appointment whose prices sum to 0
// gives revenue 0 instead of a division by zero. Material costs are summed per line before the
// join; joined move by move, a line with two moves would count twice in visits and revenue. Lines
// without materials stay in through the LEFT JOIN.
Rows ProfitAnalytics::serviceProfitability(const QDateTime& from, const QDateTime& to) {
    // A line earns its price's share of what the appointment finally cost (discounts included).
    return database()->rawQuery(
        u"WITH "_s + period_sql::kDoneAppointments + kEarningLines +
            u", shares AS (SELECT appointment_id, SUM(price) AS prices FROM lines GROUP BY appointment_id), "
            "costs AS (SELECT m.appointment_service_id AS line_id, SUM(m.quantity * m.unit_cost) AS cost "
            "FROM inventory_moves m WHERE m.appointment_id IN (SELECT appointment_id FROM lines) "
            "AND m.reason='service' AND "_s +
            period_sql::kLiveMove +
            u" GROUP BY m.appointment_service_id) "
            "SELECT sv.id, sv.title, sv.category, COUNT(*) AS visits, "
            "SUM(CASE WHEN sh.prices>0 THEN CAST(l.price AS REAL) * l.total_amount / sh.prices ELSE 0 END) "
            "AS revenue, "
            "SUM(CASE WHEN l.work_type='percent' THEN l.commission_amount ELSE 0 END) AS commission, "
            "COALESCE(SUM(c.cost), 0) AS material_cost "
            "FROM lines l JOIN services sv ON sv.id=l.service_id "
            "JOIN shares sh ON sh.appointment_id=l.appointment_id LEFT JOIN costs c ON c.line_id=l.id "
            "GROUP BY sv.id ORDER BY revenue - commission - material_cost DESC, sv.id"_s,
        periodArguments(from, to));
}

// One query brings the whole staff with their visits, then each row gets its income and cost
// added. Joining the lines repeats an appointment once per line, so visits count distinct ids, and
// the LEFT JOIN keeps a done appointment that has no lines. Revenue here is the sum of line
// prices, not the share of the final total that serviceProfitability() uses.
Rows ProfitAnalytics::staffPerformance(const QDateTime& from, const QDateTime& to) {
    const auto db = database();
    const QVariantList period = periodArguments(from, to);
    Rows rows = db->rawQuery(
        u"WITH "_s + period_sql::kDoneAppointments +
            u", per AS (SELECT d.staff_id, COUNT(DISTINCT d.id) AS visits, COALESCE(SUM(l.price), 0) AS "
            "revenue, COALESCE(SUM(l.commission_amount), 0) AS commission FROM done d "
            "LEFT JOIN appointment_services l ON l.appointment_id=d.id GROUP BY d.staff_id) "
            "SELECT s.id, s.name, s.work_type, s.commission_type, s.commission_value, s.monthly_rent, "
            "s.fixed_salary, COALESCE(p.visits, 0) AS visits, COALESCE(p.revenue, 0) AS revenue, "
            "CASE WHEN s.work_type='percent' THEN COALESCE(p.commission, 0) ELSE 0 END AS commission "
            "FROM staff s LEFT JOIN per p ON p.staff_id=s.id ORDER BY revenue DESC, s.id"_s,
        period);
    // The rows are already sorted by the services' revenue, and the values added here do not move
    // them: a renter keeps the place of their services' prices, not of the rent received.
    for (Row& row : rows) {
        const QString workType = rowText(row, u"work_type");
        const qint64 staffId = rowInt(row, u"id");
        // What the salon had from a renter is the rent received, not the services' price.
        const QVariant income = workType == u"rent"_s
                                    ? db->rawQueryValue(
                                          u"SELECT COALESCE(SUM(amount), 0) FROM staff_settlements "
                                          "WHERE staff_id=? AND kind='rent' AND paid_at>=? AND paid_at<?"_s,
                                          QVariantList{staffId} + period)
                                    : row.value(u"revenue");
        // Fixed staff cost what their contracts come to in the period. The others take the
        // commission column, which the query has already set to 0 for work types other than
        // 'percent', so a renter costs 0.
        const QVariant cost =
            workType == u"fixed"_s
                ? QVariant::fromValue(StaffAccounting::contractCost(*db, u"fixed"_s, from, to, staffId))
                : row.value(u"commission");
        row.insert(u"income"_s, income);
        row.insert(u"staff_cost"_s, cost);
    }
    return rows;
}

// Lines are grouped by the title stored with the booking, so a service booked under two titles
// appears as two entries. Chair-rent staff's lines are already left out by kEarningLines. The
// limit's placeholder comes last in the text, so its value is appended after the period's; SQLite
// reads a negative limit as no limit.
Rows ProfitAnalytics::topServices(const QDateTime& from, const QDateTime& to, int limit) {
    return database()->rawQuery(
        u"WITH "_s + period_sql::kDoneAppointments + kEarningLines +
            u" SELECT title_snapshot AS name, COUNT(*) AS count, SUM(price) AS revenue "
            "FROM lines GROUP BY title_snapshot "
            "ORDER BY revenue DESC, count DESC, name LIMIT ?"_s,
        periodArguments(from, to) << limit);
}

// substr counts from 1, so positions 12 and 13 of "2024-05-03T09:30" give "09". Hours without a
// done appointment have no row. This reads done directly, so the appointments of chair-rent staff
// count too.
Rows ProfitAnalytics::busyHours(const QDateTime& from, const QDateTime& to) {
    return database()->rawQuery(u"WITH "_s + period_sql::kDoneAppointments +
                                    u" SELECT substr(start_at, 12, 2) AS hour, COUNT(*) AS count FROM done "
                                    "GROUP BY hour ORDER BY count DESC, hour"_s,
                                periodArguments(from, to));
}

// As in busyHours(), a weekday without done appointments has no row, and callers that need all
// seven must fill the gaps. Equal counts are ordered by the weekday digit.
Rows ProfitAnalytics::busyWeekdays(const QDateTime& from, const QDateTime& to) {
    return database()->rawQuery(
        u"WITH "_s + period_sql::kDoneAppointments +
            u" SELECT strftime('%w', start_at) AS weekday, COUNT(*) AS count FROM done "
            "GROUP BY weekday ORDER BY count DESC, weekday"_s,
        periodArguments(from, to));
}

// The inner select gives one row per customer with known as 0 or 1, so five customers of whom two
// came before give 3 new and 2 returning. Without any customer SUM is NULL, and COALESCE turns
// both figures into 0. The start is bound a third time, after the period's two values, for the
// earlier-visit test; start_at is compared with it as text, so the stored form and isoLocalText()
// must sort alike.
Row ProfitAnalytics::customerMix(const QDateTime& from, const QDateTime& to) {
    // A customer of the period returns when an earlier done visit exists (their first done visit lies
    // before the start); the customer-time index holds the status, so no row is read for it. The test
    // stays in the grouped select, which SQLite never merges into the sums around it, so it runs once
    // per customer (merged, each of the two sums would run it again).
    return database()
        ->rawQuery(u"WITH "_s + period_sql::kDoneAppointments +
                       u" SELECT COUNT(*) - COALESCE(SUM(known), 0) AS \"new\", "
                       "COALESCE(SUM(known), 0) AS \"returning\" FROM ("
                       "SELECT EXISTS (SELECT 1 FROM appointments a WHERE a.customer_id=d.customer_id "
                       "AND a.start_at<? AND a.status='done') AS known FROM done d GROUP BY d.customer_id)"_s,
                   periodArguments(from, to) << isoLocalText(from))
        .first();
}

double ProfitAnalytics::averageVisitValue(const QDateTime& from, const QDateTime& to) {
    const QVariant average = database()->rawQueryValue(
        u"WITH "_s + period_sql::kDoneAppointments + u" SELECT AVG(total_amount) FROM done"_s,
        periodArguments(from, to));
    // AVG over no rows is NULL, which means no done appointment in the period rather than a visit
    // worth 0.
    return average.isNull() ? 0.0 : average.toDouble();
}
