/*
 * Checks a salon's money, visit, debt and profit figures in two ways: against sums worked out by
 * hand, and by reading one database file twice, through a local store and through a second store
 * opened in shared-account mode. A test pins the clock, opens a fresh fixture and in most cases
 * fills it with Salon, whose public ids let expected texts name the rows. The write lists change
 * that salon one step at a time, and the "follow every write" tests then require both readings to
 * agree. Helpers turn rows into joined text, so a mismatch in value, order or NULL shows up as a
 * difference between strings. The order matters: clock, fixture, Salon, writes, then the reads.
 */
#include <QTest>

#include "core/calendar_periods.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "data/analytics.h"
#include "data/customers.h"
#include "data/dashboard.h"
#include "data/payments.h"
#include "data/return_campaign.h"
#include "data/staff_records.h"
#include "screens/analytics/dashboard_figures.h"
#include "support/database_files.h"
#include "support/salon_fixture.h"
#include "support/test_main.h"

namespace {

// Now lies on 20 Ordibehesht 1404; the month runs from 2025-04-21 to 2025-05-22 (31 days).
const QDateTime kNow(QDate(2025, 5, 10), QTime(12, 0));
// Derived from kNow, so it must stay below it: objects at namespace scope in one source file are
// initialised in the order they are defined. The end, 22 May at 00:00, is the first instant of the
// next month, and the boundary test further down expects a row stamped with it to be left out.
const Period kMonth = jalaliMonthPeriod(kNow.date());

// A small salon whose every figure below is worked out by hand.
//
// Staff: مینا (commission), نگار (chair rent, 3,000,000 a month), لیلا (salary, 6,000,000 a month; her
// line below still carries a commission frozen while she was on commission), رویا (inactive).
// Appointments of the month: A1 done 1,800,000 after a 200,000 discount (lines 500,000 + 1,500,000,
// commission 50,000 + 150,000); A2 done 500,000 by لیلا on a service since renamed; A3 done 1,500,000
// by the renter; A4 cancelled; A5 no-show; A7 done 500,000. A0, done, lies in the month before.
// Money received in the month: A1 1,800,000 card; A2 500,000 cash; A3's 1,500,000 goes to the renter;
// a package 2,000,000 bank; 100,000 by an unknown method; A7 500,000 online; the rent 3,000,000 cash.
// Money out: rent of the shop 4,000,000; a material purchase 900,000 (of 1,200,000); salary 6,000,000;
// commission 200,000. Materials: A1 consumed 2 units at 30,000 (a third unit was returned); 1 unit
// taken out by hand at 30,000 and 1 at no cost.
class Salon {
public:
    // Fills the fixture's database from parents to children: staff, customers and services first,
    // then appointments, then the payments, settlements and stock moves that carry their ids. The
    // fixture is kept by reference, so it has to outlive this object. Changing one amount here
    // shifts several hand-worked totals in the tests below.
    explicit Salon(SalonFixture& fx) : m_fx(fx) {
        mina = staff("مینا", "percent");
        negar = staff("نگار", "rent", 3000000);
        leila = staff("لیلا", "fixed", 0, 6000000);
        roya = staff("رویا", "percent");
        // The staff() helper has no argument for the active flag, so it is switched off
        // afterwards. She has no visits, which lets the tests tell a list of working staff from a
        // list of the whole staff.
        sql().rawUpdate("UPDATE staff SET active = 0 WHERE id = ?", {roya});
        for (const auto& [member, kind, amount] :
             {std::tuple{leila, "fixed", 6000000}, std::tuple{negar, "rent", 3000000}}) {
            // The contract amounts repeat those on the staff rows. Both contracts begin a month
            // before kMonth, so they cover it from its first day and the charge depends only on
            // how many of its days have begun.
            sql().insert("staff_contracts", Row::of({{"staff_id", member},
                                                     {"kind", kind},
                                                     {"monthly_amount", amount},
                                                     {"start_at", "2025-03-21T00:00:00.000"}}));
        }
        sara = m_fx.addCustomer("سارا", "09120000001");
        maryam = m_fx.addCustomer("مریم", "09120000002");
        zahra = m_fx.addCustomer("زهرا", "09120000003");
        // Catalogue prices. They match the prices on the appointment lines except for the third
        // service: its catalogue entry says 700,000 under another title, while the line booked on
        // it in A2 says 500,000.
        cut = service("کوتاهی مو", "مو", 500000);
        color = service("رنگ مو", "رنگ", 1500000);
        special = service("کوتاهی ویژه", "مو", 700000);

        // Lies eleven days before the month starts. It makes sara a returning customer in kMonth,
        // while its 500,000 must stay out of the month's sums.
        a0 = appointment(sara, mina, "2025-04-10T10:00", "done", 500000, {{cut, "کوتاهی مو", 500000, 50000}});
        // The total is passed apart from the lines, whose prices add up to 2,000,000. The gap of
        // 200,000 is the discount, and it separates figures built on line prices from figures
        // built on the visit's total.
        a1 = appointment(sara, mina, "2025-04-22T10:00", "done", 1800000,
                         {{cut, "کوتاهی مو", 500000, 50000}, {color, "رنگ مو", 1500000, 150000}});
        // The line points at special but carries the title of cut. Grouping by title therefore
        // puts it with the haircuts, and grouping by service id gives it a row of its own. The
        // tests below expect both results, from different reports.
        a2 = appointment(maryam, leila, "2025-04-23T14:00", "done", 500000,
                         {{special, "کوتاهی مو", 500000, 40000}});
        a3 = appointment(maryam, negar, "2025-04-24T09:00", "done", 1500000, {{color, "رنگ مو", 1500000, 0}});
        // The ids of this visit and of the missed one are not kept, because no expected text names
        // them. Neither is paid for, so they also show that a visit which did not take place
        // leaves no open debt.
        appointment(zahra, mina, "2025-04-25T11:00", "cancelled", 500000,
                    {{cut, "کوتاهی مو", 500000, 50000}});
        appointment(sara, mina, "2025-04-26T09:30", "no_show", 500000, {{cut, "کوتاهی مو", 500000, 50000}});
        a7 = appointment(maryam, mina, "2025-05-01T10:30", "done", 500000,
                         {{cut, "کوتاهی مو", 500000, 50000}});

        const qint64 golden =
            sql().insert("commercial_packages", Row::of({{"title", "طلایی"}, {"price", 2000000}}));
        // Sold at exactly the catalogue price and paid in full by p4, so the salon starts with no
        // open package debt. The debt writes open one by changing the payment, the sale or the
        // catalogue price.
        soldPackage = sql().insert("customer_packages", Row::of({{"customer_id", sara},
                                                                 {"package_id", golden},
                                                                 {"bought_at", "2025-04-25T12:00:00.000"},
                                                                 {"expires_at", "2025-07-25T12:00:00.000"},
                                                                 {"price_paid", 2000000}}));
        // The payment numbers follow the appointments except here and for p4 and p6: p5 pays A0,
        // which lies before the month. Its amount counts in what sara has paid in total, but not
        // in the month's income.
        p5 = payment(sara, a0, 500000, "cash", "2025-04-10T11:00");
        p1 = payment(sara, a1, 1800000, "card", "2025-04-22T11:00");
        p2 = payment(maryam, a2, 500000, "cash", "2025-04-23T15:00");
        // This payment's id is dropped on purpose of reach: the writes find it through
        // appointment_id = a3. It goes to the renter, so the expected incomes leave its 1,500,000
        // out.
        payment(maryam, a3, 1500000, "cash", "2025-04-24T10:00");
        p4 = payment(sara, {}, 2000000, "bank", "2025-04-25T12:00", "package", soldPackage);
        // Has no appointment and no sale, so both links are NULL. Its method has no column in the
        // financial summary: the 100,000 is in the total and in the number of payments, but not
        // even in the figure for other methods.
        p6 = payment(zahra, {}, 100000, "crypto", "2025-04-26T16:00");
        p7 = payment(maryam, a7, 500000, "online", "2025-05-01T11:30");

        // Settlements run both ways. The rent one is money the salon receives, the salary and
        // commission ones are money it pays. The cash lists mix them with payments and expenses
        // and show their ids negated, which is why the tests expect -s.rent and the like.
        rent = settlement(negar, "rent", 3000000, "cash", "2025-04-27T10:00");
        salary = settlement(leila, "fixed", 6000000, "bank", "2025-04-28T10:00");
        commission = settlement(mina, "percent", 200000, "cash", "2025-04-29T10:00");
        // Dated before the month. It is missing from the month's expenses and present in the list
        // of recent expenses, which has no period.
        bill = expense("قبض", 100000, "2025-04-01T09:00");
        shopRent = expense("اجاره مغازه", 4000000, "2025-04-21T09:00");
        materialPayment = expense("خرید مواد: رنگ", 900000, "2025-04-22T09:00");

        // Gives the material a stock of 10 at 30,000, which is the 300,000 the profit report
        // expects as inventory value. The moves below are inserted straight into their table and
        // the expected value does not follow them.
        const qint64 dye = m_fx.addMaterial("رنگ", 10, 30000);
        const qint64 bought = move(dye, "in", 40, 30000, "2025-04-22T09:00", "purchase");
        // The purchase costs 40 × 30,000 = 1,200,000 and the linked expense pays 900,000 of it.
        // The remaining 300,000 is the expected inventory debt; it equals the inventory value only
        // by the choice of numbers.
        purchase = sql().insert("inventory_purchases", Row::of({{"item_id", dye},
                                                                {"move_id", bought},
                                                                {"quantity", 40.0},
                                                                {"unit_cost", 30000},
                                                                {"total_amount", 1200000},
                                                                {"bought_at", "2025-04-22T09:00:00.000"}}));
        // Ties the expense to the purchase. Through this row the expense is listed as a material
        // purchase with a purchase id, and the profit report counts it under inventory payments
        // instead of ordinary expenses.
        sql().insert("inventory_payments",
                     Row::of({{"expense_id", materialPayment}, {"purchase_id", purchase}}));
        // appointment() returns only the visit's id, so the line is looked up. The pair of visit
        // and service is enough because A1 has a single line for this service.
        const qint64 colorLine =
            m_fx.value("SELECT id FROM appointment_services WHERE appointment_id = ? AND service_id = ?",
                       {a1, color})
                .toLongLong();
        // Two units at 30,000 stay consumed on this line. The next unit is taken out and put back
        // by a move that names the one it reverses, so the service materials come to 60,000 and
        // not 90,000.
        move(dye, "out", 2, 30000, "2025-04-22T11:00", "service", a1, colorLine);
        const qint64 returned = move(dye, "out", 1, 30000, "2025-04-22T11:00", "service", a1, colorLine);
        move(dye, "in", 1, 30000, "2025-04-22T12:00", "service_reversal", a1, colorLine, returned);
        // Taken out by hand, with no visit behind it. It adds 30,000 to the 60,000 of the service
        // line, giving the month's 90,000 of materials.
        move(dye, "out", 1, 30000, "2025-04-30T10:00", "manual");
        // A unit with no cost adds nothing to the materials but is counted as the one unpriced
        // material of the month.
        move(dye, "out", 1, 0, "2025-05-01T10:00", "manual");
        // Lies before the month, so its 5,000 must not reach the month's materials.
        move(dye, "out", 1, 5000, "2025-04-05T10:00", "legacy");
    }

