#include <QTest>
#include <functional>
#include <limits>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/money_limit.h"
#include "core/records.h"
#include "data/analytics.h"
#include "data/appointments.h"
#include "data/catalogue.h"
#include "data/customers.h"
#include "data/dashboard.h"
#include "data/inventory_accounting.h"
#include "data/payments.h"
#include "data/staff_accounting.h"
#include "data/staff_records.h"
#include "support/salon_fixture.h"
#include "support/test_main.h"

namespace {

const QString kRefused =
    "Invalid argument(s): مبلغ نامعتبر است؛ هیچ مبلغی نمیتواند بیش از هزار میلیارد تومان باشد.";
constexpr double kLimit = double(kMoneyLimit);

// One write of the store that takes an amount, and the count of rows that hold that amount.
struct AmountWrite {
    std::function<void(SalonFixture&, double amount)> write;
    QString held;  // one "?" for the amount
};

// The structs below have members without defaults, so the test fills them field by field.
InventoryMove purchase(qint64 itemId, double quantity, qint64 unitPrice, std::optional<qint64> paidNow = {}) {
    InventoryMove move;
    move.itemId = itemId;
    move.type = "in";
    move.quantity = quantity;
    move.unitPrice = unitPrice;
    move.paidNow = paidNow;
    return move;
}

NewInventoryItem material(double buyPrice) {
    NewInventoryItem item;
    item.title = "رنگ";
    item.buyPrice = buyPrice;
    item.stock = 1;
    return item;
}

// A salaried ("fixed") or chair-rent ("rent") staff member.
NewStaffMember monthly(const QString& workType, qint64 amount, std::optional<QDateTime> contractStart = {}) {
    NewStaffMember member;
    member.name = "رضا";
    member.workType = workType;
    (workType == "rent" ? member.monthlyRent : member.fixedSalary) = amount;
    member.contractStart = contractStart;
    return member;
}

StaffUpdate salaryChange(qint64 staffId, qint64 amount) {
    StaffUpdate update;
    update.staffId = staffId;
    update.name = "رضا";
    update.monthlyAmount = amount;
    update.changeDate = Clock::now();
    return update;
}

QString newCode() {
    static int codes = 0;
    return QString("CODE%1").arg(++codes);
}

const QMap<QString, AmountWrite>& amountWrites() {
    static const QMap<QString, AmountWrite> writes{
        {"payment",
         {[](SalonFixture& f, double amount) {
              PaymentLedger(f.db()).addPayment(
                  PaymentEntry{.amount = qint64(amount), .customerId = f.addCustomer()});
          },
          "SELECT COUNT(*) FROM payments WHERE amount = ?"}},
        {"debt payment",
         {[](SalonFixture& f, double amount) {
              // A done appointment that still owes the amount.
              const qint64 customer = f.addCustomer();
              const qint64 staff = f.addStaff("مینا");
              const qint64 appointment = f.addAppointmentRow(customer, staff, at("2025-03-01T10:00:00"),
                                                             at("2025-03-01T11:00:00"), "done");
              f.sql().execute("UPDATE appointments SET total_amount = ? WHERE id = ?",
                              {qint64(amount), appointment});
              PaymentLedger(f.db()).payDebtItem(DebtPayment{.amount = qint64(amount),
                                                            .appointmentId = appointment,
                                                            .customerId = customer,
                                                            .sourceId = appointment});
          },
          "SELECT COUNT(*) FROM payments WHERE amount = ?"}},
        {"expense",
         {[](SalonFixture& f, double amount) { CashFigures(f.db()).addExpense("اجاره", qint64(amount), ""); },
          "SELECT COUNT(*) FROM expenses WHERE amount = ?"}},
        {"package price",
         {[](SalonFixture& f, double amount) {
              Catalogue(f.db()).addPackage("پکیج عروس", qint64(amount), 30);
          },
          "SELECT COUNT(*) FROM commercial_packages WHERE price = ?"}},
        {"service price",
         {[](SalonFixture& f, double amount) {
              Catalogue(f.db()).addService(SalonService("کراتین", "مو", qint64(amount), 60, true));
          },
          "SELECT COUNT(*) FROM services WHERE price = ?"}},
        {"service price edit",
         {[](SalonFixture& f, double amount) {
              const SalonService service = f.addService("رنگ", 1000);
              Catalogue(f.db()).updateService(
                  SalonService("رنگ", "مو", qint64(amount), 60, true, service.id()));
          },
          "SELECT COUNT(*) FROM services WHERE price = ?"}},
        {"discount value",
         {[](SalonFixture& f, double amount) {
              PaymentLedger(f.db()).addDiscountCode(newCode(), "fixed", amount, 0);
          },
          "SELECT COUNT(*) FROM discount_codes WHERE value = ?"}},
        {"discount cap",
         {[](SalonFixture& f, double amount) {
              PaymentLedger(f.db()).addDiscountCode(newCode(), "percent", 10, qint64(amount));
          },
          "SELECT COUNT(*) FROM discount_codes WHERE max_discount = ?"}},
        {"staff salary",
         {[](SalonFixture& f, double amount) {
              StaffRoster(f.db()).addStaff(monthly("fixed", qint64(amount)));
          },
          "SELECT COUNT(*) FROM staff WHERE fixed_salary = ?"}},
        {"chair rent",
         {[](SalonFixture& f, double amount) {
              StaffRoster(f.db()).addStaff(monthly("rent", qint64(amount)));
          },
          "SELECT COUNT(*) FROM staff WHERE monthly_rent = ?"}},
        {"contract",
         {[](SalonFixture& f, double amount) {
              StaffAccounting(f.db()).startStaffContract(f.addStaff("رضا", "fixed"), Clock::now(),
                                                         qint64(amount));
          },
          "SELECT COUNT(*) FROM staff_contracts WHERE monthly_amount = ?"}},
        {"salary edit",
         {[](SalonFixture& f, double amount) {
              StaffAccounting(f.db()).updateStaff(salaryChange(f.addStaff("رضا", "fixed"), qint64(amount)));
          },
          "SELECT COUNT(*) FROM staff WHERE fixed_salary = ?"}},
        {"service commission",
         {[](SalonFixture& f, double amount) {
              StaffRoster(f.db()).setStaffServiceCommission(
                  {.staffId = f.addStaff("مینا"),
                   .serviceId = *f.addService("کاشت ناخن", 500'000).id(),
                   .commissionType = "fixed",
                   .commissionValue = amount});
          },
          "SELECT COUNT(*) FROM staff_services WHERE commission_value = ?"}},
        {"material buy price",
         {[](SalonFixture& f, double amount) {
              InventoryAccounting(f.db()).addInventoryItem(material(amount));
          },
          "SELECT COUNT(*) FROM inventory_items WHERE buy_price = ?"}},
        {"purchase unit price",
         {[](SalonFixture& f, double amount) {
              InventoryAccounting(f.db()).addInventoryMove(
                  purchase(f.addMaterial("اکسیدان", 0, 0), 1, qint64(amount)));
          },
          "SELECT COUNT(*) FROM inventory_purchases WHERE unit_cost = ?"}},
        // The amount is the unit price; the total is 2.5 times it, rounded.
        {"purchase of 2.5 units",
         {[](SalonFixture& f, double amount) {
              InventoryAccounting(f.db()).addInventoryMove(
                  purchase(f.addMaterial("اکسیدان", 0, 0), 2.5, qint64(amount)));
          },
          "SELECT COUNT(*) FROM inventory_purchases WHERE unit_cost = ?"}},
        {"purchase payment",
         {[](SalonFixture& f, double amount) {
              const qint64 item = f.addMaterial("لاک", 0, 0);
              InventoryAccounting stock(f.db());
              stock.addInventoryMove(purchase(item, 1, kMoneyLimit, 0));
              stock.payInventoryPurchase(
                  f.value("SELECT id FROM inventory_purchases WHERE item_id = ?", {item}).toLongLong(),
                  qint64(amount));
          },
          "SELECT COUNT(*) FROM expenses WHERE amount = ?"}},
    };
    return writes;
}

}  // namespace

class TestMoneyLimit : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SalonFixture> m_salon;

private slots:
    void initTestCase() { m_salon = std::make_unique<SalonFixture>(); }
    void cleanupTestCase() { m_salon.reset(); }

