/*
 * Checks the money rules of PaymentLedger: discount codes, campaign coupons, loyalty points,
 * appointment settlement and debt payments. Most tests are table driven: a _data slot lists inputs
 * with the expected outcome, and the slot of the same name builds a new MoneyFixture, makes the
 * call and compares both the return value and the rows left in the database. Refusals are followed
 * by a look at the stored state, because a refused or failed operation must leave bills, payments
 * and points as they were. Some results are also read back through CustomerStore or a second
 * ledger method, so that two ways to the same figure have to agree.
 */
#include <QTest>

#include "core/app_error.h"
#include "core/clock.h"
#include "data/app_database.h"
#include "data/customers.h"
#include "data/payments.h"
#include "data/sql/sql_database.h"
#include "support/database_files.h"
#include "support/money_fixture.h"
#include "support/test_main.h"

namespace {

// Tests that depend on the time pin the clock here, one day and two hours after kOpenedAt. The
// expiry rows of discountValidation are written around this exact instant, so moving it means
// changing them too.
const QDateTime kNow(QDate(2025, 3, 2), QTime(12, 0));
const QString kOpenedAt = "2025-03-01T10:00:00.000";
// Stored in upper case, while campaignCoupon passes it in lower case, so that test also covers the
// matching of typed codes regardless of case.
const QString kCoupon = "BACK-0011223344556677";

// Turns a refused code into -1, so that one expected column can tell a refusal from a valid code
// that takes off nothing: a fixed value of -500 is accepted and gives 0.
qint64 discountOf(const std::optional<Row>& validated) {
    return validated ? rowInt(*validated, u"discount_amount") : -1;
}

// Writes straight to the table, so tests can store rows such as a negative value or an expiry of
// "soon" without passing through addDiscountCode. A cap of 0 means no cap: 10 percent of 150,005
// with cap 0 still gives 15,001.
qint64 insertCode(SqlDatabase& db, const QString& code, const QString& type, double value, qint64 cap = 0,
                  const QVariant& expiresAt = {}, int active = 1) {
    return db.rawInsert(
        "INSERT INTO discount_codes(code, type, value, max_discount, expires_at, active) VALUES (?, ?, ?, ?, "
        "?, ?)",
        {code, type, value, cap, expiresAt, active});
}

// Records a return message to a customer, with kOpenedAt as its opening time. The coupon is tied
// to its discount_codes row by the code text alone, so a test must insert both. Leaving
// usedAppointment out means the coupon is still unused.
void insertDispatch(SqlDatabase& db, qint64 customerId, const QString& status, const QVariant& coupon,
                    const QVariant& usedAppointment = {}) {
    db.rawInsert(
        "INSERT INTO return_campaign_dispatches(customer_id, inactive_days, discount_percent, phone, "
        "message_text, coupon_code, created_at, opened_at, status, used_appointment_id) "
        "VALUES (?, 30, 10, '09120000000', 'متن', ?, ?, ?, ?, ?)",
        {customerId, coupon, kOpenedAt, kOpenedAt, status, usedAppointment});
}

}  // namespace

class TestPayments : public QObject {
    Q_OBJECT

private slots:
    void discountValidation_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<QVariant>("expiresAt");
        QTest::addColumn<int>("active");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<qint64>("expected");  // -1: the code cannot be used