    // Row ids, valid as long as the fixture's database. They are public because the write lists
    // and the expected texts refer to rows by them. A write may delete the row behind an id; a
    // later update through that id then matches nothing.
    qint64 mina, negar, leila, roya, sara, maryam, zahra, cut, color, special;
    qint64 a0, a1, a2, a3, a7, soldPackage, p1, p2, p4, p5, p6, p7;
    qint64 rent, salary, commission, bill, shopRent, materialPayment, purchase;

private:
    // One booked service as it was frozen at the visit. Title, price and commission are stored on
    // the line and do not follow later changes of the service or of the member's terms.
    struct Line {
        qint64 service;
        QString title;
        qint64 price;
        qint64 commission;
    };

    SqlDatabase& sql() { return m_fx.sql(); }

    // Completes a text that ends at the minute, such as "2025-04-22T11:00", to
    // "2025-04-22T11:00:00.000". Every part has a fixed width, so comparing two such texts as
    // strings gives the order in time. A text that already has seconds would be spoiled.
    static QString stamp(const QString& time) { return time + ":00.000"; }

    // Every member gets the same commission value of 10.0, those on rent and salary included. The
    // reports must therefore decide by work type whether a commission is owed, not by the value
    // being zero.
    qint64 staff(const QString& name, const QString& workType, qint64 rentAmount = 0,
                 qint64 salaryAmount = 0) {
        return sql().insert("staff", Row::of({{"name", name},
                                              {"work_type", workType},
                                              {"commission_value", 10.0},
                                              {"monthly_rent", rentAmount},
                                              {"fixed_salary", salaryAmount}}));
    }

    qint64 service(const QString& title, const QString& category, qint64 price) {
        return sql().insert("services",
                            Row::of({{"title", title}, {"category", category}, {"price", price}}));
    }

    // Creates a visit of one hour through the fixture, then sets its total and adds its lines. The
    // total is not computed from the lines, so a caller can describe a discount. Returns the
    // appointment's id.
    qint64 appointment(qint64 customer, qint64 member, const QString& start, const QString& status,
                       qint64 total, const QList<Line>& lines) {
        const QDateTime begin = at(start);
        const qint64 id = m_fx.addAppointmentRow(customer, member, begin, begin.addSecs(3600), status);
        // The fixture's call takes no total, hence the separate update. Without it the visit would
        // not carry the discounted amount that the revenue and debt figures are checked against.
        sql().rawUpdate("UPDATE appointments SET total_amount = ? WHERE id = ?", {total, id});
        for (const Line& line : lines) {
            sql().insert("appointment_services", Row::of({{"appointment_id", id},
                                                          {"service_id", line.service},
                                                          {"title_snapshot", line.title},
                                                          {"price", line.price},
                                                          {"commission_amount", line.commission}}));
        }
        return id;
    }

    // Records a payment for a visit, for a sold package or for nothing in particular. An empty
    // QVariant as appointmentId is stored as NULL, and callers selling a package pass the sale's
    // id as sourceId.
    qint64 payment(qint64 customer, const QVariant& appointmentId, qint64 amount, const QString& method,
                   const QString& paidAt, const QString& sourceType = "service",
                   const QVariant& sourceId = {}) {
        // The source id falls back to the appointment's id when none is given. For p1 both columns
        // hold A1's id; for p4 the appointment is NULL and the source is the sale; for p6 both are
        // NULL.
        return sql().insert("payments",
                            Row::of({{"customer_id", customer},
                                     {"appointment_id", appointmentId},
                                     {"amount", amount},
                                     {"method", method},
                                     {"paid_at", stamp(paidAt)},
                                     {"source_type", sourceType},
                                     {"source_id", sourceId.isNull() ? appointmentId : sourceId}}));
    }

    // The amount is positive for every kind. Whether it is money in or money out follows from the
    // kind alone, which is what makes changing the kind a useful write in the list below.
    qint64 settlement(qint64 member, const QString& kind, qint64 amount, const QString& method,
                      const QString& paidAt) {
        return sql().insert("staff_settlements", Row::of({{"staff_id", member},
                                                          {"kind", kind},
                                                          {"amount", amount},
                                                          {"paid_at", stamp(paidAt)},
                                                          {"method", method}}));
    }

    qint64 expense(const QString& title, qint64 amount, const QString& expenseAt) {
        return sql().insert(
            "expenses", Row::of({{"title", title}, {"amount", amount}, {"expense_at", stamp(expenseAt)}}));
    }

    // The quantity is positive in both directions and type tells "in" from "out". The three
    // trailing links default to NULL: the visit, its line, and the earlier move that this one
    // takes back.
    qint64 move(qint64 item, const QString& type, double quantity, qint64 unitCost, const QString& movedAt,
                const QString& reason, const QVariant& appointmentId = {}, const QVariant& line = {},
                const QVariant& reverses = {}) {
        return sql().insert("inventory_moves", Row::of({{"item_id", item},
                                                        {"type", type},
                                                        {"quantity", quantity},
                                                        {"unit_cost", unitCost},
                                                        {"moved_at", stamp(movedAt)},
                                                        {"appointment_id", appointmentId},
                                                        {"appointment_service_id", line},
                                                        {"reason", reason},
                                                        {"reverses_move_id", reverses}}));
    }

