/*
 * Checks that the store's writes refuse numbers outside their bounds, and that the reports still
 * add up when it is filled with the largest accepted ones. Two maps, amountWrites() and
 * boundedWrites(), pair an operation's name with a function that performs the write and a query
 * that counts the rows holding the value. The data slots name an operation, a value and the
 * expected error, and checkWrite() looks the operation up, runs it and compares the counts before
 * and after. Those rows share one fixture for the whole run, so what they write accumulates, while
 * the other tests build a fixture of their own.
 */
#include <QCalendar>
#include <QTest>
#include <functional>
#include <limits>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/money_limit.h"
#include "core/records.h"
#include "data/analytics.h"
#include "data/appointments.h"
#include "data/booking_availability.h"
#include "data/booking_import.h"
#include "data/catalogue.h"
#include "data/customers.h"
#include "data/dashboard.h"
#include "data/inventory_accounting.h"
#include "data/payments.h"
#include "data/settings.h"
#include "data/staff_accounting.h"
#include "data/staff_records.h"
#include "support/salon_fixture.h"
#include "support/test_main.h"

namespace {

// The full rendered text, prefix included, because the tests compare whole error strings. A write
// that refused for another reason would therefore fail the row.
const QString kRefused =
    "Invalid argument(s): مبلغ نامعتبر است؛ هیچ مبلغی نمیتواند بیش از هزار میلیارد تومان باشد.";
// A double because the test column also carries infinities and fractions of no integer type. Whole
// numbers are exact in a double up to 2^53, about 9 × 10^15, so the limit of 10^12 and its
// neighbours one above and one below stay distinct.
constexpr double kLimit = double(kMoneyLimit);

// One write of the store that takes an amount, and the count of rows that hold that amount.
struct AmountWrite {
    // Does its own setup in the fixture, such as adding a customer, then makes the write under
    // test. The setup stays in the database even when the write is refused.
    std::function<void(SalonFixture&, double amount)> write;
    QString held;  // one "?" for the amount
};

// The structs below have members without defaults, so the test fills them field by field.
InventoryMove purchase(qint64 itemId, double quantity, qint64 unitPrice, std::optional<qint64> paidNow = {}) {
    // Leaving paidNow out counts the purchase as paid in full, as the reports test shows with its
    // expense; passing 0 leaves the whole price owed.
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
    // The counter lives as long as the process, giving CODE1, CODE2 and so on, so the discount
    // rows do not reuse a code in the database they share.
    static int codes = 0;
    return QString("CODE%1").arg(++codes);
}

// Built on the first call and kept, so the returned reference stays valid. The keys are also the
// operation names in the test data, and amountsUpToTheLimit_data() makes rows for each key, so an
// entry added here is tested without further work.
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
              // Written straight to the table, past the checks of the booking code, so that the
              // debt can exceed the limit too. Payment and debt are equal in every row; at
              // 1,000,000,000,001 the refusal thus comes from the limit and not from paying more
              // than is owed.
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
              // Starts at 1,000, a price that no row tests. An accepted edit therefore raises the
              // count for the new price by one, and a refused edit leaves it unchanged.
              const SalonService service = f.addService("رنگ", 1000);
              Catalogue(f.db()).updateService(
                  SalonService("رنگ", "مو", qint64(amount), 60, true, service.id()));
          },
          "SELECT COUNT(*) FROM services WHERE price = ?"}},
        {"discount value",
         {[](SalonFixture& f, double amount) {
              // The amount is passed on as a double, without the cast to qint64 used for most
              // writes, which is what lets the rows with infinity and NaN reach the store.
              PaymentLedger(f.db()).addDiscountCode(newCode(), "fixed", amount, 0);
          },
          "SELECT COUNT(*) FROM discount_codes WHERE value = ?"}},
        {"discount cap",
         {[](SalonFixture& f, double amount) {
              // The percentage stays at a valid 10, so only the cap can cause a refusal.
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
              // A fixed commission is not held to the price of the service: the rows near 10^12
              // are expected to be stored for a service that costs 500,000.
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
              // Buys at the limit and pays nothing, so up to the whole limit can be paid
              // afterwards. The row above the limit also exceeds this debt, yet it must be refused
              // with the limit's sentence.
              stock.addInventoryMove(purchase(item, 1, kMoneyLimit, 0));
              stock.payInventoryPurchase(
                  f.value("SELECT id FROM inventory_purchases WHERE item_id = ?", {item}).toLongLong(),
                  qint64(amount));
          },
          "SELECT COUNT(*) FROM expenses WHERE amount = ?"}},
    };
    return writes;
}

