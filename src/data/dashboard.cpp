// Cash figures: money received and paid out in a period, read from the two money views so that every
// screen's figures agree.
#include "data/dashboard.h"

#include <QStringList>
#include <algorithm>

#include "core/clock.h"
#include "core/iso_time.h"
#include "core/money_limit.h"
#include "data/app_database.h"
#include "data/period_sql.h"
#include "data/sql/sql_database.h"

using namespace Qt::StringLiterals;
using period_sql::periodArguments;

namespace {

constexpr int kRecentRows = 10;

// The service titles of each appointment that one of the payments "paid" names, in line order.
const QString kPaidTitles =
    u"titles AS (SELECT appointment_id, group_concat(title_snapshot, '، ') AS titles FROM ("
    "SELECT appointment_id, title_snapshot FROM appointment_services "
    "WHERE appointment_id IN (SELECT appointment_id FROM paid) ORDER BY appointment_id, id) "
    "GROUP BY appointment_id)"_s;

// The staff member behind a payment: the paid appointment's, or the renter who paid the rent.
const QString kPaymentStaff = u"CASE WHEN p.source_type='staff_rent' THEN p.source_id ELSE a.staff_id END"_s;

// Expenses with whether (and for which purchase) they paid for materials.
const QString kExpensesWithPurchase =
    u"SELECT e.*, CASE WHEN ip.expense_id IS NULL THEN 0 ELSE 1 END AS material_purchase, "
    "ip.purchase_id FROM salon_expenses e LEFT JOIN inventory_payments ip ON ip.expense_id=e.id "_s;

// A statement part with the values it binds.
struct BoundSql {
    QString sql;
    QVariantList arguments;
};

// The money of [from, to) on the local file as rows (hour, income, expense, entries), hour being the
// first 13 characters of the time text (which hold every kind of bucket). The file keeps the views'
// money per hour: every hour strictly between the hours of from and to lies wholly in the period; the
// rows of those two hours come from the views: [from, the next hour) and [the hour of to, to), the
// second empty when both are the same hour.
BoundSql keptMoney(const QDateTime& from, const QDateTime& to) {
    const QString fromText = isoLocalText(from);
    const QString toText = isoLocalText(to);
    const QString fromHour = fromText.left(13);
    const QString toHour = toText.left(13);
    QString nextHour = fromHour;  // sorts after every text that starts with fromHour
    nextHour.back() = QChar(nextHour.back().unicode() + 1);
    const QString firstEnd = std::min(toText, nextHour);
    const QString lastStart = std::max(toHour, nextHour);
    const QString edge =
        u"SELECT substr(paid_at, 1, 13), amount, 0, 1 FROM salon_payments WHERE paid_at>=? AND paid_at<? "
        "UNION ALL SELECT substr(expense_at, 1, 13), 0, amount, 1 FROM salon_expenses "
        "WHERE expense_at>=? AND expense_at<?"_s;
    return {
        u"SELECT hour, income, expense, entries FROM money_by_hour WHERE hour>? AND hour<? "
        "UNION ALL %1 UNION ALL %1"_s.arg(edge),
        {fromHour, toHour, fromText, firstEnd, fromText, firstEnd, lastStart, toText, lastStart, toText}};
}

qint64 sumOf(const Rows& rows, QStringView column) {
    qint64 sum = 0;
    for (const Row& row : rows) {
        sum += rowInt(row, column);
    }
    return sum;
}

}  // namespace

Row CashFigures::dashboard(const QDateTime& from, const QDateTime& to) {
    BoundSql money{
        u"SELECT "
        "(SELECT COALESCE(SUM(amount), 0) FROM salon_payments WHERE paid_at>=? AND paid_at<?) AS "
        "income, "
        "(SELECT COALESCE(SUM(amount), 0) FROM salon_expenses WHERE expense_at>=? AND expense_at<?) "
        "AS expenses, "_s,
        periodArguments(from, to, 2)};
    BoundSql tally{
        u"COUNT(*) AS appointments, COALESCE(SUM(a.status='done'), 0) AS done, "
        "COALESCE(SUM(a.status IN ('cancelled','no_show')), 0) AS cancelled "
        "FROM staff s CROSS JOIN appointments a ON a.staff_id=s.id "
        "WHERE a.start_at>=? AND a.start_at<?"_s,
        periodArguments(from, to)};
    if (mode() == AppMode::Local) {
        // The kept hours instead of every row of a long period.
        const BoundSql kept = keptMoney(from, to);
        money = {
            u"WITH money AS (%1) SELECT (SELECT COALESCE(SUM(income), 0) FROM money) AS income, "
            "(SELECT COALESCE(SUM(expense), 0) FROM money) AS expenses, "_s.arg(kept.sql),
            kept.arguments};
        // Each count from an index that holds just its appointments, so no appointment row is read.
        const QString count =
            u"(SELECT COUNT(*) FROM staff s CROSS JOIN appointments a ON a.staff_id=s.id "
            "WHERE %1a.start_at>=? AND a.start_at<?)"_s;
        tally = {count.arg(QString()) + u" AS appointments, "_s + count.arg(u"a.status='done' AND "_s) +
                     u" AS done, "_s + count.arg(u"a.status IN ('cancelled','no_show') AND "_s) +
                     u" AS cancelled"_s,
                 periodArguments(from, to, 3)};
    }
    const Row counts = database()->rawQuery(money.sql + tally.sql, money.arguments + tally.arguments).first();
    const qint64 income = rowInt(counts, u"income");
    const qint64 expenses = rowInt(counts, u"expenses");
    return Row::of({{u"income"_s, income},
                    {u"expenses"_s, expenses},
                    {u"profit"_s, income - expenses},
                    {u"appointments"_s, rowInt(counts, u"appointments")},
                    {u"done"_s, rowInt(counts, u"done")},
                    {u"cancelled"_s, rowInt(counts, u"cancelled")}});
}