    // Not owned. Tests declare the fixture before the Salon, so it is destroyed after it.
    SalonFixture& m_fx;
};

// A write to the hand-worked salon that changes what the money views hold.
struct MoneyWrite {
    // Also the name of the test row, so it should say what changed: it is what a failing run
    // prints.
    const char* name;
    // Receives the ids and the connection to write through. Apart from the chained rows of the
    // debt and period tests, it runs once on a freshly built salon, so it may count on the amounts
    // set up there.
    std::function<void(Salon&, SqlDatabase&)> apply;
};

// Built on first use and kept for the whole run, so the references and names handed out stay
// valid. Test rows carry a position in this list rather than the write itself, and the chained
// rows apply the list from first to last, so the order of entries is part of what those rows test.
const QList<MoneyWrite>& moneyWrites() {
    static const QList<MoneyWrite> writes{
        {"a payment for the renter's appointment",
         [](Salon& s, SqlDatabase& db) {
             // Money for the renter's visit must stay out of the salon's income, however many
             // payments there are. Method and source type are left out, so the table's own
             // defaults apply.
             db.insert("payments", Row::of({{"customer_id", s.maryam},
                                            {"appointment_id", s.a3},
                                            {"amount", 250000},
                                            {"paid_at", "2025-04-24T12:00:00.000"}}));
         }},
        {"the renter turns to commission",
         [](Salon& s, SqlDatabase& db) {
             // No payment row is touched here, yet the one for A3 may change sides. Kept sums that
             // only watched the payments table would miss it.
             db.rawUpdate("UPDATE staff SET work_type = 'percent' WHERE id = ?", {s.negar});
         }},
        {"a commission member turns to chair rent",
         [](Salon& s, SqlDatabase& db) {
             // The opposite direction, with several payments at once: A0, A1 and A7 are all hers,
             // 500,000 + 1,800,000 + 500,000 = 2,800,000, spread over three hours and two
             // customers.
             db.rawUpdate("UPDATE staff SET work_type = 'rent' WHERE id = ?", {s.mina});
         }},
        {"an appointment moves to the renter",
         [](Salon& s, SqlDatabase& db) {
             // Changes who served the visit while its payment of 500,000 stays as it is, so the
             // kept money has to follow the appointments table too.
             db.rawUpdate("UPDATE appointments SET staff_id = ? WHERE id = ?", {s.negar, s.a7});
         }},
        {"the renter's appointment moves to salary staff",
         [](Salon& s, SqlDatabase& db) {
             db.rawUpdate("UPDATE appointments SET staff_id = ? WHERE id = ?", {s.leila, s.a3});
         }},
        {"a new appointment of the renter takes over no payment",
         [](Salon& s, SqlDatabase& db) {
             // An appointment with no payment. Adding it must leave the money as it was.
             db.insert("appointments", Row::of({{"customer_id", s.sara},
                                                {"staff_id", s.negar},
                                                {"start_at", "2025-05-03T10:00:00.000"},
                                                {"end_at", "2025-05-03T11:00:00.000"}}));
         }},
        {"a payment moves in time and amount",
         [](Salon& s, SqlDatabase& db) {
             // Changes time and amount in one statement: the hour of 23 April 15:00 has to lose
             // 500,000 and the hour of 30 April 18:00 has to gain 650,000. The new time is also
             // the instant at which one of the trend periods both starts and ends.
             db.rawUpdate("UPDATE payments SET paid_at = ?, amount = ? WHERE id = ?",
                          {"2025-04-30T18:15:00.000", 650000, s.p2});
         }},
        {"a payment moves to the renter's appointment",
         [](Salon& s, SqlDatabase& db) {
             // The payment keeps its customer and its time, but now belongs to a visit of the
             // renter.
             db.rawUpdate("UPDATE payments SET appointment_id = ? WHERE id = ?", {s.a3, s.p1});
         }},
        {"a payment is removed",
         [](Salon& s, SqlDatabase& db) { db.rawDelete("DELETE FROM payments WHERE id = ?", {s.p6}); }},
        {"the renter's appointment goes with its payment",
         [](Salon& s, SqlDatabase& db) {
             // The payments go first, so that none is left pointing at the appointment when it is
             // removed. In the chained row p1 has been moved to A3 by an earlier entry and is
             // deleted here too.
             db.rawDelete("DELETE FROM payments WHERE appointment_id = ?", {s.a3});
             db.rawDelete("DELETE FROM appointments WHERE id = ?", {s.a3});
         }},
        {"an expense moves to the last instant of a day",
         [](Salon& s, SqlDatabase& db) {
             // Moves the rent of the shop from the hour of 09:00 to the last millisecond of the
             // same day and raises it by 200,000. The hour changes and the date does not, so an
             // hourly and a daily trend react differently.
             db.rawUpdate("UPDATE expenses SET amount = ?, expense_at = ? WHERE id = ?",
                          {4200000, "2025-04-21T23:59:59.999", s.shopRent});
         }},
        {"an expense is removed",
         [](Salon& s, SqlDatabase& db) { db.rawDelete("DELETE FROM expenses WHERE id = ?", {s.bill}); }},
        {"a rent settlement becomes a commission one",
         [](Salon& s, SqlDatabase& db) {
             // The amount of 3,000,000 stays, but the row turns from money received into money
             // paid, so income and expense both have to move.
             db.rawUpdate("UPDATE staff_settlements SET kind = 'percent' WHERE id = ?", {s.rent});
         }},
        {"a salary settlement moves to another member and day",
         [](Salon& s, SqlDatabase& db) {
             // The new time falls in the last hour of kMonth's final day, so the amount stays
             // inside the month while its day and its member change.
             db.rawUpdate("UPDATE staff_settlements SET staff_id = ?, paid_at = ? WHERE id = ?",
                          {s.roya, "2025-05-21T23:00:00.000", s.salary});
         }},
        {"a settlement is removed",
         [](Salon& s, SqlDatabase& db) {
             db.rawDelete("DELETE FROM staff_settlements WHERE id = ?", {s.commission});
         }},
        {"a new renter pays rent on the first instant of the month",
         [](Salon& s, SqlDatabase& db) {
             // Puts money on both edges of the month: a rent at its first instant and a payment at
             // its last millisecond. The payment's amount is 0, which tells a row that exists from
             // a sum that changes.
             const qint64 renter = db.insert("staff", Row::of({{"name", "ترانه"}, {"work_type", "rent"}}));
             db.insert("staff_settlements", Row::of({{"staff_id", renter},
                                                     {"kind", "rent"},
                                                     {"amount", 2000000},
                                                     {"paid_at", "2025-04-21T00:00:00.000"},
                                                     {"method", "cash"}}));
             db.insert(
                 "payments",
                 Row::of({{"customer_id", s.zahra}, {"amount", 0}, {"paid_at", "2025-05-21T23:59:59.999"}}));
         }},
        {"a payment moves to another customer",
         [](Salon& s, SqlDatabase& db) {
             // 1,800,000 has to leave what sara has paid and be added to zahra's 100,000. The
             // salon's income by hour is the same before and after.
             db.rawUpdate("UPDATE payments SET customer_id = ? WHERE id = ?", {s.zahra, s.p1});
         }},
        {"a payment loses its customer",
         [](Salon& s, SqlDatabase& db) {
             // The 500,000 stays in the salon's income but belongs to no customer. Sums per
             // customer must drop it instead of gathering it under an empty id.
             db.rawUpdate("UPDATE payments SET customer_id = NULL WHERE id = ?", {s.p7});
         }},
        {"the renter's payment moves to another customer",
         [](Salon& s, SqlDatabase& db) {
             // The payment for A3 is the renter's, so neither customer's total may change,
             // although a customer id does.
             db.rawUpdate("UPDATE payments SET customer_id = ? WHERE appointment_id = ?", {s.sara, s.a3});
         }},
        {"a staff member without settlements goes",
         [](Salon& s, SqlDatabase& db) {
             // Adds a renter and removes them again with no appointment or settlement in between,
             // so the figures must come out unchanged.
             const qint64 gone = db.insert("staff", Row::of({{"name", "موقت"}, {"work_type", "rent"}}));
             db.rawDelete("DELETE FROM staff WHERE id = ?", {gone});
             Q_UNUSED(s);
         }},
    };
    return writes;
}

// The catalogue package of the salon's sold package.
qint64 packageOf(Salon& s, SqlDatabase& db) {
    // Read from the sale, not stored in Salon, because one of the writes moves the sale to another
    // catalogue package.
    return db.rawQueryValue("SELECT package_id FROM customer_packages WHERE id = ?", {s.soldPackage})
        .toLongLong();
}

// Writes that open, settle or move a service or package debt, beside the money writes above.
const QList<MoneyWrite>& debtWrites() {
    // The first entry has to stay first: openDebtOfAShrunkPayment applies debtWrites()[0] and
    // compares with numbers worked out for it. In the chained rows these entries run after the
    // money writes, on a salon that those have already changed.
    static const QList<MoneyWrite> writes{
        {"a done appointment's payment shrinks",
         [](Salon& s, SqlDatabase& db) {
             // A0 then has 200,000 of its 500,000 paid and owes 300,000.
             db.rawUpdate("UPDATE payments SET amount = 200000 WHERE id = ?", {s.p5});
         }},
        {"a service payment becomes a package payment",
         [](Salon& s, SqlDatabase& db) {
             // Only the type changes. The payment still holds A2's id as its source, so it now
             // names a sale by an appointment's number, and A2 is left without a service payment.
             db.rawUpdate("UPDATE payments SET source_type = 'package' WHERE id = ?", {s.p2});
         }},
        {"a partly paid appointment is cancelled",
         [](Salon& s, SqlDatabase& db) {
             // First opens a debt of 1,000,000 on A1, then cancels the visit. A cancelled visit
             // owes nothing, as A4 shows, so the debt opened by the first statement has to go with
             // the second.
             db.rawUpdate("UPDATE payments SET amount = 800000 WHERE id = ?", {s.p1});
             db.rawUpdate("UPDATE appointments SET status = 'cancelled' WHERE id = ?", {s.a1});
         }},
        {"a cancelled appointment turns out done",
         [](Salon&, SqlDatabase& db) {
             // Finds the visit by status because its id is not kept. On a fresh salon this is A4
             // alone, unpaid with a total of 500,000; in the chained row A1, cancelled by the
             // entry before, becomes done again as well.
             db.rawUpdate("UPDATE appointments SET status = 'done' WHERE status = 'cancelled'");
         }},
        {"a done appointment is booked unpaid",
         [](Salon& s, SqlDatabase& db) {
             // Inserted as done in a single step, so the debt of 700,000 must appear on insert and
             // not only when a status changes. The visit has no lines, so there is no service
             // title to show with the debt.
             db.insert("appointments", Row::of({{"customer_id", s.zahra},
                                                {"staff_id", s.mina},
                                                {"start_at", "2025-05-03T10:00:00.000"},
                                                {"end_at", "2025-05-03T11:00:00.000"},
                                                {"status", "done"},
                                                {"total_amount", 700000}}));
         }},
        {"a done appointment's total grows",
         [](Salon& s, SqlDatabase& db) {
             // The payment stays at 500,000 while the total becomes 900,000, which leaves 400,000
             // open.
             db.rawUpdate("UPDATE appointments SET total_amount = 900000 WHERE id = ?", {s.a7});
         }},
        {"an unpaid appointment moves to the renter and back",
         [](Salon& s, SqlDatabase& db) {
             db.rawDelete("DELETE FROM payments WHERE id = ?", {s.p7});
             db.rawUpdate("UPDATE appointments SET staff_id = ? WHERE id = ?", {s.negar, s.a7});
             db.rawUpdate("UPDATE appointments SET staff_id = ? WHERE id = ?", {s.leila, s.a0});
         }},
        {"the renter of an unpaid appointment turns to salary",
         [](Salon& s, SqlDatabase& db) {
             // Takes the payment of A3 away while the visit is still the renter's, then changes
             // the member's work type. The 1,500,000 can become the salon's claim only through the
             // second statement, which touches neither the visit nor a payment.
             db.rawDelete("DELETE FROM payments WHERE appointment_id = ?", {s.a3});
             db.rawUpdate("UPDATE staff SET work_type = 'fixed' WHERE id = ?", {s.negar});
         }},
        {"an unpaid appointment's member turns to chair rent",
         [](Salon& s, SqlDatabase& db) {
             // Leaves 1,799,900 of A1 open and then turns its member into a renter, so an existing
             // debt has to disappear through a change in the staff table.
             db.rawUpdate("UPDATE payments SET amount = 100 WHERE id = ?", {s.p1});
             db.rawUpdate("UPDATE staff SET work_type = 'rent' WHERE id = ?", {s.mina});
         }},
        {"an unpaid appointment is removed",
         [](Salon& s, SqlDatabase& db) {
             // Payment and lines go before the appointment they belong to. After the first
             // statement A7 owes its full 500,000, and the last one has to remove that debt again.
             db.rawDelete("DELETE FROM payments WHERE id = ?", {s.p7});
             db.rawDelete("DELETE FROM appointment_services WHERE appointment_id = ?", {s.a7});
             db.rawDelete("DELETE FROM appointments WHERE id = ?", {s.a7});
         }},
        {"a payment moves between done appointments",
         [](Salon& s, SqlDatabase& db) {
             // One update concerns two visits: A2 loses its 500,000 and A0, already paid, receives
             // it. Looking only at the new appointment would miss the debt on the old one.
             db.rawUpdate("UPDATE payments SET appointment_id = ? WHERE id = ?", {s.a0, s.p2});
         }},
        {"a package payment shrinks",
         [](Salon& s, SqlDatabase& db) {
             // 1,200,000 of the 2,000,000 remain paid, so 800,000 of the sale are open.
             db.rawUpdate("UPDATE payments SET amount = 1200000 WHERE id = ?", {s.p4});
         }},
        {"a package payment becomes a service payment",
         [](Salon& s, SqlDatabase& db) {
             // The payment has no appointment, so as a service payment it covers no visit, and the
             // sale it used to cover is left unpaid.
             db.rawUpdate("UPDATE payments SET source_type = 'service' WHERE id = ?", {s.p4});
         }},
        {"a package payment moves to a package sold unpaid",
         [](Salon& s, SqlDatabase& db) {
             // A second sale of the same package, to zahra and without a payment. It is open from
             // the moment it is inserted until the next statement gives it p4.
             const qint64 sale =
                 db.insert("customer_packages", Row::of({{"customer_id", s.zahra},
                                                         {"package_id", packageOf(s, db)},
                                                         {"bought_at", "2025-05-02T12:00:00.000"},
                                                         {"expires_at", "2025-08-02T12:00:00.000"},
                                                         {"price_paid", 2000000}}));
             // The payment changes sales: the new one is settled and sara's becomes open by its
             // full 2,000,000.
             db.rawUpdate("UPDATE payments SET source_id = ? WHERE id = ?", {sale, s.p4});
         }},
        {"a paid sale goes, its payment stays",
         [](Salon& s, SqlDatabase& db) {
             // p4 keeps the id of a sale that no longer exists. The money was still received, but
             // there is nothing left that could be owed on it.
             db.rawDelete("DELETE FROM customer_packages WHERE id = ?", {s.soldPackage});
         }},
        {"a sale moves to a dearer package",
         [](Salon& s, SqlDatabase& db) {
             // The sale moves to a package of 2,600,000 with 2,000,000 paid, so 600,000 become
             // open without any change to a payment.
             const qint64 silver =
                 db.insert("commercial_packages", Row::of({{"title", "ویژه"}, {"price", 2600000}}));
             db.rawUpdate("UPDATE customer_packages SET package_id = ?, price_paid = 2600000 WHERE id = ?",
                          {silver, s.soldPackage});
         }},
        {"the catalogue price rises with its sale's",
         [](Salon& s, SqlDatabase& db) {
             // Read once, before the updates, and used for both, so the catalogue row and its
             // sales are changed together. With 2,000,000 paid of 2,500,000, the sale owes
             // 500,000.
             const qint64 package = packageOf(s, db);
             db.rawUpdate("UPDATE commercial_packages SET price = 2500000 WHERE id = ?", {package});
             db.rawUpdate("UPDATE customer_packages SET price_paid = 2500000 WHERE package_id = ?",
                          {package});
         }},
        {"the catalogue package goes",
         [](Salon& s, SqlDatabase& db) {
             db.rawDelete("DELETE FROM commercial_packages WHERE id = ?", {packageOf(s, db)});
         }},
    };
    return writes;
}

// Writes that move, add or drop a customer's done visits, beside the writes above.
const QList<MoneyWrite>& visitWrites() {
    // These entries are aimed at what is kept about each customer's done visits: how many, which
    // is the last, its last service and their value. They are reached only through anyWrite(); the
    // debt and period tests stop after the debt writes.
    static const QList<MoneyWrite> writes{
        {"a done visit moves to another customer",
         [](Salon& s, SqlDatabase& db) {
             // A7 becomes zahra's first done visit and maryam's last falls back to A3, so two
             // customers change at once. The payment stays in maryam's name.
             db.rawUpdate("UPDATE appointments SET customer_id = ? WHERE id = ?", {s.zahra, s.a7});
         }},
        {"a customer's first visit becomes their last",
         [](Salon& s, SqlDatabase& db) {
             // A0 moves from 10 April to 20 May and so passes A1 of 22 April. The last visit and
             // its service have to be found anew, while the number of visits stays at two.
             db.rawUpdate("UPDATE appointments SET start_at = ? WHERE id = ?",
                          {"2025-05-20T10:00:00.000", s.a0});
         }},
        {"a visit is marked done ahead of its time",
         [](Salon& s, SqlDatabase& db) {
             // Lies after both moments the test asks at, 10 May and 29 June 2025, so the last
             // visit is in the future for either reading.
             db.insert("appointments", Row::of({{"customer_id", s.maryam},
                                                {"staff_id", s.mina},
                                                {"start_at", "2025-09-01T10:00:00.000"},
                                                {"end_at", "2025-09-01T11:00:00.000"},
                                                {"status", "done"},
                                                {"total_amount", 300000}}));
         }},
        {"two done visits at the same moment",
         [](Salon& s, SqlDatabase& db) {
             // Starts at the same instant as A1, also for sara, with a different member and
             // service. Both readings have to settle the tie for the last visit in the same way,
             // or the last service would differ.
             const qint64 twin = db.insert("appointments", Row::of({{"customer_id", s.sara},
                                                                    {"staff_id", s.leila},
                                                                    {"start_at", "2025-04-22T10:00:00.000"},
                                                                    {"end_at", "2025-04-22T11:00:00.000"},
                                                                    {"status", "done"},
                                                                    {"total_amount", 400000}}));
             db.insert("appointment_services", Row::of({{"appointment_id", twin},
                                                        {"service_id", s.special},
                                                        {"title_snapshot", "کوتاهی ویژه"},
                                                        {"price", 400000}}));
         }},
        {"a customer's only done visit is undone",
         [](Salon& s, SqlDatabase& db) {
             // Takes every visit of maryam, which is A2, A3 and A7, out of the done ones in one
             // statement. She is left with payments but without a done visit.
             db.rawUpdate("UPDATE appointments SET status = 'reserved' WHERE customer_id = ?", {s.maryam});
         }},
        {"the last visit's last line is renamed",
         [](Salon& s, SqlDatabase& db) {
             // Renames both lines of A1, so the name of the last service changes whichever line is
             // taken as the last one. Neither the visit nor its total is touched.
             db.rawUpdate(
                 "UPDATE appointment_services SET title_snapshot = 'رنگ و مش' WHERE appointment_id = ?",
                 {s.a1});
         }},
        {"the last visit's lines go",
         [](Salon& s, SqlDatabase& db) {
             // The stock moves of A1 point at the line that consumed the material. They let go of
             // the visit and the line first, so that no move refers to a line deleted by the next
             // statement.
             db.rawUpdate(
                 "UPDATE inventory_moves SET appointment_id = NULL, appointment_service_id = NULL "
                 "WHERE appointment_id = ?",
                 {s.a1});
             db.rawDelete("DELETE FROM appointment_services WHERE appointment_id = ?", {s.a1});
         }},
        {"a line moves to an earlier visit",
         [](Salon& s, SqlDatabase& db) {
             // The line of A7 goes to A0. Maryam's last visit stays done but has no lines, and
             // sara's older visit gains a second one.
             db.rawUpdate("UPDATE appointment_services SET appointment_id = ? WHERE appointment_id = ?",
                          {s.a0, s.a7});
         }},
        {"a customer's first visit is removed",
         [](Salon& s, SqlDatabase& db) {
             // Removes A0 from the children up: payments, lines, then the visit. Sara keeps A1 as
             // her only done visit.
             db.rawDelete("DELETE FROM payments WHERE appointment_id = ?", {s.a0});
             db.rawDelete("DELETE FROM appointment_services WHERE appointment_id = ?", {s.a0});
             db.rawDelete("DELETE FROM appointments WHERE id = ?", {s.a0});
         }},
    };
    return writes;
}

// Every write above by one index: the money writes, then the debt writes, then the visit writes.
const MoneyWrite& anyWrite(qsizetype index) {
    // Walks the three lists and subtracts the size of those it passes. With 20 money writes, index
    // 22 skips the first list and becomes 2 in the second, the partly paid appointment that is
    // cancelled. The index must not be negative.
    for (const QList<MoneyWrite>* writes : {&moneyWrites(), &debtWrites(), &visitWrites()}) {
        if (index < writes->size()) {
            return (*writes)[index];
        }
        index -= writes->size();
    }
    // Reached only by an index past the last list. qFatal ends the program, which is why no return
    // follows.
    qFatal("no write %lld", static_cast<long long>(index));
}

// The upper bound for anyWrite(). It has to add up the same lists that anyWrite() walks, or rows
// would be skipped or run past the end.
qsizetype writeCount() {
    return moneyWrites().size() + debtWrites().size() + visitWrites().size();
}

// The periods the trend is asked for: whole days, months and a year, and periods that start or end
// inside an hour.
struct TrendPeriod {
    // Start of the span; together with the end it need not match a whole hour, day or month.
    QDateTime from;
    QDateTime to;
    // Chooses the size of the buckets and not the span: "day" groups by hour, "month" by date and
    // "year" by Gregorian month. The same month is asked for with two of them.
    QString period;
};

QList<TrendPeriod> trendPeriods() {
    // The day with both an expense at 09:00 and a payment at 11:00, the two instants that the
    // periods cut inside an hour are built around.
    const Period day = dayPeriod(QDate(2025, 4, 22));
    const Period year = jalaliYearPeriod(kNow.date());
    // The odd spans probe sums kept per hour. From 09:30 to 11:30 the purchase of 09:00 is outside
    // although its hour is cut, and the payment of 11:00 is inside. From 11:00 to 11:30 no whole
    // hour exists. One span has no length, and others start or end exactly when money moved, so
    // both readings must treat their edges alike.
    return {
        {day.from, day.to, "day"},
        {kMonth.from, kMonth.to, "month"},
        {kMonth.from, kMonth.to, "year"},
        {year.from, year.to, "year"},
        {at("2025-04-22T11:00"), at("2025-04-27T10:00"), "month"},
        {at("2025-04-22T09:30"), at("2025-04-22T11:30"), "day"},
        {at("2025-04-22T11:00"), at("2025-04-22T11:30"), "day"},
        {at("2025-04-30T18:15"), at("2025-04-30T18:15"), "day"},
        {at("2025-04-22T09:30"), at("2025-04-28T10:30"), "month"},
        {at("2025-04-21T09:00"), at("2025-04-23T15:00"), "month"},
    };
}

// Makes one text per row with the chosen columns in the order of the keys, joined by "|". NULL is
// written out, so it differs from an empty text: a missing category reads "NULL" and an empty note
// leaves nothing between two bars. The order of rows is kept and so is part of what a comparison
// checks.
QStringList fields(const Rows& rows, const QStringList& keys) {
    QStringList texts;
    for (const Row& row : rows) {
        QStringList parts;
        for (const QString& key : keys) {
            parts << (row.value(key).isNull() ? QString("NULL") : rowText(row, key));
        }
        texts << parts.join('|');
    }
    return texts;
}

// What each customer paid as kept by the local file, and as summed afresh from the view.
QStringList keptPaid(SalonFixture& fx) {
    // Customers with a sum of zero are left out, here and in the query below. Once a customer's
    // only payment is removed, a kept row may stand at 0 where the view has no row; both mean that
    // nothing was paid.
    return fx.column(
        "SELECT customer_id || '|' || paid FROM customer_paid WHERE paid <> 0 ORDER BY customer_id");
}
// Payments without a customer are skipped, since the kept figures are per customer. The order by
// id matches the query above, so the two lists can be compared as they are.
QStringList summedPaid(SalonFixture& fx) {
    return fx.column(
        "SELECT customer_id || '|' || SUM(amount) FROM salon_payments WHERE customer_id IS NOT NULL "
        "GROUP BY customer_id HAVING SUM(amount) <> 0 ORDER BY customer_id");
}

// Every open debt as the customers' screens read it: the list, the total and each customer's.
QStringList openDebts(AppDatabase& store, const QList<qint64>& customers) {
    // Reads the debts along three ways into one list: the receivables, their total and then each
    // customer's own. A total that disagrees with its parts in only one of the readings is caught
    // as well.
    CustomerStore debts(store);
    const QStringList keys{"source_type", "source_id",    "customer_id", "customer_name",
                           "start_at",    "total_amount", "paid",        "service_title"};
    QStringList texts = fields(debts.receivables(), keys);
    texts << QString::number(debts.totalCustomerDebt());
    // The customers are asked in the order given, so both calls of a comparison have to pass the
    // same list.
    for (const qint64 customer : customers) {
        texts << fields(debts.customerDebts(customer),
                        {"source_type", "source_id", "total_amount", "paid", "title", "date"});
    }
    return texts;
}

// Every figure of a period that counts or reads its visits: the advanced dashboard's (those of a
// period chip: the standing ones have tests of their own), the profit reports, the financial summary
// and each staff member's visits.
QStringList visitFigures(AppDatabase& store, const Period& period, const QList<qint64>& staff) {
    // The standing figures are passed in empty, so they are the same in every reading and cannot
    // hide or cause a difference.
    const DashboardFigures dashboard = readDashboardFigures(store, period, StandingFigures{});
    // The average is printed with 17 significant digits, enough to tell any two different doubles
    // apart. Both readings must therefore give exactly the same number, not just a similar one.
    QStringList texts{describeRow(dashboard.current), describeRow(dashboard.previous),
                      QString::number(dashboard.averageVisit, 'g', 17), describeRow(dashboard.mix)};
    for (const Rows* rows : {&dashboard.services, &dashboard.staff, &dashboard.hours, &dashboard.weekdays}) {
        texts << describeRows(*rows);
    }
    // The same visits are read again through other code paths: the profit reports, the summary's
    // staff list and the details of each member. An index that gave a wrong set of visits to just
    // one of these queries would show here.
    ProfitAnalytics analytics(store);
    texts << describeRow(analytics.realProfitReport(period.from, period.to))
          << describeRows(analytics.serviceProfitability(period.from, period.to));
    const FinancialSummary summary = CashFigures(store).financialSummary(period.from, period.to);
    texts << describeRow(summary.figures) << describeRows(summary.staff);
    for (const qint64 member : staff) {
        texts << describeRows(StaffRoster(store).staffActivityDetails(member, period.from, period.to));
    }
    return texts;
}

}  // namespace