    void amountsUpToTheLimit_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("error");  // empty: accepted

        // Writes that the rules let take a negative amount too.
        // (A debt payment is at least 1 toman and at most what is owed.)
        const QStringList signedWrites{
            "payment",        "expense",     "package price", "service price", "service price edit",
            "discount value", "discount cap"};
        for (const QString& operation : amountWrites().keys()) {
            if (operation == "purchase of 2.5 units") {
                continue;
            }
            const QByteArray name = operation.toUtf8();
            QTest::addRow("%s just below", name.data()) << operation << kLimit - 1 << QString();
            QTest::addRow("%s at", name.data()) << operation << kLimit << QString();
            QTest::addRow("%s above", name.data()) << operation << kLimit + 1 << kRefused;
            if (signedWrites.contains(operation)) {
                QTest::addRow("%s at, negative", name.data()) << operation << -kLimit << QString();
                QTest::addRow("%s below, negative", name.data()) << operation << -kLimit - 1 << kRefused;
            }
        }
        QTest::newRow("purchase total just below")
            << "purchase of 2.5 units" << 399'999'999'999.0 << QString();  // 999,999,999,998 in all
        QTest::newRow("purchase total at") << "purchase of 2.5 units" << 400'000'000'000.0 << QString();
        QTest::newRow("purchase total above") << "purchase of 2.5 units" << 400'000'000'001.0 << kRefused;