Row CashFigures::paymentMethodTotals(const QDateTime& from, const QDateTime& to) {
    // The view's rows are summed per method once; the figures then add up those few groups.
    const QStringList methods{u"cash"_s, u"card"_s, u"bank"_s, u"online"_s, u"other"_s};
    QString byMethod;
    for (const QString& method : methods) {
        byMethod += u"COALESCE(SUM(CASE WHEN method='%1' THEN amount END), 0) AS %1, "_s.arg(method);
    }
    for (const QString& method : methods) {
        byMethod += u"COALESCE(SUM(CASE WHEN method='%1' THEN entries END), 0) AS %1_count, "_s.arg(method);
    }
    return database()
        ->rawQuery(
            u"WITH methods AS (SELECT method, SUM(amount) AS amount, COUNT(*) AS entries "
            "FROM salon_payments WHERE paid_at>=? AND paid_at<? GROUP BY method) "
            "SELECT COALESCE(SUM(amount), 0) AS total, "_s +
                byMethod + u"COALESCE(SUM(entries), 0) AS payment_count FROM methods"_s,
            periodArguments(from, to))
        .first();
}

Rows CashFigures::paymentList(const QDateTime& from, const QDateTime& to) {
    // Each payment's titles come from its appointment's lines through their index, in line order.
    return database()->rawQuery(
        u"SELECT p.id AS payment_id, p.customer_id, p.appointment_id, p.paid_at, p.amount, p.method, "
        "c.name AS customer_name, "_s +
            kPaymentStaff +
            u" AS staff_id, st.name AS staff_name, "
            "COALESCE((SELECT group_concat(title_snapshot, '، ') FROM (SELECT l.title_snapshot "
            "FROM appointment_services l WHERE l.appointment_id=p.appointment_id ORDER BY l.id)), "
            "CASE p.source_type WHEN 'package' THEN 'خرید پکیج' "
            "WHEN 'staff_rent' THEN 'دریافت اجاره صندلی' ELSE 'پرداخت' END) AS service_title "
            "FROM salon_payments p LEFT JOIN customers c ON c.id=p.customer_id "
            "LEFT JOIN appointments a ON a.id=p.appointment_id "
            "LEFT JOIN staff st ON st.id="_s +
            kPaymentStaff + u" WHERE p.paid_at>=? AND p.paid_at<? ORDER BY p.paid_at DESC, p.id DESC"_s,
        periodArguments(from, to));
}

FinancialSummary CashFigures::financialSummary(const QDateTime& from, const QDateTime& to) {
    const auto db = database();
    const QVariantList period = periodArguments(from, to);
    FinancialSummary summary;

    summary.figures = paymentMethodTotals(from, to);
    const qint64 total = rowInt(summary.figures, u"total");
    const qint64 expenses =
        db->rawQueryValue(
              u"SELECT COALESCE(SUM(amount), 0) FROM salon_expenses WHERE expense_at>=? AND expense_at<?"_s,
              period)
            .toLongLong();
    summary.figures.insert(u"expenses"_s, expenses);
    summary.figures.insert(u"net_cash"_s, total - expenses);
    summary.figures.insert(u"customers"_s,
                           db->rawQueryValue(u"WITH "_s + period_sql::kDoneAppointments +
                                                 u" SELECT COUNT(DISTINCT customer_id) FROM done"_s,
                                             period));

    // The staff member's current work type decides: a renter's services earn the salon nothing, and
    // only commission staff are owed their lines' commission.
    summary.staff = db->rawQuery(
        u"SELECT s.id, s.name, s.work_type, s.monthly_rent, s.fixed_salary, COUNT(DISTINCT a.id) AS visits, "
        "CASE WHEN s.work_type='rent' THEN 0 ELSE COALESCE(SUM(l.price), 0) END AS revenue, "
        "CASE WHEN s.work_type='percent' THEN COALESCE(SUM(l.commission_amount), 0) ELSE 0 END AS commission "
        "FROM staff s CROSS JOIN appointments a ON a.staff_id=s.id "
        "LEFT JOIN appointment_services l ON l.appointment_id=a.id "
        "WHERE a.status='done' AND a.start_at>=? AND a.start_at<? "
        "GROUP BY s.id ORDER BY revenue DESC, s.id"_s,
        period);

    summary.details = paymentList(from, to);

    summary.expenseDetails =
        db->rawQuery(kExpensesWithPurchase +
                         u"WHERE e.expense_at>=? AND e.expense_at<? ORDER BY e.expense_at DESC, e.id DESC"_s,
                     period);
    summary.paymentsMatch = sumOf(summary.details, u"amount") == total;
    summary.expensesMatch = sumOf(summary.expenseDetails, u"amount") == expenses;
    return summary;
}