// Each test builds its own clock, fixture and data, so tests can run alone and in any order. A
// slot whose name ends in _data supplies the rows for the slot of the same name without it, by the
// rule of Qt Test.
class TestSalonFigures : public QObject {
    Q_OBJECT

private slots:
    // Income is 1,800,000 + 500,000 + 2,000,000 + 100,000 + 500,000 from payments and 3,000,000
    // rent, 7,900,000 in all. Expenses are 4,000,000 + 900,000 + 6,000,000 + 200,000 = 11,100,000.
    // Six visits start in the month, and the missed one is counted with the cancelled one.
    void dashboardOfTheMonth() {
        PinnedClock clock(kNow);
        SalonFixture fx;
        Salon salon(fx);
        QCOMPARE(
            describeRow(CashFigures(fx.db()).dashboard(kMonth.from, kMonth.to)),
            QString("income=7900000|expenses=11100000|profit=-3200000|appointments=6|done=4|cancelled=2"));
    }

    // Checks the summary from the top down: the totals, the staff, then the single payments and
    // expenses behind them.
    void financialSummaryOfTheMonth() {
        PinnedClock clock(kNow);
        SalonFixture fx;
        Salon s(fx);
        const FinancialSummary summary = CashFigures(fx.db()).financialSummary(kMonth.from, kMonth.to);
        // The columns by method add up to 7,800,000 and their counts to 5, while the total is
        // 7,900,000 over 6 payments: the difference is the one with the unknown method. Cash is
        // A2's 500,000 plus the rent. Three customers paid in the month, but the expected count is
        // two, which matches those with a done visit.
        QCOMPARE(
            describeRow(summary.figures),
            QString("total=7900000|cash=3500000|card=1800000|bank=2000000|online=500000|other=0|"
                    "cash_count=2|card_count=1|bank_count=1|online_count=1|other_count=0|payment_count=6|"
                    "expenses=11100000|net_cash=-3200000|customers=2"));
        // The renter's services earn the salon nothing; لیلا's frozen commission is not owed on a salary.
        QCOMPARE(fields(summary.staff, {"name", "work_type", "monthly_rent", "fixed_salary", "visits",
                                        "revenue", "commission"}),
                 QStringList({"مینا|percent|0|0|2|2500000|250000", "لیلا|fixed|0|6000000|1|500000|0",
                              "نگار|rent|3000000|0|1|0|0"}));
        // Newest first. The rent appears among the payments with a negated id, no customer and the
        // renter as its staff member, and the renter's own payment for A3 is absent. The last row
        // joins the titles of both lines of A1, while the package and the loose payment have fixed
        // titles.
        QCOMPARE(
            describeRows(summary.details),
            QStringList({
                QString("payment_id=%1|customer_id=%2|appointment_id=%3|paid_at=2025-05-01T11:30:00.000|"
                        "amount=500000|method=online|customer_name=مریم|staff_id=%4|staff_name=مینا|"
                        "service_title=کوتاهی مو")
                    .arg(s.p7)
                    .arg(s.maryam)
                    .arg(s.a7)
                    .arg(s.mina),
                QString("payment_id=%1|customer_id=NULL|appointment_id=NULL|paid_at=2025-04-27T10:00:00.000|"
                        "amount=3000000|method=cash|customer_name=NULL|staff_id=%2|staff_name=نگار|"
                        "service_title=دریافت اجاره صندلی")
                    .arg(-s.rent)
                    .arg(s.negar),
                QString("payment_id=%1|customer_id=%2|appointment_id=NULL|paid_at=2025-04-26T16:00:00.000|"
                        "amount=100000|method=crypto|customer_name=زهرا|staff_id=NULL|staff_name=NULL|"
                        "service_title=پرداخت")
                    .arg(s.p6)
                    .arg(s.zahra),
                QString("payment_id=%1|customer_id=%2|appointment_id=NULL|paid_at=2025-04-25T12:00:00.000|"
                        "amount=2000000|method=bank|customer_name=سارا|staff_id=NULL|staff_name=NULL|"
                        "service_title=خرید پکیج")
                    .arg(s.p4)
                    .arg(s.sara),
                QString("payment_id=%1|customer_id=%2|appointment_id=%3|paid_at=2025-04-23T15:00:00.000|"
                        "amount=500000|method=cash|customer_name=مریم|staff_id=%4|staff_name=لیلا|"
                        "service_title=کوتاهی مو")
                    .arg(s.p2)
                    .arg(s.maryam)
                    .arg(s.a2)
                    .arg(s.leila),
                QString("payment_id=%1|customer_id=%2|appointment_id=%3|paid_at=2025-04-22T11:00:00.000|"
                        "amount=1800000|method=card|customer_name=سارا|staff_id=%4|staff_name=مینا|"
                        "service_title=کوتاهی مو، رنگ مو")
                    .arg(s.p1)
                    .arg(s.sara)
                    .arg(s.a1)
                    .arg(s.mina),
            }));
        // Settlements get a title made from their kind and the member's name, and a negated id
        // that cannot collide with an expense's. Only the material payment carries the flag and
        // the purchase id. The bill of 1 April is outside the month.
        QCOMPARE(
            fields(summary.expenseDetails,
                   {"id", "category_id", "title", "amount", "material_purchase", "purchase_id"}),
            QStringList({QString("%1|NULL|پرداخت پورسانت: مینا|200000|0|NULL").arg(-s.commission),
                         QString("%1|NULL|پرداخت حقوق: لیلا|6000000|0|NULL").arg(-s.salary),
                         QString("%1|NULL|خرید مواد: رنگ|900000|1|%2").arg(s.materialPayment).arg(s.purchase),
                         QString("%1|NULL|اجاره مغازه|4000000|0|NULL").arg(s.shopRent)}));
        // The summary reports whether its lists agree with its totals: the payments listed here
        // add up to 7,900,000 and the expenses to 11,100,000.
        QVERIFY(summary.paymentsMatch);
        QVERIFY(summary.expensesMatch);
    }