        const QVariant never;
        // 10 percent of 150,005 is 15,000.5, which is rounded up to 15,001. The next two rows
        // reuse this amount: a cap of 10,000 cuts it, a cap of 20,000 leaves it alone.
        QTest::newRow("percent rounds half up")
            << "percent" << 10.0 << qint64(0) << never << 1 << "SUMMER10" << qint64(150005) << qint64(15001);
        QTest::newRow("cap") << "percent" << 10.0 << qint64(10000) << never << 1 << "SUMMER10"
                             << qint64(150005) << qint64(10000);
        QTest::newRow("cap above the discount") << "percent" << 10.0 << qint64(20000) << never << 1
                                                << "SUMMER10" << qint64(150005) << qint64(15001);
        // A fixed discount can't exceed what is due, so 200,000 off a bill of 150,000 gives
        // 150,000 and the bill never drops below zero.
        QTest::newRow("fixed clamped to the amount") << "fixed" << 200000.0 << qint64(0) << never << 1
                                                     << "SUMMER10" << qint64(150000) << qint64(150000);
        QTest::newRow("fixed rounds half away")
            << "fixed" << 2500.5 << qint64(0) << never << 1 << "SUMMER10" << qint64(150000) << qint64(2501);
        // The result is held at 0 from below as well; without that limit a value of -500 would
        // raise the bill by 500.
        QTest::newRow("negative value gives nothing")
            << "fixed" << -500.0 << qint64(0) << never << 1 << "SUMMER10" << qint64(150000) << qint64(0);
        QTest::newRow("lower case and spaces")
            << "percent" << 10.0 << qint64(0) << never << 1 << "  summer10 \t" << qint64(1000) << qint64(100);
        QTest::newRow("unknown code")
            << "percent" << 10.0 << qint64(0) << never << 1 << "WINTER" << qint64(1000) << qint64(-1);
        QTest::newRow("inactive") << "percent" << 10.0 << qint64(0) << never << 0 << "SUMMER10"
                                  << qint64(1000) << qint64(-1);
        // With an amount of 0 or less the code is refused outright, even though the code itself is
        // valid, so it is not spent on a bill with nothing due.
        QTest::newRow("fully paid: nothing to lower")
            << "percent" << 10.0 << qint64(0) << never << 1 << "SUMMER10" << qint64(0) << qint64(-1);
        QTest::newRow("overpaid") << "fixed" << 100.0 << qint64(0) << never << 1 << "SUMMER10" << qint64(-10)
                                  << qint64(-1);
        // The expiry instant itself no longer counts as valid: 12:00:00.000 equals the pinned time
        // and is refused, while 12:00:00.001 in a later row is accepted.
        QTest::newRow("expires now") << "percent" << 10.0 << qint64(0) << QVariant("2025-03-02T12:00:00.000")
                                     << 1 << "SUMMER10" << qint64(1000) << qint64(-1);
        QTest::newRow("expired") << "percent" << 10.0 << qint64(0) << QVariant("2025-01-01") << 1
                                 << "SUMMER10" << qint64(1000) << qint64(-1);
        QTest::newRow("expires later")
            << "percent" << 10.0 << qint64(0) << QVariant("2025-03-02T12:00:00.001") << 1 << "SUMMER10"
            << qint64(1000) << qint64(100);
        // Text that can't be read as a date is treated like a code without expiry, so the usual 10
        // percent of 1000 is granted.
        QTest::newRow("unreadable expiry never expires") << "percent" << 10.0 << qint64(0) << QVariant("soon")
                                                         << 1 << "SUMMER10" << qint64(1000) << qint64(100);
    }

    void discountValidation() {
        QFETCH(QString, type);
        QFETCH(double, value);
        QFETCH(qint64, cap);
        QFETCH(QVariant, expiresAt);
        QFETCH(int, active);
        QFETCH(QString, typed);
        QFETCH(qint64, amount);
        QFETCH(qint64, expected);
        PinnedClock clock(kNow);
        MoneyFixture f;
        const qint64 id = insertCode(f.db(), "SUMMER10", type, value, cap, expiresAt, active);

        // Ids of 1 are passed though this test adds no customer or appointment. The codes here
        // belong to no campaign dispatch, so the outcome follows from the code row and the amount.
        const auto validated = PaymentLedger(f.store()).validateDiscount(
            {.code = typed, .amount = amount, .appointmentId = 1, .customerId = 1});
        QCOMPARE(discountOf(validated), expected);
        if (validated) {
            // The row holds the discount_codes columns in table order with the computed
            // discount_amount added last. A new column in that table changes this list, and also
            // the offset used in discountCodeList.
            QCOMPARE(validated->keys(), (QStringList{"id", "code", "type", "value", "max_discount",
                                                     "expires_at", "active", "discount_amount"}));
            QCOMPARE(rowInt(*validated, u"id"), id);
        }
    }

    void campaignCoupon_data() {
        QTest::addColumn<QString>("dispatchStatus");
        QTest::addColumn<bool>("used");
        QTest::addColumn<bool>("ownCustomer");
        QTest::addColumn<QString>("appointmentStatus");
        QTest::addColumn<QString>("startAt");
        QTest::addColumn<QString>("workType");
        QTest::addColumn<bool>("usable");

        // After both kOpenedAt and kNow, so rows that use it meet the time rule and can fail only
        // for the reason they name.
        const QString later = "2025-03-05T10:00:00.000";
        QTest::newRow("later reserved visit of its customer")
            << "confirmed" << false << true << "reserved" << later << "percent" << true;
        // The coupon isn't limited to reserved visits: one already done still qualifies. The row
        // also uses fixed pay, so both non-rent work types are covered.
        QTest::newRow("completed visit")
            << "confirmed" << false << true << "done" << later << "fixed" << true;
        QTest::newRow("message not confirmed")
            << "opened" << false << true << "reserved" << later << "percent" << false;
        QTest::newRow("draft") << "draft" << false << true << "reserved" << later << "percent" << false;
        QTest::newRow("another customer")
            << "confirmed" << false << false << "reserved" << later << "percent" << false;
        QTest::newRow("cancelled visit")
            << "confirmed" << false << true << "cancelled" << later << "percent" << false;
        QTest::newRow("no-show visit")
            << "confirmed" << false << true << "no_show" << later << "percent" << false;
        // The visit must start strictly after the message was opened; a start at the same instant
        // is refused, just like one the day before.
        QTest::newRow("starts at the opening")
            << "confirmed" << false << true << "reserved" << kOpenedAt << "percent" << false;
        QTest::newRow("starts before the opening") << "confirmed" << false << true << "reserved"
                                                   << "2025-02-28T10:00:00.000"
                                                   << "percent" << false;
        QTest::newRow("chair-rent staff")
            << "confirmed" << false << true << "reserved" << later << "rent" << false;
        QTest::newRow("used up") << "confirmed" << true << true << "reserved" << later << "percent" << false;
    }

    void campaignCoupon() {
        QFETCH(QString, dispatchStatus);
        QFETCH(bool, used);
        QFETCH(bool, ownCustomer);
        QFETCH(QString, appointmentStatus);
        QFETCH(QString, startAt);
        QFETCH(QString, workType);
        QFETCH(bool, usable);
        PinnedClock clock(kNow);
        MoneyFixture f;
        const qint64 owner = f.customer("Sara");
        const qint64 other = f.customer("Nika");
        // Only the owner of the visit varies. The request below always names Sara, so the "another
        // customer" row pairs her coupon with Nika's visit.
        const qint64 visit = f.appointment(ownCustomer ? owner : other, f.staff("Mina", workType), startAt,
                                           appointmentStatus, 100000);
        // Gives the "used up" row a real appointment to point at. It belongs to the same customer,
        // so the refusal comes from the earlier use and not from a mismatch of owner.
        const qint64 earlier = f.appointment(owner, f.staff("Lale"), "2025-01-01T10:00:00.000", "done", 1);
        insertCode(f.db(), kCoupon, "percent", 10, 0, "2025-03-31T10:00:00.000");
        insertDispatch(f.db(), owner, dispatchStatus, kCoupon, used ? QVariant(earlier) : QVariant());

        const DiscountRequest request{
            .code = kCoupon.toLower(), .amount = 100000, .appointmentId = visit, .customerId = owner};
        // This runs before the coupon is applied and must write nothing. If it marked the coupon
        // as used, the call below would return -1 in the usable row. The 10,000 is 10 percent of
        // the 100,000 bill.
        QCOMPARE(discountOf(PaymentLedger(f.store()).validateDiscount(request)), usable ? 10000 : -1);
        // The one check that writes gives the same answer, and marks the coupon used only when applied.
        QCOMPARE(PaymentLedger(f.store()).applyAppointmentDiscount(visit, kCoupon.toLower()),
                 usable ? 10000 : -1);
        // Three outcomes are possible: an earlier use stays recorded, a successful one stores this
        // visit, and a refusal leaves the column NULL. A refusal that still marked the coupon
        // would be caught here.
        QCOMPARE(f.db().rawQueryValue("SELECT used_appointment_id FROM return_campaign_dispatches"),
                 used     ? QVariant(earlier)
                 : usable ? QVariant(visit)
                          : QVariant());
    }

    void appliedDiscountLowersTheRemainderOnce() {
        PinnedClock clock(kNow);
        MoneyFixture f;
        AppDatabase& store = f.store();
        const qint64 customer = f.customer("Sara");
        const qint64 staff = f.staff("Mina");
        const qint64 visit = f.appointment(customer, staff, "2025-03-05T10:00:00.000", "reserved", 200000);
        // The part payment matters to the sum below: the discount is worked out on what is still
        // owed, so 10 percent of 150,000 gives 15,000 and not the 20,000 that the full price would
        // give.
        f.servicePayment(customer, visit, 50000);
        insertCode(f.db(), "SPRING", "percent", 10);
        insertCode(f.db(), "EXTRA", "fixed", 1000);
        QCOMPARE(PaymentLedger(store).appointmentBalance(visit),
                 Row::of({{"total", 200000}, {"paid", 50000}, {"debt", 150000}}));

        // total_amount is stored net of the discount: 200,000 less 15,000 is 185,000. The code is
        // saved in its stored form, not as it was typed with spaces and lower case.
        QCOMPARE(PaymentLedger(store).applyAppointmentDiscount(visit, " spring "), 15000);
        QCOMPARE(rowTexts(f.db(), "SELECT total_amount, discount_amount, discount_code FROM appointments"),
                 QStringList{"total_amount=185000|discount_amount=15000|discount_code=SPRING"});
        // EXTRA is itself a usable code, so this -1 comes from the visit already carrying SPRING.
        // The rows read below confirm that neither the amount nor the code was replaced.
        QCOMPARE(PaymentLedger(store).applyAppointmentDiscount(visit, "EXTRA"),
                 -1);  // one code per appointment
        QCOMPARE(PaymentLedger(store).applyAppointmentDiscount(visit + 100, "EXTRA"), -1);
        QCOMPARE(rowTexts(f.db(), "SELECT total_amount, discount_amount, discount_code FROM appointments"),
                 QStringList{"total_amount=185000|discount_amount=15000|discount_code=SPRING"});
        // An unknown appointment yields a row of zeros, not an error, so a balance of 0 does not
        // prove that the appointment exists.
        QCOMPARE(PaymentLedger(store).appointmentBalance(visit + 100),
                 Row::of({{"total", 0}, {"paid", 0}, {"debt", 0}}));

        // A coupon goes to one appointment only.
        insertCode(f.db(), kCoupon, "percent", 10, 0, "2025-03-31T10:00:00.000");
        insertDispatch(f.db(), customer, "confirmed", kCoupon);
        const qint64 second = f.appointment(customer, staff, "2025-03-06T10:00:00.000", "reserved", 100000);
        const qint64 third = f.appointment(customer, staff, "2025-03-07T10:00:00.000", "reserved", 100000);
        // The first use takes 10 percent of 100,000 and marks the coupon. The third visit meets
        // the same conditions, so its refusal can come only from that mark.
        QCOMPARE(PaymentLedger(store).applyAppointmentDiscount(second, kCoupon), 10000);
        QCOMPARE(PaymentLedger(store).applyAppointmentDiscount(third, kCoupon), -1);
    }

    // The balance is the points earned from salon takings, rounded down, less the points redeemed,
    // and never below 0. Redeemed points are negative ledger rows; earned points are derived from
    // payments and never stored.
    void pointBalance_data() {
        QTest::addColumn<QString>("spend");  // the stored setting; empty: no row
        QTest::addColumn<qint64>("salonPaid");
        QTest::addColumn<qint64>("rentPaid");
        QTest::addColumn<QList<int>>("ledger");
        QTest::addColumn<qint64>("balance");

        QTest::newRow("earned, fraction dropped")
            << "100000" << qint64(250000) << qint64(0) << QList<int>{} << qint64(2);
        QTest::newRow("redeemed to zero")
            << "100000" << qint64(250000) << qint64(0) << QList<int>{-2} << qint64(0);
        // 2 points earned less 5 redeemed would be -3; the balance stops at 0.
        QTest::newRow("never negative")
            << "100000" << qint64(250000) << qint64(0) << QList<int>{-5} << qint64(0);
        // Only the -1 is taken into account: 2 earned less 1 gives 1. If the 7 counted too, the
        // balance would be 8.
        QTest::newRow("positive ledger rows do not count")
            << "100000" << qint64(250000) << qint64(0) << QList<int>{7, -1} << qint64(1);
        // 100,000 of salon takings earns 1 point. With the 900,000 paid toward a chair-rent visit
        // included, it would be 10.
        QTest::newRow("chair-rent takings earn nothing")
            << "100000" << qint64(100000) << qint64(900000) << QList<int>{} << qint64(1);
        QTest::newRow("only chair-rent takings")
            << "100000" << qint64(0) << qint64(900000) << QList<int>{} << qint64(0);
        // A stored zero is a readable value, so it doesn't fall back to the default; it earns
        // nobody any points, and must not lead to a division by zero.
        QTest::newRow("spend of zero") << "0" << qint64(250000) << qint64(0) << QList<int>{} << qint64(0);
        // The thousands separator makes the text unreadable as a number, so the default applies.
        // The result is the same as with 100,000; read as 1000 it would give 250 points.
        QTest::newRow("unreadable spend uses the default")
            << "1,000" << qint64(250000) << qint64(0) << QList<int>{} << qint64(2);
        QTest::newRow("missing spend uses the default")
            << "" << qint64(250000) << qint64(0) << QList<int>{} << qint64(2);
    }

    void pointBalance() {
        QFETCH(QString, spend);
        QFETCH(qint64, salonPaid);
        QFETCH(qint64, rentPaid);
        QFETCH(QList<int>, ledger);
        QFETCH(qint64, balance);
        MoneyFixture f;
        // A setting that is absent is a different case from one stored as empty text, so the row
        // is deleted instead of being set to "".
        if (spend.isEmpty()) {
            f.db().execute("DELETE FROM app_settings WHERE key = 'loyalty_spend_per_point'");
        } else {
            f.setting("loyalty_spend_per_point", spend);
        }
        const qint64 customer = f.customer("Sara");
        const qint64 other = f.customer("Nika");
        f.payment(customer, std::nullopt, salonPaid);
        // The second customer shows that balances are kept apart. Together with the visit payment
        // below she reaches 15,000,000, which is 150 points at 100,000 each.
        f.payment(other, std::nullopt, 10000000);
        // Paying toward a salaried member's visit earns points as any salon takings do.
        f.servicePayment(other,
                         f.appointment(other, f.staff("Mina", "fixed"), "2025-01-02T10:00:00.000", "done", 5000000),
                         5000000);
        if (rentPaid > 0) {
            const qint64 rented = f.appointment(customer, f.staff("Renter", "rent"),
                                                "2025-01-01T10:00:00.000", "done", rentPaid);
            f.servicePayment(customer, rented, rentPaid);
        }
        for (const int points : ledger) {
            PaymentLedger(f.store()).addLoyaltyPoints(customer, points, "دستی");
        }
        QCOMPARE(PaymentLedger(f.store()).loyaltyPoints(customer), balance);
        // The club list reads every balance at once, and agrees.
        const QList<LoyaltyMember> members = PaymentLedger(f.store()).loyaltyMembers();
        QCOMPARE(members.size(), 2);
        // Nika is expected first in every data row, including the one with a spend of zero, where
        // both members have no points.
        QCOMPARE(members.at(0).name, QString("Nika"));
        QCOMPARE(members.at(1).customerId, customer);
        QCOMPARE(members.at(1).points, balance);
        QCOMPARE(members.at(0).points, PaymentLedger(f.store()).loyaltyPoints(other));
        // All rows but the zero one work out to 100,000 a point, whether stored or by default, so
        // the figure here is the same for them.
        QCOMPARE(members.at(0).points, spend == "0" ? 0 : 150);
    }

    // Sara has 5 points, each worth 1000 toman here. points is what she asks to spend and
    // pointsUsed what is really taken, which can be lower when the bill is small.
    void redemption_data() {
        QTest::addColumn<qint64>("points");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("discount");  // -1: nothing redeemed
        QTest::addColumn<qint64>("pointsUsed");

        // 5 points would be worth 5000, but the bill is 3500. That needs 3.5 points, and since
        // points are whole, 4 are spent and 1 stays with the customer.
        QTest::newRow("capped at the bill, points rounded up")
            << qint64(5) << qint64(3500) << qint64(3500) << qint64(4);
        QTest::newRow("below the bill") << qint64(2) << qint64(10000) << qint64(2000) << qint64(2);
        QTest::newRow("the whole balance") << qint64(5) << qint64(5000) << qint64(5000) << qint64(5);
        // Asking for more than the balance is refused as a whole; the request isn't reduced to the
        // 5 points available.
        QTest::newRow("more than the balance") << qint64(6) << qint64(10000) << qint64(-1) << qint64(0);
        QTest::newRow("no points") << qint64(0) << qint64(10000) << qint64(-1) << qint64(0);
        QTest::newRow("negative points") << qint64(-3) << qint64(10000) << qint64(-1) << qint64(0);
        QTest::newRow("nothing left to lower") << qint64(2) << qint64(0) << qint64(-1) << qint64(0);
    }

    void redemption() {
        QFETCH(qint64, points);
        QFETCH(qint64, total);
        QFETCH(qint64, discount);
        QFETCH(qint64, pointsUsed);
        PinnedClock clock(kNow);
        MoneyFixture f;
        f.setting("loyalty_spend_per_point", "1000");  // 5,000 paid: 5 points
        const qint64 customer = f.customer("Sara");
        f.payment(customer, std::nullopt, 5000);
        const qint64 visit =
            f.appointment(customer, f.staff("Mina"), "2025-03-05T10:00:00.000", "reserved", total);

        QCOMPARE(PaymentLedger(f.store()).redeemLoyaltyForAppointment(customer, visit, points), discount);
        // Turns the refusal value -1 into 0, so the same expected row covers both outcomes: a
        // refused request must leave the total unchanged and the discount at 0.
        const qint64 granted = std::max<qint64>(discount, 0);
        QCOMPARE(
            rowTexts(f.db(), "SELECT total_amount, discount_amount FROM appointments"),
            QStringList{QString("total_amount=%1|discount_amount=%2").arg(total - granted).arg(granted)});
        // Spending is stored as one negative row that names the appointment in its note. A refused
        // request must leave the ledger empty, without even a row of 0 points.
        QCOMPARE(rowTexts(f.db(), "SELECT customer_id, points, created_at, note FROM loyalty_ledger"),
                 pointsUsed == 0
                     ? QStringList{}
                     : QStringList{QString("customer_id=%1|points=%2|created_at=2025-03-02T12:00:00.000|"
                                           "note=مصرف امتیاز برای تخفیف نوبت #%3")
                                       .arg(customer)
                                       .arg(-pointsUsed)
                                       .arg(visit)});
        QCOMPARE(PaymentLedger(f.store()).loyaltyPoints(customer), 5 - pointsUsed);
        // The fixture holds a single appointment, so the next id doesn't exist. The answer is -1
        // and not an exception, as with the other refusals in this test.
        QCOMPARE(PaymentLedger(f.store()).redeemLoyaltyForAppointment(customer, visit + 1, 1),
                 -1);  // no such appointment
    }

    void redemptionRefusesAPointValueOfZeroOrLess_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-1000";
    }

    void redemptionRefusesAPointValueOfZeroOrLess() {
        QFETCH(QString, value);
        MoneyFixture f;
        f.setting("loyalty_spend_per_point", "1000");
        // Overrides what one point is worth, separately from the spend that earns one. With 5
        // points and a bill of 9000 the request for 2 would otherwise succeed, so only this
        // setting can stop it.
        f.setting("loyalty_point_value", value);
        const qint64 customer = f.customer("Sara");
        f.payment(customer, std::nullopt, 5000);
        const qint64 visit =
            f.appointment(customer, f.staff("Mina"), "2025-03-05T10:00:00.000", "reserved", 9000);
        // Unlike an ordinary refusal, which returns -1, a bad setting throws. The exception is
        // caught by hand because both its kind and the exact sentence shown to the user are
        // checked; QFAIL covers a call that returns normally.
        try {
            PaymentLedger(f.store()).redeemLoyaltyForAppointment(customer, visit, 2);
            QFAIL("a point value of zero or less was accepted");
        } catch (const AppError& e) {
            QCOMPARE(e.kind(), AppError::Kind::State);
            QCOMPARE(e.message(),
                     QString("ارزش هر امتیاز باشگاه مشتریان باید بیشتر از صفر باشد؛ آن را در تنظیمات "
                             "باشگاه مشتریان اصلاح کنید."));
        }
        QCOMPARE(rowTexts(f.db(), "SELECT total_amount, discount_amount FROM appointments"),
                 QStringList{"total_amount=9000|discount_amount=0"});
        QCOMPARE(PaymentLedger(f.store()).loyaltyPoints(customer), 5);
    }

    void redemptionIsAllOrNothing() {
        MoneyFixture f;
        f.setting("loyalty_spend_per_point", "1000");
        const qint64 customer = f.customer("Sara");
        f.payment(customer, std::nullopt, 5000);
        const qint64 staff = f.staff("Mina");
        // Both bills are larger than the 5000 that five points are worth, so neither caps the
        // discount and each request alone would spend the whole balance.
        const qint64 first = f.appointment(customer, staff, "2025-03-05T10:00:00.000", "reserved", 9000);
        const qint64 second = f.appointment(customer, staff, "2025-03-06T10:00:00.000", "reserved", 9000);

        // Two desks redeem the same five points at once: only one of them gets them.
        QFuture<qint64> a = f.store().run(
            [&](AppDatabase& d) { return PaymentLedger(d).redeemLoyaltyForAppointment(customer, first, 5); });
        // Both lambdas capture the test's locals by reference, so the futures have to finish
        // before the slot ends. The result() calls below wait for them.
        QFuture<qint64> b = f.store().run([&](AppDatabase& d) {
            return PaymentLedger(d).redeemLoyaltyForAppointment(customer, second, 5);
        });
        // Either request may win, so the test counts the results instead of naming the winner: one
        // gets 5000 and the other -1. If the balance were checked outside the transaction that
        // spends it, both could see 5 points and succeed.
        QCOMPARE(QList<qint64>({a.result(), b.result()}).count(5000), 1);
        QCOMPARE(QList<qint64>({a.result(), b.result()}).count(-1), 1);
        QCOMPARE(f.db().rawQueryValue("SELECT SUM(discount_amount) FROM appointments").toLongLong(), 5000);
        QCOMPARE(PaymentLedger(f.store()).loyaltyPoints(customer), 0);

        // A failing ledger write takes the discount back with it.
        PaymentLedger(f.store()).addLoyaltyPoints(customer, 5, "");  // positive rows do not restore points
        // Brings the earned points to 10; less the 5 already spent, 5 are left. The request below
        // is therefore covered by the balance, and only the trigger can make it fail.
        f.payment(customer, std::nullopt, 5000);
        f.db().execute(
            "CREATE TRIGGER no_ledger BEFORE INSERT ON loyalty_ledger BEGIN SELECT RAISE(ABORT, 'full'); "
            "END");
        const qint64 third = f.appointment(customer, staff, "2025-03-07T10:00:00.000", "reserved", 9000);
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 PaymentLedger(f.store()).redeemLoyaltyForAppointment(customer, third, 5));
        // Restricted to the third visit because one of the first two keeps its discount of 5000
        // from the race above.
        QCOMPARE(
            rowTexts(
                f.db(),
                QString("SELECT total_amount, discount_amount FROM appointments WHERE id = %1").arg(third)),
            QStringList{"total_amount=9000|discount_amount=0"});
    }

    // The bill starts at 10,000, and 5000 paid beforehand without an appointment gives 5 points.
    // debtShown is what the screen displayed, which may differ from what is owed by the time of
    // settling.
    void settlement_data() {
        QTest::addColumn<qint64>("paidBefore");
        QTest::addColumn<qint64>("debtShown");
        QTest::addColumn<qint64>("pointsDiscount");
        QTest::addColumn<double>("stock");
        QTest::addColumn<QString>("refusal");            // empty: settled
        QTest::addColumn<QString>("completionFailure");  // empty: completed
        QTest::addColumn<QString>("appointment");        // total_amount|discount_amount|status after
        QTest::addColumn<qint64>("paidAfter");
        QTest::addColumn<qint64>("pointsAfter");  // 1 a 1,000 toman paid, less those spent

        // Of 10,000, 6500 is paid and the remaining 3500 is covered by points, so no money is due.
        // 11,500 paid in all earns 11 points, and 3500 costs 4 of them after rounding up.
        QTest::newRow("points capped at the discount shown, nothing left to pay")
            << qint64(6500) << qint64(3500) << qint64(3500) << 5.0 << ""
            << ""
            << "total_amount=6500|discount_amount=3500|status=done" << qint64(6500) << qint64(11 - 4);
        // Two points take 2000 off and 8000 is paid, but 0.5 in stock can't cover the 1 needed.
        // The discount and payment stay, the visit remains reserved, and 13 points earned less 2
        // leaves 11.
        QTest::newRow("completion refused keeps the payment")
            << qint64(0) << qint64(10000) << qint64(2000) << 0.5 << ""
            << "Bad state: موجودی رنگ برای مجموع خدمات این نوبت کافی نیست."
            << "total_amount=8000|discount_amount=2000|status=reserved" << qint64(8000) << qint64(13 - 2);
        // The screen showed 10,000 while 1000 had already been paid, so 9000 is owed. The mismatch
        // refuses everything: no discount, no new payment, and 6 points from the 6000 paid.
        QTest::newRow("the bill changed meanwhile")
            << qint64(1000) << qint64(10000) << qint64(2000) << 5.0 << PaymentLedger::billChangedSentence()
            << ""
            << "total_amount=10000|discount_amount=0|status=reserved" << qint64(1000) << qint64(6);
    }

    void settlement() {
        QFETCH(qint64, paidBefore);
        QFETCH(qint64, debtShown);
        QFETCH(qint64, pointsDiscount);
        QFETCH(double, stock);
        QFETCH(QString, refusal);
        QFETCH(QString, completionFailure);
        QFETCH(QString, appointment);
        QFETCH(qint64, paidAfter);
        QFETCH(qint64, pointsAfter);
        PinnedClock clock(kNow);
        MoneyFixture f;
        f.setting("loyalty_spend_per_point", "1000");  // 5,000 paid: 5 points of 1,000 toman
        const qint64 customer = f.customer("Sara");
        f.payment(customer, std::nullopt, 5000);
        const qint64 visit = f.appointment(customer, f.staff("Mina"), "2025-03-02T10:00:00.000", "reserved",
                                           10000, {"رنگ مو"});
        if (paidBefore > 0) {
            f.servicePayment(customer, visit, paidBefore);
        }
        const qint64 dye = f.db().rawInsert(
            "INSERT INTO inventory_items(title, unit, stock, min_stock, buy_price, active) VALUES ('رنگ', "
            "'گرم', ?, 0, 0, 1)",
            {stock});
        // Ties one unit of the dye to every service of the visit. It has to follow the creation of
        // the appointment, since the SELECT takes its services from there; with no row in it,
        // completion would need no stock.
        f.db().execute(
            "INSERT INTO service_materials(service_id, item_id, quantity) "
            "SELECT service_id, ?, 1 FROM appointment_services",
            {dye});

        const AppointmentSettlement settlement{.appointmentId = visit,
                                               .customerId = customer,
                                               .debt = debtShown,
                                               .pointsDiscount = pointsDiscount,
                                               .method = "card"};
        // Stays empty if the call throws, which is how the checks below tell a refusal from a
        // settlement.
        std::optional<SettlementOutcome> outcome;
        try {
            outcome = PaymentLedger(f.store()).settleAppointment(settlement);
        } catch (const AppError& e) {
            // In rows that expect success refusal is empty, so an unexpected exception fails here
            // with its own message shown.
            QCOMPARE(e.message(), refusal);
        }
        QCOMPARE(outcome.has_value(), refusal.isEmpty());
        if (outcome) {
            QCOMPARE(outcome->paid, settlement.payable());
            // A completion that fails is reported in the outcome, not thrown, because the payment
            // before it has been kept. The caller must look at this field to learn that the visit
            // is still open.
            QCOMPARE(outcome->completionFailure.value_or(QString()), completionFailure);
        }
        QCOMPARE(
            rowTexts(f.db(),
                     QString("SELECT total_amount, discount_amount, status FROM appointments WHERE id = %1")
                         .arg(visit)),
            QStringList{appointment});
        // Filtering by appointment leaves out the 5000 paid at the start. The first data row stays
        // at 6500 because its payable amount was 0.
        QCOMPARE(f.db()
                     .rawQueryValue("SELECT SUM(amount) FROM payments WHERE appointment_id = ?", {visit})
                     .toLongLong(),
                 paidAfter);
        QCOMPARE(PaymentLedger(f.store()).loyaltyPoints(customer), pointsAfter);
    }

    // The notes are expected although the call passes none: payDebtItem picks the sentence from
    // the source type.
    void paymentsRecordTheirSource_data() {
        QTest::addColumn<QString>("sourceType");
        QTest::addColumn<QString>("note");
        QTest::newRow("service debt") << "service"
                                      << "تسویه بدهی خدمت";
        QTest::newRow("package debt") << "package"
                                      << "تسویه بدهی پکیج";
    }

    void paymentsRecordTheirSource() {
        QFETCH(QString, sourceType);
        QFETCH(QString, note);
        PinnedClock clock(kNow);
        MoneyFixture f;
        const qint64 customer = f.customer("Sara");
        // A service debt belongs to a visit, so the appointment id is both appointmentId and
        // sourceId. A package debt has no appointment and its source is the id of the sale.
        const std::optional<qint64> visit =
            sourceType == "service" ? std::optional(f.appointment(customer, f.staff("Mina"),
                                                                  "2025-03-01T10:00:00.000", "done", 9000))
                                    : std::nullopt;
        const qint64 source =
            visit ? *visit : f.soldPackage(customer, f.package("Gold", 9000), kOpenedAt, 9000);

        PaymentLedger(f.store()).payDebtItem({.amount = 4000,
                                              .appointmentId = visit,
                                              .customerId = customer,
                                              .method = "card",
                                              .sourceType = sourceType,
                                              .sourceId = source});
        // Expecting exactly one row also shows that the fixture's package sale writes no payment
        // of its own, so the 4000 is all that was paid.
        QCOMPARE(rowTexts(f.db(), "SELECT * FROM payments"),
                 QStringList{QString("id=1|customer_id=%1|appointment_id=%2|amount=4000|method=card|"
                                     "paid_at=2025-03-02T12:00:00.000|note=%3|source_type=%4|source_id=%5")
                                 .arg(customer)
                                 .arg(visit ? QString::number(*visit) : "NULL", note, sourceType)
                                 .arg(source)});
        // 4000 of 9000 leaves the item in the debt list; a payment stored with the wrong source
        // would not show up as paid on it.
        QCOMPARE(CustomerStore(f.store()).customerDebts(customer).first().value(u"paid"),
                 QVariant(qint64(4000)));
    }

    // What a debt item owes is read inside the payment's transaction: a payment made since the
    // screen read the item counts.
    void debtPaymentCheckedAgainstWhatIsOwedNow_data() {
        QTest::addColumn<QString>("sourceType");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("refusal");
        const QString above = "مبلغ پرداخت از مانده بدهی بیشتر است؛ مانده را دوباره ببینید.";
        const QString zero = "مبلغ پرداخت باید بیشتر از صفر باشد.";
        // Each item costs 9000 and 3000 is paid elsewhere, so 6000 is the largest amount accepted
        // and 6001 the first one refused. The full 9000, right when the screen was read, is now
        // too much.
        for (const QString type : {"service", "package"}) {
            QTest::addRow("%s: the rest after the other payment", qPrintable(type))
                << type << qint64(6000) << "";
            QTest::addRow("%s: one toman above it", qPrintable(type)) << type << qint64(6001) << above;
            QTest::addRow("%s: the whole debt as first read", qPrintable(type))
                << type << qint64(9000) << above;
            QTest::addRow("%s: zero", qPrintable(type)) << type << qint64(0) << zero;
            QTest::addRow("%s: negative", qPrintable(type)) << type << qint64(-5) << zero;
        }
    }
    void debtPaymentCheckedAgainstWhatIsOwedNow() {
        QFETCH(QString, sourceType);
        QFETCH(qint64, amount);
        QFETCH(QString, refusal);
        PinnedClock clock(kNow);
        MoneyFixture f;
        const qint64 customer = f.customer("Sara");
        const bool service = sourceType == "service";
        const std::optional<qint64> visit =
            service ? std::optional(f.appointment(customer, f.staff("Mina"), kOpenedAt, "done", 9000))
                    : std::nullopt;
        const qint64 source =
            visit ? *visit : f.soldPackage(customer, f.package("Gold", 9000), kOpenedAt, 9000);
        // Paid elsewhere after the debt was listed.
        f.payment(customer, visit, 3000, kOpenedAt, sourceType, source);

        // refusalOf gives an empty string when nothing is refused, so one comparison covers both
        // the accepted row and the refused ones.
        const QString refused = refusalOf([&] {
            PaymentLedger(f.store()).payDebtItem({.amount = amount,
                                                  .appointmentId = visit,
                                                  .customerId = customer,
                                                  .sourceType = sourceType,
                                                  .sourceId = source});
        });
        QCOMPARE(refused, refusal);
        // The earlier payment of 3000 is always there: an accepted payment makes two rows, a
        // refused one leaves one.
        QCOMPARE(f.db().rawQueryValue("SELECT COUNT(*) FROM payments").toInt(), refusal.isEmpty() ? 2 : 1);
        // The only accepted amount is 6000, which clears the debt, so the list is empty exactly
        // when there was no refusal.
        QCOMPARE(CustomerStore(f.store()).customerDebts(customer).isEmpty(), refusal.isEmpty());
    }

    void discountCodeList() {
        MoneyFixture f;
        AppDatabase& store = f.store();
        const qint64 sara = f.customer("Sara");
        // Typed with spaces and in lower case, the code is stored as VIP20. That form is what
        // makes the second attempt below a duplicate, even though its type and value differ.
        const qint64 plain = PaymentLedger(store).addDiscountCode("  vip20 ", "percent", 20, 50000);
        QCOMPARE(refusalOf([&] { PaymentLedger(store).addDiscountCode("VIP20", "fixed", 1, 0); }),
                 QString("کد تخفیف «VIP20» قبلاً ثبت شده است."));
        // One coupon for each dispatch status, all sent to the same customer. Only the confirmed
        // one is active, and it is the only campaign code the list below shows.
        for (const QString status : {"draft", "opened", "cancelled", "confirmed"}) {
            const QString code = "BACK-" + status.toUpper();
            insertCode(f.db(), code, "percent", 10, 0, {}, status == "confirmed" ? 1 : 0);
            insertDispatch(f.db(), sara, status, code);
        }
        QCOMPARE(
            rowTexts(f.db(),
                     "SELECT code, type, value, max_discount, expires_at, active FROM discount_codes "
                     "WHERE id = " +
                         QString::number(plain)),
            QStringList{"code=VIP20|type=percent|value=20.0|max_discount=50000|expires_at=NULL|active=1"});

        QStringList listed;
        // The "-" fallback stands in for campaign columns without a value, so VIP20, which has no
        // dispatch, is still listed and reads as "VIP20|-|-".
        for (const Row& row : PaymentLedger(store).discountCodes()) {
            listed << QString("%1|%2|%3")
                          .arg(rowText(row, u"code"), rowText(row, u"campaign_customer_name", "-"),
                               rowText(row, u"campaign_status", "-"));
        }
        QCOMPARE(listed, (QStringList{"BACK-CONFIRMED|Sara|confirmed", "VIP20|-|-"}));
        // Skips the seven discount_codes columns, from id to active, that come first in the row;
        // the campaign columns follow them in this order.
        QCOMPARE(PaymentLedger(store).discountCodes().first().keys().mid(7),
                 (QStringList{"campaign_customer_id", "campaign_customer_name", "campaign_status",
                              "used_appointment_id"}));
    }
};

VYR_TEST_MAIN(TestPayments)
#include "tst_payments.moc"