// The refusal of a value outside a bound, as AppError::text() renders it.
QString refusalOf(const ValueBound& bound) {
    // fromUtf16 without a length reads up to the terminating zero, so the refusal must be a
    // zero-terminated UTF-16 string. The prefix tells these refusals from those that begin with
    // "Bad state: ".
    return "Invalid argument(s): " + QString::fromUtf16(bound.refusal);
}

// A row id that no table holds.
constexpr double kMissing = 987654;

QDateTime tomorrowAt(int hour) {
    // Counts from the start of tomorrow by the store's clock, so the time is ahead of now at
    // whatever hour the test runs. Hour 10 adds 36,000 seconds.
    return startOfLocalDay(Clock::now().date().addDays(1)).addSecs(hour * 3600);
}

// Books tomorrow 10:00 to 11:00 within the usual hours; a missing id of the three may be given.
void book(SalonFixture& f, qint64 customer, qint64 staff, const SalonService& service) {
    // Saved on every call because the opening-hour and closing-hour rows change the hours of the
    // same database. With the hours left at 23 to 24, a booking at 10:00 would lie outside them.
    SalonSettings(f.db()).saveBusinessHours(9, 21, {});
    AppointmentBook(f.db()).addAppointment(customer, staff, service, tomorrowAt(10), tomorrowAt(11), "");
}

NewInventoryItem stocked(double stock, double minStock) {
    // A price of 0 keeps the money limit out of play, so that only the quantities can be refused.
    NewInventoryItem item = material(0);
    item.stock = stock;
    item.minStock = minStock;
    return item;
}