    void financialTrendBuckets_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QStringList>("expected");  // bucket|income|expense
        // Hours are two-digit texts, and hours in which no money moved have no bucket.
        QTest::newRow("a day by hour")
            << QDate(2025, 4, 22) << "day" << QStringList({"09|0|900000", "11|1800000|0"});
        // Each day holds what was received and paid on it. 22 April shows both in one bucket, and
        // 24 April is missing because its only payment is the renter's.
        QTest::newRow("a Jalali month by Gregorian date")
            << QDate(2025, 5, 10) << "month"
            << QStringList({"2025-04-21|0|4000000", "2025-04-22|1800000|900000", "2025-04-23|500000|0",
                            "2025-04-25|2000000|0", "2025-04-26|100000|0", "2025-04-27|3000000|0",
                            "2025-04-28|0|6000000", "2025-04-29|0|200000", "2025-05-01|500000|0"});
        // April collects 1,800,000 + 500,000 + 2,000,000 + 100,000 + 3,000,000 = 7,400,000 and the
        // expenses of the month, leaving A7's 500,000 for May. One Jalali month thus spans two
        // buckets.
        QTest::newRow("a Jalali month by Gregorian month")
            << QDate(2025, 5, 10) << "year" << QStringList({"2025-04|7400000|11100000", "2025-05|500000|0"});
    }

    void financialTrendBuckets() {
        QFETCH(QDate, day);
        QFETCH(QString, period);
        QFETCH(QStringList, expected);
        PinnedClock clock(kNow);
        SalonFixture fx;
        Salon salon(fx);
        // Only the hourly row asks for a single day. The "year" row also uses the Jalali month,
        // since the word selects the buckets and not the length of the range.
        const Period range = period == "day" ? dayPeriod(day) : jalaliMonthPeriod(day);
        QCOMPARE(fields(CashFigures(fx.db()).financialTrend(range.from, range.to, period),
                        {"bucket", "income", "expense"}),
                 expected);
    }

    // The local trend and dashboard read the money kept per hour; the shared account's (the same file
    // through the views alone) is the answer they must give after any write.
    void keptMoneyFollowsEveryWrite_data() {
        QTest::addColumn<int>("write");
        // The index -1 stands for no write: the two readings have to agree on the untouched salon
        // before a later difference can be blamed on a write.
        QTest::newRow("as built") << -1;
        for (qsizetype i = 0; i < moneyWrites().size(); ++i) {
            QTest::newRow(moneyWrites()[i].name) << int(i);
        }
    }

    void keptMoneyFollowsEveryWrite() {
        QFETCH(int, write);
        PinnedClock clock(kNow);
        SalonFixture fx;
        Salon s(fx);
        // A second store on the same file, opened before the write. The write goes through the
        // fixture's connection, so this one also has to see changes made after it was opened.
        AppDatabase viewsOnly(fx.db().databasePath(), AppMode::SharedAccount);
        if (write >= 0) {
            moneyWrites()[write].apply(s, fx.sql());
        }
        // Every period is read after the same single write. The trend is compared bucket by bucket
        // and the dashboard by its totals, so an error that cancels out within a period is still
        // found in the buckets.
        for (const TrendPeriod& range : trendPeriods()) {
            const QStringList keys{"bucket", "income", "expense"};
            const QStringList expected =
                fields(CashFigures(viewsOnly).financialTrend(range.from, range.to, range.period), keys);
            QCOMPARE(fields(CashFigures(fx.db()).financialTrend(range.from, range.to, range.period), keys),
                     expected);
            QCOMPARE(describeRow(CashFigures(fx.db()).dashboard(range.from, range.to)),
                     describeRow(CashFigures(viewsOnly).dashboard(range.from, range.to)));
        }
    }

    // The club list reads what each customer paid as kept by the local file; the sums over the
    // view and the shared account's list (the same file through the views alone) must agree.
    void clubTotalsFollowEveryWrite_data() { keptMoneyFollowsEveryWrite_data(); }

    void clubTotalsFollowEveryWrite() {
        QFETCH(int, write);
        PinnedClock clock(kNow);
        SalonFixture fx;
        Salon s(fx);
        // One point for each unit spent, so a difference of even one unit in what a customer paid
        // changes the points and does not vanish in a division.
        fx.sql().rawUpdate("UPDATE app_settings SET value = '1' WHERE key = 'loyalty_spend_per_point'");
        if (write >= 0) {
            moneyWrites()[write].apply(s, fx.sql());
        }
        // First compares the kept table with the view directly. If only the comparison of the
        // points below fails, the sums are right and the fault lies in the club list.
        QCOMPARE(keptPaid(fx), summedPaid(fx));
        AppDatabase viewsOnly(fx.db().databasePath(), AppMode::SharedAccount);
        const auto points = [](AppDatabase& store) {
            // Customer and points are kept in the order of the list, so a different ranking fails
            // as well as a different number.
            QStringList texts;
            for (const LoyaltyMember& member : PaymentLedger(store).loyaltyMembers()) {
                texts << QString("%1|%2").arg(member.customerId).arg(member.points);
            }
            return texts;
        };
        QCOMPARE(points(fx.db()), points(viewsOnly));
    }

    // The local follow-up list and return campaign read each customer's kept visits and payments;
    // the shared account's (the same file through the base tables alone) is the answer they must give
    // after any write, namesakes with as many visits included. The campaign is asked later, when most
    // customers are due.
    void visitFiguresFollowEveryWrite_data() {
        QTest::addColumn<int>("write");
        QTest::newRow("as built") << -1;
        // Unlike the money and club tests, this one covers all three lists, because a customer's
        // figures depend on payments, debts and visits alike.
        for (qsizetype i = 0; i < writeCount(); ++i) {
            QTest::newRow(anyWrite(i).name) << int(i);
        }
    }

    void visitFiguresFollowEveryWrite() {
        QFETCH(int, write);
        PinnedClock clock(kNow);
        SalonFixture fx;
        Salon s(fx);
        // Three customers with the same name and no visits. Nothing but the phone and the id tells
        // them apart, so a list sorted by name or by visits needs a fixed rule for ties, or the
        // two readings could order them differently.
        for (int i = 0; i < 3; ++i) {
            fx.sql().rawUpdate("INSERT INTO customers(name, phone, created_at) VALUES ('Namesake', ?, ?)",
                               {QString::number(i), "2025-01-01T00:00:00.000"});
        }
        if (write >= 0) {
            anyWrite(write).apply(s, fx.sql());
        }
        AppDatabase baseOnly(fx.db().databasePath(), AppMode::SharedAccount);
        const QStringList keys{"id",         "name",          "phone",         "visits", "last_visit",
                               "total_paid", "service_total", "followup_days", "debt",   "credit"};
        const Rows local = CustomerStore(fx.db()).crmCustomers("all");
        // More rows than the three namesakes have to be there. Otherwise two lists that both lost
        // the salon's real customers would compare as equal.
        QVERIFY(local.size() > 3);
        QCOMPARE(fields(local, keys), fields(CustomerStore(baseOnly).crmCustomers("all"), keys));

        // Moves the clock to 29 June while the first one is still in scope. On the untouched
        // salon, sara's last visit is then 68 days back and maryam's 59; at kNow they were 18 and
        // 9, short of even the first stage of 30 days.
        const PinnedClock later(kNow.addDays(50));
        const QStringList campaignKeys{"id",     "name",        "phone",       "last_visit",
                                       "visits", "total_value", "last_service"};
        // The stages are asked one by one, so a customer listed at the wrong stage shows up
        // although the customers listed over all three may be the same.
        for (const int stage : {30, 60, 90}) {
            QCOMPARE(fields(ReturnCampaign(fx.db()).returnCampaignCustomers(stage), campaignKeys),
                     fields(ReturnCampaign(baseOnly).returnCampaignCustomers(stage), campaignKeys));
        }
    }

    // The local open debts read the debts kept by the file; the shared account's (the same file
    // through the base tables alone) are the answer they must give after any write.
    void openDebtsFollowEveryWrite_data() {
        // Each row carries a list of writes and not a single index: none, one, or all of them one
        // after another. The period test uses these rows too.
        QTest::addColumn<QList<int>>("writes");
        QTest::newRow("as built") << QList<int>();
        const qsizetype money = moneyWrites().size();
        for (qsizetype i = 0; i < money; ++i) {
            QTest::newRow(moneyWrites()[i].name) << QList<int>{int(i)};
        }
        for (qsizetype i = 0; i < debtWrites().size(); ++i) {
            // Debt writes are numbered after the money writes, so the test can tell from the
            // number alone which list a write belongs to. The first debt write has the number
            // moneyWrites().size().
            QTest::newRow(debtWrites()[i].name) << QList<int>{int(money + i)};
        }
        QList<int> all;
        for (qsizetype i = 0; i < money + debtWrites().size(); ++i) {
            all << int(i);
        }
        // Single writes start from a salon without debts. The chain checks that kept debts stay
        // right on top of earlier changes, when rows have already been moved or deleted.
        QTest::newRow("every write in turn") << all;
    }

    void openDebtsFollowEveryWrite() {
        QFETCH(QList<int>, writes);
        PinnedClock clock(kNow);
        SalonFixture fx;
        Salon s(fx);
        const qsizetype money = moneyWrites().size();
        // Applies the writes in the order of the row. Numbers below the size of the first list are
        // money writes, and the rest have that size taken off to give a position among the debt
        // writes.
        for (const int write : writes) {
            (write < money ? moneyWrites()[write] : debtWrites()[write - money]).apply(s, fx.sql());
        }
        AppDatabase baseOnly(fx.db().databasePath(), AppMode::SharedAccount);
        // The customers the salon starts with. Debts of zahra appear only through some of the
        // writes; on the untouched salon she owes nothing for her cancelled visit.
        const QList<qint64> customers{s.sara, s.maryam, s.zahra};
        QCOMPARE(openDebts(fx.db(), customers), openDebts(baseOnly, customers));
    }

    // The local file finds a period's done and missed visits in indexes of their own; every figure
    // read from them is the shared account's (the same file through the views alone) and the one
    // read without those indexes, after any write, with visits of one member starting at one instant.
    void periodFiguresFollowEveryWrite_data() { openDebtsFollowEveryWrite_data(); }

    void periodFiguresFollowEveryWrite() {
        QFETCH(QList<int>, writes);
        PinnedClock clock(kNow);
        SalonFixture fx;
        Salon s(fx);
        // The start of A1. With the two visits added below, mina has three done visits at this
        // instant, of different customers and lengths, so an order by start time alone does not
        // decide between them.
        const QDateTime tie = at("2025-04-22T10:00");
        fx.addAppointmentRow(s.zahra, s.mina, tie, tie.addSecs(1800), "done");
        fx.addAppointmentRow(s.maryam, s.mina, tie, tie.addSecs(3600), "done");
        const qsizetype money = moneyWrites().size();
        for (const int write : writes) {
            (write < money ? moneyWrites()[write] : debtWrites()[write - money]).apply(s, fx.sql());
        }
        const QList<qint64> staff{s.mina, s.negar, s.leila, s.roya};
        // The month, and a period from the tied visits' start to the instant another visit starts.
        const QList<Period> periods{kMonth, Period{tie, at("2025-04-24T09:00")}};
        AppDatabase viewsOnly(fx.db().databasePath(), AppMode::SharedAccount);
        QList<QStringList> local;
        for (const Period& period : periods) {
            // The local figures are kept, since they are needed once more after the indexes are
            // gone.
            local << visitFigures(fx.db(), period, staff);
            QCOMPARE(local.last(), visitFigures(viewsOnly, period, staff));
        }
        // Without these two indexes the database has to find the same visits another way. Results
        // must not change, and neither may the order of tied rows, which could otherwise depend on
        // the index that was read.
        fx.sql().execute("DROP INDEX idx_appointments_done_staff");
        fx.sql().execute("DROP INDEX idx_appointments_missed_staff");
        for (qsizetype i = 0; i < periods.size(); ++i) {
            QCOMPARE(visitFigures(fx.db(), periods[i], staff), local[i]);
        }
    }

    // A worked case, so that both readings are not wrong alike: A0 paid 200,000 of 500,000; the
    // package is paid in full.
    void openDebtOfAShrunkPayment() {
        PinnedClock clock(kNow);
        SalonFixture fx;
        Salon s(fx);
        // The first debt write sets p5 to 200,000. A0 is the only row expected: the other done
        // visits are paid in full, and the cancelled and the missed one are unpaid but owe
        // nothing.
        debtWrites()[0].apply(s, fx.sql());
        CustomerStore debts(fx.db());
        QCOMPARE(fields(debts.receivables(),
                        {"source_id", "customer_name", "total_amount", "paid", "service_title"}),
                 QStringList({QString("%1|سارا|500000|200000|کوتاهی مو").arg(s.a0)}));
        // 500,000 - 200,000 = 300,000, the rest and not the visit's whole total.
        QCOMPARE(debts.totalCustomerDebt(), 300000);
    }

    // A file made before the kept figures, or one that lost a part of them, has them rebuilt at open.
    void keptFiguresAreRebuiltAtOpen_data() {
        QTest::addColumn<bool>("everything");
        QTest::newRow("a file from before it") << true;
        QTest::newRow("a lost trigger") << false;
    }

    void keptFiguresAreRebuiltAtOpen() {
        // Chooses how the file is damaged: everything that keeps the figures is removed, or just
        // one trigger for each kind of them. The writes and the expected results after it are the
        // same for both.
        QFETCH(bool, everything);
        PinnedClock clock(kNow);
        SalonFixture fx;
        Salon s(fx);
        if (everything) {
            // The names are read into a list before the first one is dropped. Triggers have to go
            // before the tables they write to: one left on payments would make the updates below
            // fail, because SQLite runs it and finds its table missing.
            for (const QString& trigger :
                 fx.column("SELECT name FROM sqlite_master WHERE type = 'trigger' "
                           "AND (name LIKE 'money%' OR name LIKE 'customer_paid%' "
                           "OR name LIKE 'open_%' OR name LIKE 'customer_visits%')")) {
                fx.sql().execute("DROP TRIGGER \"" + trigger + "\"");
            }
            for (const char* view :
                 {"money_by_hour_change", "customer_paid_change", "open_service_debts_check",
                  "open_package_debts_check", "customer_visits_check"}) {
                fx.sql().execute(QString("DROP VIEW ") + view);
            }
            for (const char* table : {"money_by_hour", "customer_paid", "open_service_debts",
                                      "open_package_debts", "customer_visits"}) {
                fx.sql().execute(QString("DROP TABLE ") + table);
            }
        } else {
            // The tables stay in place with their old numbers. The updates below then change the
            // base tables unnoticed, which leaves kept figures that are present but out of date.
            fx.sql().execute("DROP TRIGGER money_payment_update_new");
            fx.sql().execute("DROP TRIGGER customer_paid_payment_update_new");
            fx.sql().execute("DROP TRIGGER open_debts_payment_update");
            fx.sql().execute("DROP TRIGGER customer_visits_appointment_update");
            fx.sql().execute("DROP TRIGGER open_package_debts_catalogue_update");
        }
        // Raises A2's payment by 400,000, to be found again in the month's income and in what
        // maryam has paid.
        fx.sql().rawUpdate("UPDATE payments SET amount = 900000 WHERE id = ?", {s.p2});
        // Opens a debt of 300,000 on A0 and takes the same amount from what sara has paid.
        fx.sql().rawUpdate("UPDATE payments SET amount = 200000 WHERE id = ?", {s.p5});
        // Takes one visit from maryam's done ones. Its payment remains, so her paid sum still
        // includes it although the visit no longer counts.
        fx.sql().rawUpdate("UPDATE appointments SET status = 'reserved' WHERE id = ?", {s.a7});
        // Raises the catalogue price only; the sale's own price stays at 2,000,000, which is fully
        // paid.
        fx.sql().rawUpdate("UPDATE commercial_packages SET price = 2500000");
        // The rebuild happens when the file is opened again, which the next use of fx.db() brings
        // about. Without closing it here, the reads below would run on the connection that is
        // already open and find the old or missing figures.
        fx.db().close();
        // April's income is 7,400,000 + 400,000. The shrunk payment is dated before the month and
        // changes nothing here.
        QCOMPARE(fields(CashFigures(fx.db()).financialTrend(kMonth.from, kMonth.to, "year"),
                        {"bucket", "income", "expense"}),
                 QStringList({"2025-04|7800000|11100000", "2025-05|500000|0"}));
        // Sara paid 200,000 + 1,800,000 + 2,000,000, maryam 900,000 + 500,000 and zahra 100,000.
        // The payment for A3 is in maryam's name but is left out as the renter's.
        QCOMPARE(keptPaid(fx),
                 QStringList({QString("%1|4000000").arg(s.sara), QString("%1|1400000").arg(s.maryam),
                              QString("%1|100000").arg(s.zahra)}));
        // A0 alone is open. A2 is now paid beyond its total, which is no debt, and A7 is no longer
        // done.
        QCOMPARE(fx.column("SELECT appointment_id || '|' || paid FROM open_service_debts"),
                 QStringList({QString("%1|200000").arg(s.a0)}));
        // Sara has A0 and A1, worth 500,000 + 1,800,000. Maryam has A2 and A3: the renter's visit
        // counts as a visit, as her last one and in the total value of 2,000,000, but not in the
        // service total, which keeps only A2's 500,000. Zahra has no done visit and so no row.
        QCOMPARE(
            fx.column(
                "SELECT customer_id || '|' || visits || '|' || last_visit || '|' || last_service "
                "|| '|' || total_value || '|' || service_total FROM customer_visits ORDER BY customer_id"),
            QStringList({QString("%1|2|2025-04-22T10:00:00.000|رنگ مو|2300000|2300000").arg(s.sara),
                         QString("%1|2|2025-04-24T09:00:00.000|رنگ مو|2000000|500000").arg(s.maryam)}));
        // Open although the sale's own price of 2,000,000 is paid: the debt is measured against
        // the catalogue price, now 2,500,000.
        QCOMPARE(fx.column("SELECT package_id || '|' || paid FROM open_package_debts"),
                 QStringList({QString("%1|2000000").arg(s.soldPackage)}));
    }

    // The recent lists have no period, so p5 of 10 April and the bill of 1 April are in them. The
    // order is newest first, and the renter's payment is missing as it is from the month's
    // figures.
    void recentMoneyInAndOut() {
        PinnedClock clock(kNow);
        SalonFixture fx;
        Salon s(fx);
        const QStringList paymentKeys{"id", "amount", "customer_name", "staff_name", "service_title"};
        // The package payment shows the name of its catalogue package here, where the financial
        // summary uses a fixed title.
        QCOMPARE(fields(CashFigures(fx.db()).recentPayments(), paymentKeys),
                 QStringList({QString("%1|500000|مریم|مینا|کوتاهی مو").arg(s.p7),
                              QString("%1|3000000|NULL|نگار|دریافت اجاره صندلی").arg(-s.rent),
                              QString("%1|100000|زهرا|NULL|پرداخت").arg(s.p6),
                              QString("%1|2000000|سارا|NULL|پکیج طلایی").arg(s.p4),
                              QString("%1|500000|مریم|لیلا|کوتاهی مو").arg(s.p2),
                              QString("%1|1800000|سارا|مینا|کوتاهی مو، رنگ مو").arg(s.p1),
                              QString("%1|500000|سارا|مینا|کوتاهی مو").arg(s.p5)}));
        // With the sale gone the package can no longer be named, but the payment was made and
        // stays in its place, the fourth row, under the bare word for a package.
        fx.sql().rawDelete("DELETE FROM customer_packages WHERE id = ?", {s.soldPackage});
        QCOMPARE(fields(CashFigures(fx.db()).recentPayments(), paymentKeys)[3],
                 QString("%1|2000000|سارا|NULL|پکیج").arg(s.p4));

        // Goes through the store and not through an insert, so it also checks the time given to a
        // new expense: it is stamped with the pinned clock, 10 May at 12:00, and so comes first in
        // the list.
        const qint64 added = CashFigures(fx.db()).addExpense("نظافت", 250000, "اسفند");
        // Rows that were never given a note read as an empty text, while the missing category and
        // purchase read as NULL. The settlements appear as they do in the summary, with negated
        // ids.
        QCOMPARE(
            fields(CashFigures(fx.db()).recentExpenses(),
                   {"id", "category_id", "title", "amount", "expense_at", "note", "material_purchase",
                    "purchase_id"}),
            QStringList(
                {QString("%1|NULL|نظافت|250000|2025-05-10T12:00:00.000|اسفند|0|NULL").arg(added),
                 QString("%1|NULL|پرداخت پورسانت: مینا|200000|2025-04-29T10:00:00.000||0|NULL")
                     .arg(-s.commission),
                 QString("%1|NULL|پرداخت حقوق: لیلا|6000000|2025-04-28T10:00:00.000||0|NULL").arg(-s.salary),
                 QString("%1|NULL|خرید مواد: رنگ|900000|2025-04-22T09:00:00.000||1|%2")
                     .arg(s.materialPayment)
                     .arg(s.purchase),
                 QString("%1|NULL|اجاره مغازه|4000000|2025-04-21T09:00:00.000||0|NULL").arg(s.shopRent),
                 QString("%1|NULL|قبض|100000|2025-04-01T09:00:00.000||0|NULL").arg(s.bill)}));
    }

    void recentPaymentsLookPastTheRentersOnes() {
        PinnedClock clock(kNow);
        SalonFixture fx;
        // An own small data set instead of Salon, because the case needs more renter's payments
        // than the list has places.
        const qint64 renter = fx.addStaff("نگار", "rent");
        const qint64 customer = fx.addCustomer();
        const qint64 served =
            fx.addAppointmentRow(customer, renter, at("2025-05-01T10:00"), at("2025-05-01T11:00"), "done");
        QStringList expected;
        // Fifty payments on consecutive days from 2 January to 20 February 2025, without an
        // appointment and therefore the salon's. The amounts do not matter, since only the ids are
        // compared.
        for (int day = 1; day <= 50; ++day) {
            const qint64 id = fx.sql().insert(
                "payments",
                Row::of({{"customer_id", customer},
                         {"amount", day},
                         {"paid_at", QDate(2025, 1, 1).addDays(day).toString("yyyy-MM-ddT10:00:00.000")}}));
            // Prepending keeps the newest payment first, the order in which the list is expected.
            expected.prepend(QString::number(id));
        }
        // The ten newest payments go to the renter and are not the salon's.
        for (int hour = 10; hour < 20; ++hour) {
            fx.sql().insert("payments", Row::of({{"customer_id", customer},
                                                 {"appointment_id", served},
                                                 {"amount", 1},
                                                 {"paid_at", QString("2025-05-02T%1:00:00.000").arg(hour)}}));
        }
        // The ten of the latest days, 50 down to 41. If the list took the ten newest rows first
        // and removed the renter's afterwards, it would come out empty.
        QCOMPARE(fields(CashFigures(fx.db()).recentPayments(), {"id"}), expected.mid(0, 10));
    }

    // No payment in the period: the figures still come as one row of zeros, and nothing is listed.
    void financialSummaryOfAnEmptyPeriod() {
        PinnedClock clock(kNow);
        SalonFixture fx;
        Salon salon(fx);
        // The day after kNow, on which the salon has neither money nor visits.
        const Period later = dayPeriod(QDate(2025, 5, 11));
        const FinancialSummary summary = CashFigures(fx.db()).financialSummary(later.from, later.to);
        QCOMPARE(describeRow(summary.figures),
                 QString("total=0|cash=0|card=0|bank=0|online=0|other=0|cash_count=0|card_count=0|"
                         "bank_count=0|online_count=0|other_count=0|payment_count=0|expenses=0|net_cash=0|"
                         "customers=0"));
        // The lists stay empty, yet the check of the payments holds, because a sum over nothing
        // equals the total of 0.
        QVERIFY(summary.details.isEmpty());
        QVERIFY(summary.paymentsMatch);
    }

    void monthFiguresFollowJalaliBoundaries_data() {
        // The text stored in the payment and the expense as it stands, with milliseconds, so that
        // the edges can be hit exactly.
        QTest::addColumn<QString>("moment");
        QTest::addColumn<bool>("inOrdibehesht");
        // The pairs surround both ends of the month: its first instant is in and the millisecond
        // before is out, its last millisecond is in and the next instant is out. The last row lies
        // at the start of a Gregorian month, which must not divide the Jalali one.
        QTest::newRow("first instant of 1 Ordibehesht") << "2025-04-21T00:00:00.000" << true;
        QTest::newRow("last instant of Farvardin") << "2025-04-20T23:59:59.999" << false;
        QTest::newRow("last instant of Ordibehesht") << "2025-05-21T23:59:59.999" << true;
        QTest::newRow("1 Khordad") << "2025-05-22T00:00:00.000" << false;
        QTest::newRow("first of the Gregorian May") << "2025-05-01T00:00:00.000" << true;
    }

    void monthFiguresFollowJalaliBoundaries() {
        QFETCH(QString, moment);
        QFETCH(bool, inOrdibehesht);
        PinnedClock clock(kNow);
        SalonFixture fx;
        const qint64 member = fx.addStaff("مینا");
        const qint64 customer = fx.addCustomer();
        const QDateTime time = at(moment);
        // A visit, a payment and an expense share the one moment, so the three tables are tested
        // against the same edges. The visit lasts an hour and may end outside the month; its start
        // decides.
        fx.addAppointmentRow(customer, member, time, time.addSecs(3600), "done");
        fx.sql().insert("payments",
                        Row::of({{"customer_id", customer}, {"amount", 1000}, {"paid_at", moment}}));
        fx.sql().insert("expenses", Row::of({{"title", "x"}, {"amount", 300}, {"expense_at", moment}}));

        // Turns the flag into a factor: inside the month the figures are 1000, 300 and 700 with
        // one visit, outside they are all 0.
        const qint64 in = inOrdibehesht ? 1 : 0;
        QCOMPARE(describeRow(CashFigures(fx.db()).dashboard(kMonth.from, kMonth.to)),
                 QString("income=%1|expenses=%2|profit=%3|appointments=%4|done=%4|cancelled=0")
                     .arg(1000 * in)
                     .arg(300 * in)
                     .arg(700 * in)
                     .arg(in));
        // A report from another class has to draw the same line: one hour with visits when the
        // moment is inside the month, no hour otherwise.
        QCOMPARE(ProfitAnalytics(fx.db()).busyHours(kMonth.from, kMonth.to).size(), in);
    }

    // The income divides into 1,800,000 + 500,000 + 500,000 for services and 2,000,000 + 100,000 +
    // 3,000,000 for the rest. The salary is charged by the day, 3,870,967.7 rounded to 3,870,968,
    // in place of the 6,000,000 paid. Rent due by contract, material payments and stock are
    // reported but do not enter the real profit; of the materials only the 90,000 used up do.
    void realProfitOfTheRunningMonth() {
        PinnedClock clock(kNow);
        SalonFixture fx;
        Salon salon(fx);
        // Salary and rent contracts are charged for the 20 days begun: 6,000,000 × 20 / 31 and
        // 3,000,000 × 20 / 31. real_profit = 7,900,000 - 4,000,000 - 250,000 - 3,870,968 - 90,000.
        QCOMPARE(
            describeRow(ProfitAnalytics(fx.db()).realProfitReport(kMonth.from, kMonth.to)),
            QString(
                "income=7900000|service_revenue=2800000|other_income=5100000|recognized_income=7900000|"
                "expenses=4000000|inventory_payments=900000|inventory_debt=300000|inventory_value=300000.0|"
                "commission=250000|fixed_salary=3870968|materials=90000.0|service_materials=60000.0|"
                "manual_materials=30000.0|unpriced_materials=1|contractual_rent=1935484|"
                "real_profit=-310968.0"));
    }

    void realProfitOfAnEmptyPeriod() {
        PinnedClock clock(kNow);
        SalonFixture fx;
        Salon salon(fx);
        // Tomorrow onwards: no contract day has begun; stock figures are not bound to the period.
        const Period later = dayPeriod(QDate(2025, 5, 11));
        // The text also fixes how a number is written: a sum over no rows reads 0, where the
        // running month has 90000.0. The two stock figures are the same as in that month.
        QCOMPARE(
            describeRow(ProfitAnalytics(fx.db()).realProfitReport(later.from, later.to)),
            QString("income=0|service_revenue=0|other_income=0|recognized_income=0|expenses=0|"
                    "inventory_payments=0|inventory_debt=300000|inventory_value=300000.0|commission=0|"
                    "fixed_salary=0|materials=0|service_materials=0|manual_materials=0|unpriced_materials=0|"
                    "contractual_rent=0|real_profit=0"));
    }

    // The rows are ordered by revenue. The haircut's 950,000 is its share of 450,000 in A1 plus
    // the 500,000 of A7, with a commission of 50,000 from each. The material cost belongs to the
    // line that consumed it, so the 60,000 falls on the colour service alone.
    void serviceProfitabilitySharesTheDiscountedTotal() {
        PinnedClock clock(kNow);
        SalonFixture fx;
        Salon s(fx);
        // A1's lines earn 500,000 and 1,500,000 of its 1,800,000: 450,000 and 1,350,000. The renter's
        // A3 is left out; A2's line belongs to the renamed service and its commission is not owed.
        QCOMPARE(describeRows(ProfitAnalytics(fx.db()).serviceProfitability(kMonth.from, kMonth.to)),
                 QStringList(
                     {QString("id=%1|title=رنگ مو|category=رنگ|visits=1|revenue=1350000.0|commission=150000|"
                              "material_cost=60000.0")
                          .arg(s.color),
                      QString("id=%1|title=کوتاهی مو|category=مو|visits=2|revenue=950000.0|commission=100000|"
                              "material_cost=0")
                          .arg(s.cut),
                      QString("id=%1|title=کوتاهی ویژه|category=مو|visits=1|revenue=500000.0|commission=0|"
                              "material_cost=0")
                          .arg(s.special)}));
    }

    // Unlike the financial summary, this list includes roya, who is inactive and has no visits,
    // with zeros. It also gives negar's services their 1,500,000 of revenue while her income is
    // the rent. Mina's revenue is the sum of her line prices, so the discount on A1 does not lower
    // it.
    void staffPerformanceOfTheMonth() {
        PinnedClock clock(kNow);
        SalonFixture fx;
        Salon salon(fx);
        // The salary is charged for the whole month asked for; the renter's income is the rent paid.
        QCOMPARE(fields(ProfitAnalytics(fx.db()).staffPerformance(kMonth.from, kMonth.to),
                        {"name", "work_type", "commission_type", "commission_value", "monthly_rent",
                         "fixed_salary", "visits", "revenue", "commission", "income", "staff_cost"}),
                 QStringList({"مینا|percent|percent|10.0|0|0|2|2500000|250000|2500000|250000",
                              "نگار|rent|percent|10.0|3000000|0|1|1500000|0|3000000|0",
                              "لیلا|fixed|percent|10.0|0|6000000|1|500000|0|500000|6000000",
                              "رویا|percent|percent|10.0|0|0|0|0|0|0|0"}));
    }

    // Visits count once however many lines they have, none included.
    void staffPerformanceCountsEachVisitOnce() {
        PinnedClock clock(kNow);
        SalonFixture fx;
        Salon s(fx);
        // A done visit without lines raises mina's visits from 2 to 3 and leaves the money alone.
        // A1 with its two lines tests the other side: joined to the lines and counted by row, it
        // would count twice.
        fx.addAppointmentRow(s.zahra, s.mina, at("2025-05-02T10:00"), at("2025-05-02T11:00"), "done");
        QCOMPARE(fields(ProfitAnalytics(fx.db()).staffPerformance(kMonth.from, kMonth.to),
                        {"name", "visits", "revenue", "commission", "income"}),
                 QStringList({"مینا|3|2500000|250000|2500000", "نگار|1|1500000|0|3000000",
                              "لیلا|1|500000|0|500000", "رویا|0|0|0|0"}));
    }

    // A customer seen at the month's first instant; another visit of theirs decides whether they
    // return: only a done one before that instant does.
    void customerMixAtTheStart_data() {
        QTest::addColumn<QString>("other");  // the other visit's start, "" for none
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("expected");
        // The visit that every row has in common makes the customer new. In this row nothing else
        // is added and the status goes unused.
        QTest::newRow("no other visit") << ""
                                        << "done"
                                        << "new=1|returning=0";
        // The closest a visit can come to the month while still lying before it; the row at the
        // same instant further down is the other side of that edge.
        QTest::newRow("done the instant before") << "2025-04-20T23:59:59.999"
                                                 << "done"
                                                 << "new=0|returning=1";
        QTest::newRow("done long before") << "2023-01-01T10:00:00.000"
                                          << "done"
                                          << "new=0|returning=1";
        // Being in the book is not enough: neither this visit nor the missed one below took place,
        // so the customer is still new.
        QTest::newRow("cancelled before") << "2025-04-20T10:00:00.000"
                                          << "cancelled"
                                          << "new=1|returning=0";
        QTest::newRow("missed before") << "2025-04-20T10:00:00.000"
                                       << "no_show"
                                       << "new=1|returning=0";
        // Two done visits at the month's first instant. Neither lies before it, and they are one
        // customer, so the result is one new customer and not two.
        QTest::newRow("done at the same instant") << "2025-04-21T00:00:00.000"
                                                  << "done"
                                                  << "new=1|returning=0";
        QTest::newRow("done later in the month") << "2025-05-01T10:00:00.000"
                                                 << "done"
                                                 << "new=1|returning=0";
        QTest::newRow("done after the month") << "2025-06-01T10:00:00.000"
                                              << "done"
                                              << "new=1|returning=0";
    }

    void customerMixAtTheStart() {
        QFETCH(QString, other);
        QFETCH(QString, status);
        QFETCH(QString, expected);
        PinnedClock clock(kNow);
        SalonFixture fx;
        const qint64 member = fx.addStaff("مینا");
        const qint64 customer = fx.addCustomer();
        // The rows above write the month's edge as fixed texts. If kNow or the month were changed,
        // they would no longer sit on the edge, and this line reports that before the figures are
        // compared.
        QCOMPARE(isoLocalText(kMonth.from), QString("2025-04-21T00:00:00.000"));
        fx.addAppointmentRow(customer, member, kMonth.from, kMonth.from.addSecs(3600), "done");
        // An empty text means that the customer has only the one visit. Otherwise the second one
        // gets the status of the row.
        if (!other.isEmpty()) {
            fx.addAppointmentRow(customer, member, at(other), at(other).addSecs(3600), status);
        }
        QCOMPARE(describeRow(ProfitAnalytics(fx.db()).customerMix(kMonth.from, kMonth.to)), expected);
    }

    void smallStatisticsOfTheMonth() {
        PinnedClock clock(kNow);
        SalonFixture fx;
        Salon salon(fx);
        AppDatabase& db = fx.db();
        // Two services booked under the same title count together.
        QCOMPARE(
            fields(ProfitAnalytics(db).topServices(kMonth.from, kMonth.to), {"name", "count", "revenue"}),
            QStringList({"کوتاهی مو|3|1500000", "رنگ مو|1|1500000"}));
        // With a limit of 1 only the first title remains. Both titles earn 1,500,000, so the
        // haircut leads by its number of bookings. The renter's colouring is left out, which is
        // why that title counts once and not twice.
        QCOMPARE(fields(ProfitAnalytics(db).topServices(kMonth.from, kMonth.to, 1), {"name"}),
                 QStringList({"کوتاهی مو"}));
        // A1 at 10:00 and A7 at 10:30 fall in one hour. The renter's visit at 09:00 is counted
        // here, unlike in the list of services, and hours with equal counts come in the order of
        // the clock.
        QCOMPARE(fields(ProfitAnalytics(db).busyHours(kMonth.from, kMonth.to), {"hour", "count"}),
                 QStringList({"10|2", "09|1", "14|1"}));
        // Tuesday 22, Wednesday 23, Thursday 24 April and Thursday 1 May.
        const QStringList weekdays =
            fields(ProfitAnalytics(db).busyWeekdays(kMonth.from, kMonth.to), {"weekday", "count"});
        // Thursday, numbered 4, has A3 and A7 and comes first. Tuesday and Wednesday have one
        // visit each, and the test leaves their order open by asking only whether both are there.
        QCOMPARE(weekdays.first(), QString("4|2"));
        QCOMPARE(weekdays.size(), 3);
        QVERIFY(weekdays.contains("2|1") && weekdays.contains("3|1"));
        // سارا came before the month, مریم first came in it; زهرا's visit was cancelled.
        QCOMPARE(describeRow(ProfitAnalytics(db).customerMix(kMonth.from, kMonth.to)),
                 QString("new=1|returning=1"));
        // (1,800,000 + 500,000 + 1,500,000 + 500,000) / 4, the renter's visit included.
        QCOMPARE(ProfitAnalytics(db).averageVisitValue(kMonth.from, kMonth.to), 1075000.0);

        // A day inside the month without visits, so the emptiness comes from the day and not from
        // a period in the future.
        const Period quiet = dayPeriod(QDate(2025, 5, 2));
        // With no visit to divide by, the average is given as 0.
        QCOMPARE(ProfitAnalytics(db).averageVisitValue(quiet.from, quiet.to), 0.0);
        QVERIFY(ProfitAnalytics(db).busyHours(quiet.from, quiet.to).isEmpty());
        QVERIFY(ProfitAnalytics(db).busyWeekdays(quiet.from, quiet.to).isEmpty());
        // The mix still comes as a row with zeros, while the two lists above are empty.
        QCOMPARE(describeRow(ProfitAnalytics(db).customerMix(quiet.from, quiet.to)),
                 QString("new=0|returning=0"));
    }
};

// Stands after the class, which it takes as the one to run. The class uses Q_OBJECT inside a
// source file, so the code that moc generates for it has to be included here at the end, where the
// class is already defined.
VYR_TEST_MAIN(TestSalonFigures)
#include "tst_salon_figures.moc"