        const double infinity = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("discount value infinite") << "discount value" << infinity << kRefused;
        QTest::newRow("discount value minus infinite") << "discount value" << -infinity << kRefused;
        QTest::newRow("discount value not a number") << "discount value" << nan << kRefused;
        // These writes already refuse a value that is not finite, with sentences of their own.
        QTest::newRow("service commission infinite")
            << "service commission" << infinity
            << "Bad state: درصد باید بین ۰ تا ۱۰۰ و مبلغ باید غیرمنفی باشد.";
        QTest::newRow("material buy price not a number")
            << "material buy price" << nan << "Invalid argument(s): نام، موجودی یا قیمت ماده معتبر نیست.";
    }

    void amountsUpToTheLimit() {
        QFETCH(QString, operation);
        QFETCH(double, amount);
        QFETCH(QString, error);
        const AmountWrite& write = amountWrites()[operation];
        const auto held = [&] { return m_salon->value(write.held, {amount}).toInt(); };

        const int before = held();
        QCOMPARE(errorTextOf([&] { write.write(*m_salon, amount); }), error);
        QCOMPARE(held(), before + (error.isEmpty() ? 1 : 0));
    }

    // Reports sum and multiply what the store accepts: with several amounts at the limit in every
    // kind of money they still answer, and add up exactly.
    void reportsHoldTheLargestAmounts() {
        SalonFixture salon;
        AppDatabase& db = salon.db();
        const QDateTime now(QDate(2025, 3, 4), QTime(12, 0));
        PinnedClock clock(now);
        const QDateTime from = now.addDays(-3);
        const QDateTime to = now.addDays(3);

        const qint64 customer = salon.addCustomer();
        const qint64 stylist = salon.addStaff("سارا");
        const SalonService service = salon.addService("عروس", kMoneyLimit);
        StaffRoster(db).setStaffServiceCommission({.staffId = stylist,
                                                   .serviceId = *service.id(),
                                                   .commissionType = "fixed",
                                                   .commissionValue = kLimit});
        const qint64 appointment = AppointmentBook(db).addAppointment(
            customer, stylist, service, now.addSecs(3600), now.addSecs(7200), "");
        InventoryAccounting stock(db);
        stock.completeAppointment(appointment);
        PaymentLedger(db).addPayment({.amount = kMoneyLimit,
                                      .customerId = customer,
                                      .sourceId = appointment,
                                      .appointmentId = appointment});
        const qint64 sold = Catalogue(db).sellPackage(
            {.customerId = customer, .packageId = Catalogue(db).addPackage("پکیج", kMoneyLimit, 30)});
        PaymentLedger(db).payDebtItem(
            {.amount = kMoneyLimit, .customerId = customer, .sourceType = "package", .sourceId = sold});
        for (int i = 0; i < 3; ++i) {
            PaymentLedger(db).addPayment({.amount = kMoneyLimit, .customerId = customer});
            CashFigures(db).addExpense("اجاره", kMoneyLimit, "");
        }
        PaymentLedger(db).addPayment({.amount = -kMoneyLimit, .customerId = customer});
        StaffRoster(db).addStaff(monthly("fixed", kMoneyLimit, from));
        stock.addInventoryItem(material(kLimit));
        stock.addInventoryMove(purchase(salon.addMaterial("اکسیدان", 0, 0), 1, kMoneyLimit));

        const Row dashboard = CashFigures(db).dashboard(from, to);
        QCOMPARE(rowInt(dashboard, u"income"), 4 * kMoneyLimit);
        QCOMPARE(rowInt(dashboard, u"expenses"), 4 * kMoneyLimit);
        QCOMPARE(rowInt(dashboard, u"profit"), 0);
        const Row profit = ProfitAnalytics(db).realProfitReport(from, to);
        QCOMPARE(rowInt(profit, u"service_revenue"), kMoneyLimit);
        QCOMPARE(rowInt(profit, u"commission"), kMoneyLimit);
        QCOMPARE(rowInt(profit, u"inventory_payments"), kMoneyLimit);
        QVERIFY(rowInt(profit, u"fixed_salary") > 0);
        QCOMPARE(rowInt(CashFigures(db).financialSummary(from, to).figures, u"total"), 4 * kMoneyLimit);
        QCOMPARE(CashFigures(db).financialTrend(from, to, "month").size(), 1);
        QCOMPARE(ProfitAnalytics(db).staffPerformance(from, to).size(), 2);
        QCOMPARE(ProfitAnalytics(db).serviceProfitability(from, to).size(), 1);
        QCOMPARE(rowInt(CustomerStore(db).customerFinancialSummary(customer), u"total"), 2 * kMoneyLimit);
        QCOMPARE(CustomerStore(db).totalCustomerDebt(), 0);
    }
};

VYR_TEST_MAIN(TestMoneyLimit)
#include "tst_money_limit.moc"