// Writes of the other bounded numbers, and of rows that name another row by its id; the value
// written plays the amount's part.
const QMap<QString, AmountWrite>& boundedWrites() {
    // Works like amountWrites(), but its entries need their own values, so a new one is tested
    // only once valuesWithinTheirBounds_data() adds rows for it.
    static const QMap<QString, AmountWrite> writes{
        {"booking price",
         {[](SalonFixture& f, double price) {
              // The record the form passes carries the price the booking freezes.
              const SalonService listed = f.addService("رنگ", 1000);
              // Each accepted price books the same hour of tomorrow, so every row brings its own
              // customer and staff member and does not meet an earlier booking of theirs.
              book(f, f.addCustomer(), f.addStaff("مینا"),
                   SalonService("رنگ", "مو", qint64(price), 60, true, listed.id()));
          },
          "SELECT COUNT(*) FROM appointments WHERE total_amount = ?"}},
        {"booking customer",
         {[](SalonFixture& f, double id) {
              book(f, qint64(id), f.addStaff("مینا"), f.addService("رنگ", 1000));
          },
          "SELECT COUNT(*) FROM appointments WHERE customer_id = ?"}},
        {"booking staff",
         {[](SalonFixture& f, double id) { book(f, f.addCustomer(), qint64(id), f.addService("رنگ", 1000)); },
          "SELECT COUNT(*) FROM appointments WHERE staff_id = ?"}},
        {"booking service",
         {[](SalonFixture& f, double id) {
              // Everything but the service's id is valid, so the missing service is the one reason
              // left to refuse.
              book(f, f.addCustomer(), f.addStaff("مینا"),
                   SalonService("رنگ", "مو", 1000, 60, true, qint64(id)));
          },
          "SELECT COUNT(*) FROM appointment_services WHERE service_id = ?"}},
        {"service minutes",
         {[](SalonFixture& f, double minutes) {
              Catalogue(f.db()).addService(SalonService("کراتین", "مو", 1000, qint64(minutes), true));
          },
          "SELECT COUNT(*) FROM services WHERE duration_minutes = ?"}},
        {"service minutes edit",
         {[](SalonFixture& f, double minutes) {
              const SalonService service = f.addService("رنگ", 1000);
              Catalogue(f.db()).updateService(
                  SalonService("رنگ", "مو", 1000, qint64(minutes), true, service.id()));
          },
          "SELECT COUNT(*) FROM services WHERE duration_minutes = ?"}},
        {"package validity",
         {[](SalonFixture& f, double days) { Catalogue(f.db()).addPackage("پکیج", 1000, qint64(days)); },
          "SELECT COUNT(*) FROM commercial_packages WHERE validity_days = ?"}},
        {"package sale customer",
         {[](SalonFixture& f, double id) {
              Catalogue(f.db()).sellPackage(
                  {.customerId = qint64(id), .packageId = Catalogue(f.db()).addPackage("پکیج", 1000, 30)});
          },
          "SELECT COUNT(*) FROM customer_packages WHERE customer_id = ?"}},
        {"loyalty points",
         {[](SalonFixture& f, double points) {
              PaymentLedger(f.db()).addLoyaltyPoints(f.addCustomer(), qint64(points), "");
          },
          "SELECT COUNT(*) FROM loyalty_ledger WHERE points = ?"}},
        {"point value",
         {[](SalonFixture& f, double value) {
              // A setting holds one value under its key, so its count can only go from 0 to 1. An
              // accepted row must write a value that the setting does not already have, or the
              // count would not rise as checkWrite() expects.
              SalonSettings(f.db()).saveLoyaltySettings(100000, qint64(value));
          },
          "SELECT COUNT(*) FROM app_settings WHERE key = 'loyalty_point_value' AND CAST(value AS INTEGER) = "
          "?"}},
        {"spend per point",
         {[](SalonFixture& f, double spend) {
              SalonSettings(f.db()).saveLoyaltySettings(qint64(spend), 1000);
          },
          "SELECT COUNT(*) FROM app_settings WHERE key = 'loyalty_spend_per_point' AND CAST(value AS "
          "INTEGER) = ?"}},
        {"opening hour",
         {[](SalonFixture& f, double hour) { SalonSettings(f.db()).saveBusinessHours(int(hour), 24, {}); },
          "SELECT COUNT(*) FROM app_settings WHERE key = 'opening_hour' AND CAST(value AS INTEGER) = ?"}},
        {"closing hour",
         {[](SalonFixture& f, double hour) { SalonSettings(f.db()).saveBusinessHours(0, int(hour), {}); },
          "SELECT COUNT(*) FROM app_settings WHERE key = 'closing_hour' AND CAST(value AS INTEGER) = ?"}},
        {"material stock",
         {[](SalonFixture& f, double stock) {
              InventoryAccounting(f.db()).addInventoryItem(stocked(stock, 0));
          },
          "SELECT COUNT(*) FROM inventory_items WHERE stock = ?"}},
        {"material minimum",
         {[](SalonFixture& f, double minimum) {
              InventoryAccounting(f.db()).addInventoryItem(stocked(0, minimum));
          },
          "SELECT COUNT(*) FROM inventory_items WHERE min_stock = ?"}},
        {"stock move",
         {[](SalonFixture& f, double quantity) {
              InventoryAccounting(f.db()).addInventoryMove(
                  purchase(f.addMaterial("اکسیدان", 0, 0), quantity, 0));
          },
          "SELECT COUNT(*) FROM inventory_moves WHERE quantity = ?"}},
        // The stock after the purchase is bounded too.
        {"purchase onto 999,990 in stock",
         {[](SalonFixture& f, double quantity) {
              // The quantity itself is far below its bound here. Adding 10 brings the stock to
              // exactly 1,000,000 and is accepted; adding 11 would make 1,000,001 and is refused.
              InventoryAccounting(f.db()).addInventoryMove(
                  purchase(f.addMaterial("لاک", 999'990, 0), quantity, 0));
          },
          "SELECT COUNT(*) FROM inventory_moves WHERE quantity = ?"}},
        {"material per service",
         {[](SalonFixture& f, double quantity) {
              InventoryAccounting(f.db()).setServiceMaterial(*f.addService("رنگ", 1000).id(),
                                                             f.addMaterial("رنگ مو", 0, 0), quantity);
          },
          "SELECT COUNT(*) FROM service_materials WHERE quantity = ?"}},
        {"time off staff",
         {[](SalonFixture& f, double id) {
              StaffRoster(f.db()).addStaffTimeOff(qint64(id), tomorrowAt(10), tomorrowAt(12), "");
          },
          "SELECT COUNT(*) FROM staff_time_off WHERE staff_id = ?"}},
        {"crm notes customer",
         {[](SalonFixture& f, double id) { CustomerStore(f.db()).saveCustomerCrmProfile(qint64(id), {}); },
          "SELECT COUNT(*) FROM customer_crm WHERE customer_id = ?"}},
        {"reminder appointment",
         {[](SalonFixture& f, double id) { AppointmentBook(f.db()).addReminder(qint64(id), tomorrowAt(9)); },
          "SELECT COUNT(*) FROM appointment_reminders WHERE appointment_id = ?"}},
    };
    return writes;
}

}  // namespace

class TestMoneyLimit : public QObject {
    Q_OBJECT

private:
    // Made once for all rows of the two bounds tests. Rows written by earlier cases remain, which
    // is why checkWrite() compares counts instead of expecting fixed ones.
    std::unique_ptr<SalonFixture> m_salon;

    // The row's write: refused with its sentence and nothing written, or stored once.
    void checkWrite(const QMap<QString, AmountWrite>& writes) {
        QFETCH(QString, operation);
        QFETCH(double, amount);
        QFETCH(QString, error);
        // On a const QMap, operator[] returns a copy, and the reference keeps that copy alive to
        // the end of the function. An operation name missing from the map would give an empty
        // function, and calling it throws.
        const AmountWrite& write = writes[operation];
        // Queries the database anew on each call. The value is bound as a double, which equals the
        // stored integer for every accepted amount, since these lie far below 2^53.
        const auto held = [&] { return m_salon->value(write.held, {amount}).toInt(); };

        const int before = held();
        QCOMPARE(errorTextOf([&] { write.write(*m_salon, amount); }), error);
        // Adding exactly one catches a write stored twice as well as one lost without an error.
        // After a refusal the count must be what it was.
        QCOMPARE(held(), before + (error.isEmpty() ? 1 : 0));
    }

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
            // Its amount is a unit price, so a price at the limit would make a total of 2.5 times
            // the limit. It gets its own rows after the loop.
            if (operation == "purchase of 2.5 units") {
                continue;
            }
            // Kept in a variable because addRow takes a plain char pointer, which must stay valid
            // while the row names are formatted.
            const QByteArray name = operation.toUtf8();
            QTest::addRow("%s just below", name.data()) << operation << kLimit - 1 << QString();
            QTest::addRow("%s at", name.data()) << operation << kLimit << QString();
            QTest::addRow("%s above", name.data()) << operation << kLimit + 1 << kRefused;
            if (signedWrites.contains(operation)) {
                // For these writes the bound is symmetric: -10^12 is stored, and one less is
                // refused with the same sentence.
                QTest::addRow("%s at, negative", name.data()) << operation << -kLimit << QString();
                QTest::addRow("%s below, negative", name.data()) << operation << -kLimit - 1 << kRefused;
            }
        }
        QTest::newRow("purchase total just below")
            << "purchase of 2.5 units" << 399'999'999'999.0 << QString();  // 999,999,999,998 in all
        QTest::newRow("purchase total at") << "purchase of 2.5 units" << 400'000'000'000.0 << QString();
        // The unit price is well within the limit, but 400,000,000,001 × 2.5 is
        // 1,000,000,000,002.5, so it is the total that gets refused.
        QTest::newRow("purchase total above") << "purchase of 2.5 units" << 400'000'000'001.0 << kRefused;

        // Used only with writes that pass the double on as it is. In the others the cast of an
        // infinity or NaN to qint64 would be undefined behaviour in the test itself.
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

    void amountsUpToTheLimit() { checkWrite(amountWrites()); }

    // Every other number the store keeps has its bound, and a write naming a row that does not exist
    // says which: refused with its sentence and nothing written, or stored.
    void valuesWithinTheirBounds_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("error");  // empty: accepted

        const double twoTo53 = 9007199254740992.0;
        // Any larger value must stay below 2^63, about 9.22 × 10^18, or the casts to qint64 in the
        // writes become undefined.
        const double largest = 9.2e18;  // near 2^63, still a qint64
        const double infinity = std::numeric_limits<double>::infinity();
        // Adds one row per pair of value and expected error. The 17 digits keep the row names
        // distinct: with the six digits of a plain %g, 1000000000000 and 1000000000001 would both
        // read 1e+12.
        const auto rows = [](const char* operation, const QList<std::pair<double, QString>>& values) {
            for (const auto& [value, error] : values) {
                QTest::addRow("%s %.17g", operation, value) << QString(operation) << value << error;
            }
        };
        rows("booking price", {{kLimit, ""}, {-kLimit, ""}, {kLimit + 1, kRefused}, {largest, kRefused}});
        rows("booking customer", {{kMissing, "Bad state: مشتری پیدا نشد."}});
        rows("booking staff", {{kMissing, "Bad state: پرسنل پیدا نشد."}});
        rows("booking service", {{kMissing, "Bad state: خدمت پیدا نشد."}});
        const QString minutes = refusalOf(kServiceMinutes);
        // A service lasts from 1 minute to 1440, which is 24 × 60, and an edit must keep to the
        // same range as a new service.
        for (const char* operation : {"service minutes", "service minutes edit"}) {
            rows(operation,
                 {{1, ""}, {1440, ""}, {1441, minutes}, {0, minutes}, {-45, minutes}, {twoTo53, minutes}});
        }
        const QString validity = refusalOf(kValidityDays);
        // Zero days is accepted, and the upper end of 36500 is 100 × 365 days.
        rows("package validity",
             {{0, ""}, {36500, ""}, {36501, validity}, {-1, validity}, {largest, validity}});
        rows("package sale customer", {{kMissing, "Bad state: مشتری پیدا نشد."}});
        const QString points = refusalOf(kLoyaltyPoints);
        rows("loyalty points", {{kLimit, ""}, {-kLimit, ""}, {kLimit + 1, points}, {-largest, points}});
        // Zero is refused by a rule of its own, with a "Bad state" sentence, while values above
        // the limit get the sentence of the bound.
        rows("point value", {{1, ""},
                             {kLimit, ""},
                             {kLimit + 1, refusalOf(kPointValue)},
                             {largest, refusalOf(kPointValue)},
                             {0, "Bad state: " + pointValueRefusal()}});
        const QString spend = refusalOf(kSpendPerPoint);
        rows("spend per point", {{0, ""}, {kLimit, ""}, {kLimit + 1, spend}, {-1, spend}});
        const QString hours = refusalOf(kOpeningHour);
        // The order of rows matters, as each must change the setting. The bookings above leave
        // opening at 9, so 0 and then 23 are both new. These rows leave closing at 24, so the
        // closing rows go to 1 first and only then back to 24.
        rows("opening hour", {{0, ""}, {23, ""}, {24, hours}, {25, hours}, {-1, hours}});
        rows("closing hour", {{1, ""}, {24, ""}, {0, hours}, {25, hours}, {-3, hours}});
        const QString quantity = refusalOf(kMaterialQuantity);
        for (const char* operation : {"material stock", "material minimum"}) {
            // 1e308 is a finite double, so a check for finite numbers lets it through and the
            // bound has to refuse it. Infinity is stopped earlier and gets the sentence about the
            // material's fields.
            rows(operation, {{1'000'000, ""},
                             {1'000'001, quantity},
                             {1e308, quantity},
                             {infinity, "Invalid argument(s): نام، موجودی یا قیمت ماده معتبر نیست."}});
        }
        rows("stock move", {{1'000'000, ""}, {1'000'001, quantity}, {1e308, quantity}});
        rows("purchase onto 999,990 in stock", {{10, ""}, {11, quantity}});
        rows("material per service", {{1'000'000, ""}, {1'000'001, quantity}, {1e308, quantity}});
        rows("time off staff", {{kMissing, "Bad state: پرسنل پیدا نشد."}});
        rows("crm notes customer", {{kMissing, "Bad state: مشتری پیدا نشد."}});
        rows("reminder appointment", {{kMissing, "Bad state: نوبت پیدا نشد."}});
    }

    void valuesWithinTheirBounds() { checkWrite(boundedWrites()); }

    // An invalid date and time, such as the 30th of Esfand of a common year, is said to be invalid,
    // never taken for a time in the past.
    void invalidTimesAreRefusedAsInvalid_data() {
        QTest::addColumn<QDateTime>("moment");
        QTest::newRow("invalid") << QDateTime();
        const QDate esfand30 = QCalendar(QCalendar::System::Jalali).dateFromParts(1404, 12, 30);
        // Guards the row below: if the calendar accepted this date, the row would hold a valid
        // time and test nothing. Esfand has 29 days in 1404, so no such day exists.
        QVERIFY(!esfand30.isValid());
        // Only the date is invalid here, the time of day is fine; the first row has neither.
        QTest::newRow("30 Esfand 1404") << QDateTime(esfand30, QTime(10, 0));
    }

    void invalidTimesAreRefusedAsInvalid() {
        QFETCH(QDateTime, moment);
        // A fixture of its own, so that the counts at the end can be compared with zero.
        SalonFixture salon;
        const qint64 customer = salon.addCustomer();
        const qint64 staff = salon.addStaff("مینا");
        const SalonService service = salon.addService("رنگ", 1000);
        const QString invalid = "Invalid argument(s): تاریخ و زمان نامعتبر است.";

        AppointmentBook book(salon.db());
        // The invalid moment takes each place in turn: the start of a booking, its end, the start
        // of a time off and the day asked for free slots. The other arguments are valid, so
        // nothing else can be refused.
        QCOMPARE(
            errorTextOf([&] { book.addAppointment(customer, staff, service, moment, tomorrowAt(11), ""); }),
            invalid);
        QCOMPARE(
            errorTextOf([&] { book.addAppointment(customer, staff, service, tomorrowAt(10), moment, ""); }),
            invalid);
        QCOMPARE(
            errorTextOf([&] { StaffRoster(salon.db()).addStaffTimeOff(staff, moment, tomorrowAt(12), ""); }),
            invalid);
        QCOMPARE(errorTextOf([&] { BookingAvailability(salon.db()).bookingSlots(moment, 60, staff); }),
                 invalid);
        QCOMPARE(salon.value("SELECT COUNT(*) FROM appointments").toInt(), 0);
        QCOMPARE(salon.value("SELECT COUNT(*) FROM staff_time_off").toInt(), 0);
    }

    // Reports sum and multiply what the store accepts: with several amounts at the limit in every
    // kind of money they still answer, and add up exactly.
    void reportsHoldTheLargestAmounts() {
        SalonFixture salon;
        AppDatabase& db = salon.db();
        const QDateTime now(QDate(2025, 3, 4), QTime(12, 0));
        // Holds the store's clock at noon on 4 March while the variable lives, so that everything
        // written below is dated between from and to.
        PinnedClock clock(now);
        const QDateTime from = now.addDays(-3);
        const QDateTime to = now.addDays(3);

        const qint64 customer = salon.addCustomer();
        const qint64 stylist = salon.addStaff("سارا");
        const SalonService service = salon.addService("عروس", kMoneyLimit);
        // The commission equals the price of the service, so the report has to carry two figures
        // at the limit for a single appointment.
        StaffRoster(db).setStaffServiceCommission({.staffId = stylist,
                                                   .serviceId = *service.id(),
                                                   .commissionType = "fixed",
                                                   .commissionValue = kLimit});
        const qint64 appointment = AppointmentBook(db).addAppointment(
            customer, stylist, service, now.addSecs(3600), now.addSecs(7200), "");
        InventoryAccounting stock(db);
        // Completing the appointment makes it count as service revenue and commission in the
        // profit report.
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
        // A refund at the negative limit, so the sums are tested with both signs.
        PaymentLedger(db).addPayment({.amount = -kMoneyLimit, .customerId = customer});
        StaffRoster(db).addStaff(monthly("fixed", kMoneyLimit, from));
        stock.addInventoryItem(material(kLimit));
        stock.addInventoryMove(purchase(salon.addMaterial("اکسیدان", 0, 0), 1, kMoneyLimit));

        const Row dashboard = CashFigures(db).dashboard(from, to);
        // Income is the appointment, the package and three loose payments less one refund: 1 + 1 +
        // 3 - 1 = 4 limits. Expenses are three rents and the purchase of the material, 3 + 1 = 4,
        // which leaves a profit of 0.
        QCOMPARE(rowInt(dashboard, u"income"), 4 * kMoneyLimit);
        QCOMPARE(rowInt(dashboard, u"expenses"), 4 * kMoneyLimit);
        QCOMPARE(rowInt(dashboard, u"profit"), 0);
        const Row profit = ProfitAnalytics(db).realProfitReport(from, to);
        QCOMPARE(rowInt(profit, u"service_revenue"), kMoneyLimit);
        QCOMPARE(rowInt(profit, u"commission"), kMoneyLimit);
        QCOMPARE(rowInt(profit, u"inventory_payments"), kMoneyLimit);
        // Only the sign is checked, since the salary's share depends on how the report divides a
        // month over these six days.
        QVERIFY(rowInt(profit, u"fixed_salary") > 0);
        QCOMPARE(rowInt(CashFigures(db).financialSummary(from, to).figures, u"total"), 4 * kMoneyLimit);
        // The range runs from 1 to 7 March, which lies within one month in the Gregorian and in
        // the Jalali calendar.
        QCOMPARE(CashFigures(db).financialTrend(from, to, "month").size(), 1);
        QCOMPARE(ProfitAnalytics(db).staffPerformance(from, to).size(), 2);
        QCOMPARE(ProfitAnalytics(db).serviceProfitability(from, to).size(), 1);
        // The customer's total covers the appointment and the package, not the loose payments.
        // Both are paid in full, so the debt on the next line is 0.
        QCOMPARE(rowInt(CustomerStore(db).customerFinancialSummary(customer), u"total"), 2 * kMoneyLimit);
        QCOMPARE(CustomerStore(db).totalCustomerDebt(), 0);
    }

    // The other bounds at their edges: a day-long service, the largest point rows of either sign, a
    // point worth the largest amount, a package valid for a century, the largest stock at the
    // largest price. Every read that sums or multiplies them still answers, exactly.
    void reportsHoldTheOtherBounds() {
        SalonFixture salon;
        AppDatabase& db = salon.db();
        const QDateTime now(QDate(2025, 3, 4), QTime(12, 0));
        PinnedClock clock(now);

        // A service of a whole day can start only at midnight of a day open all day.
        SalonSettings(db).saveBusinessHours(0, 24, {});
        const qint64 stylist = salon.addStaff("سارا");
        QList<QDateTime> starts;
        for (const BookingSlot& slot : BookingAvailability(db).bookingSlots(now.addDays(1), 1440, stylist)) {
            if (slot.isFree()) {
                starts << slot.start();
            }
        }
        QCOMPARE(starts, QList<QDateTime>{startOfLocalDay(now.date().addDays(1))});

        PaymentLedger ledger(db);
        const qint64 spender = salon.addCustomer("آرزو", "09121111111");
        ledger.addLoyaltyPoints(spender, -kMoneyLimit, "");
        ledger.addLoyaltyPoints(spender, -kMoneyLimit, "");
        ledger.addLoyaltyPoints(spender, kMoneyLimit, "");
        // The three rows sum to -10^12, but the balance is given as 0, not as a negative number.
        // The customer still counts as a loyalty member below.
        QCOMPARE(ledger.loyaltyPoints(spender), 0);
        QCOMPARE(ledger.loyaltyMembers().size(), 1);
        QCOMPARE(BookingImport(db).onlineBookingSnapshot()["loyalty"].size(), 1u);

        // One point worth the largest amount pays a bill of that amount and spends one point.
        SalonSettings(db).saveLoyaltySettings(1, kMoneyLimit);
        const qint64 member = salon.addCustomer("نگار", "09122222222");
        ledger.addPayment({.amount = 3, .customerId = member});
        const SalonService bridal = salon.addService("عروس", kMoneyLimit, 1440);
        const qint64 appointment = AppointmentBook(db).addAppointment(
            member, stylist, bridal, startOfLocalDay(now.date().addDays(1)),
            startOfLocalDay(now.date().addDays(2)), "");
        QCOMPARE(ledger.redeemLoyaltyForAppointment(member, appointment, 1), kMoneyLimit);
        QCOMPARE(ledger.loyaltyPoints(member), 2);
        QCOMPARE(rowInt(ledger.appointmentBalance(appointment), u"total"), 0);

        const qint64 package = Catalogue(db).addPackage("یک قرن", kMoneyLimit, 36500);
        const qint64 sold = Catalogue(db).sellPackage({.customerId = member, .packageId = package});
        QCOMPARE(salon.value("SELECT expires_at FROM customer_packages WHERE id = ?", {sold}).toString(),
                 isoLocalText(now.addSecs(qint64(36500) * 24 * 60 * 60)));
        // Only the unpaid package is owed, because the redeemed point has already settled the
        // appointment.
        QCOMPARE(CustomerStore(db).totalCustomerDebt(), kMoneyLimit);

        NewInventoryItem store = material(kLimit);
        store.stock = 1'000'000;
        store.minStock = 1'000'000;
        InventoryAccounting(db).addInventoryItem(store);
        const Row profit = ProfitAnalytics(db).realProfitReport(now.addDays(-3), now.addDays(3));
        // A stock of 1,000,000 at 10^12 each is worth 10^18, which is still below the qint64
        // maximum of about 9.22 × 10^18.
        QCOMPARE(rowReal(profit, u"inventory_value"), 1e18);
    }
};

VYR_TEST_MAIN(TestMoneyLimit)
#include "tst_money_limit.moc"