Rows CashFigures::financialTrend(const QDateTime& from, const QDateTime& to, const QString& period) {
    // Characters of the stored time: the month of a year, the hour of a day, else the date.
    QString bucket = u"substr(%1, 1, 10)"_s;
    if (period == u"year"_s) {
        bucket = u"substr(%1, 1, 7)"_s;
    } else if (period == u"day"_s) {
        bucket = u"substr(%1, 12, 2)"_s;
    }
    if (mode() != AppMode::Local) {
        return database()->rawQuery(
            u"SELECT bucket, SUM(income) AS income, SUM(expense) AS expense FROM ("
            "SELECT %1 AS bucket, amount AS income, 0 AS expense FROM salon_payments "
            "WHERE paid_at>=? AND paid_at<? "
            "UNION ALL SELECT %2, 0, amount FROM salon_expenses WHERE expense_at>=? AND expense_at<?) "
            "GROUP BY bucket ORDER BY bucket"_s.arg(bucket.arg(u"paid_at"_s), bucket.arg(u"expense_at"_s)),
            periodArguments(from, to, 2));
    }

    const BoundSql kept = keptMoney(from, to);
    return database()->rawQuery(
        u"SELECT %1 AS bucket, SUM(income) AS income, SUM(expense) AS expense "
        "FROM (%2) GROUP BY bucket HAVING SUM(entries)>0 ORDER BY bucket"_s.arg(bucket.arg(u"hour"_s),
                                                                                kept.sql),
        kept.arguments);
}

Rows CashFigures::recentPayments() {
    const auto db = database();
    const auto latest = [&](const QVariant& since) {
        return db->rawQuery(
            u"WITH paid AS (SELECT * FROM salon_payments "_s +
                (since.isNull() ? QString() : u"WHERE paid_at>=? "_s) +
                u"ORDER BY paid_at DESC, id DESC LIMIT ?), "_s + kPaidTitles +
                u" SELECT p.*, c.name AS customer_name, st.name AS staff_name, "
                "CASE WHEN p.source_type='package' THEN COALESCE('پکیج ' || pk.title, 'پکیج') "
                "WHEN p.source_type='staff_rent' THEN 'دریافت اجاره صندلی' "
                "ELSE COALESCE(t.titles, 'پرداخت') END AS service_title "
                "FROM paid p LEFT JOIN customers c ON c.id=p.customer_id "
                "LEFT JOIN appointments a ON a.id=p.appointment_id "
                "LEFT JOIN staff st ON st.id="_s +
                kPaymentStaff +
                u" LEFT JOIN customer_packages cp ON p.source_type='package' AND cp.id=p.source_id "
                "LEFT JOIN commercial_packages pk ON pk.id=cp.package_id "
                "LEFT JOIN titles t ON t.appointment_id=p.appointment_id "
                "ORDER BY p.paid_at DESC, p.id DESC"_s,
            since.isNull() ? QVariantList{kRecentRows} : QVariantList{since, kRecentRows});
    };
    // Sorting the whole view takes long on a large file. The latest rows are found among those paid
    // since the n-th newest payment (read from the paid_at index); n grows until that holds ten rows,
    // and without such a payment the whole view is read.
    for (qint64 reach = kRecentRows;; reach *= 4) {
        const QVariant since = db->rawQueryValue(
            u"SELECT paid_at FROM payments ORDER BY paid_at DESC LIMIT 1 OFFSET ?"_s, {reach - 1});
        Rows rows = latest(since);
        if (rows.size() >= kRecentRows || since.isNull()) {
            return rows;
        }
    }
}

Rows CashFigures::recentExpenses() {
    return database()->rawQuery(kExpensesWithPurchase + u"ORDER BY e.expense_at DESC, e.id DESC LIMIT ?"_s,
                                {kRecentRows});
}

qint64 CashFigures::addExpense(const QString& title, qint64 amount, const QString& note) {
    checkMoneyAmount(amount);
    return database()->insert(u"expenses"_s, Row::of({{u"category_id"_s, QVariant()},
                                                      {u"title"_s, title},
                                                      {u"amount"_s, amount},
                                                      {u"expense_at"_s, isoLocalText(Clock::now())},
                                                      {u"note"_s, note}}));
}
