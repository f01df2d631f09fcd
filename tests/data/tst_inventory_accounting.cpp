/*
 * Drives InventoryAccounting against a test database and checks both the returned refusals and the
 * rows left in the appointment, stock, purchase and expense tables. The tests follow materials
 * through service consumption and its reversal, then through registration, buying, paying and the
 * marking of expenses. Messages, notes and timestamps are compared as exact text, so rewording one
 * in the application breaks the matching test here. Most expected figures rest on two rules: stock
 * comparisons allow a tiny tolerance, and the buy price is a moving average weighted by quantity.
 */
#include <QTest>
#include <functional>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/records.h"
#include "data/inventory_accounting.h"
#include "support/salon_fixture.h"
#include "support/test_main.h"

namespace {

// Tests that compare stored timestamps hand this value to PinnedClock, so moved_at and expense_at
// can be matched exactly. Booking times are derived from it too, which keeps the appointments one
// day in the past.
const QDateTime kNow(QDate(2024, 6, 10), QTime(8, 0));

// An appointment yesterday with one service line per service.
struct Booked {
    // Status changes take this id, and the automatic notes quote it after the # sign. Adding 1
    // gives an id that doesn't exist while this is the sole appointment.
    qint64 id;
    // Kept so that a test can book the same person again at an overlapping time.
    qint64 staff;
};

// Adds a new staff member and a new customer on every call, so two bookings never share staff by
// accident. The work type matters to the outcome: completing an appointment uses up materials for
// "percent" staff but not for "rent".
Booked book(SalonFixture& salon, const QList<SalonService>& services, const QString& workType = "percent") {
    const qint64 staff = salon.addStaff("سارا", workType);
    const QDateTime start = kNow.addDays(-1);
    return {
        salon.addAppointmentRow(salon.addCustomer(), staff, start, start.addSecs(3600), "reserved", services),
        staff};
}

}  // namespace

// Each private slot is run as a test, and a slot ending in _data supplies the rows for the slot of
// the same name. Every test builds its own SalonFixture, which is why queries can omit a WHERE
// clause and expect a single item, appointment or move.
class TestInventoryAccounting : public QObject {
    Q_OBJECT

private slots:
    // Both services draw on the same dye, 0.6 + 0.5 = 1.1 units. A stock of 1.1 - 5e-10 falls
    // short by less than the tolerance and passes. A stock of 1.0 covers 0.6 or 0.5 alone but not
    // the sum, so the check has to total the need per material over all lines before it takes
    // anything.
    void consumesOnCompletion_data() {
        QTest::addColumn<double>("stock");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("enough for both lines") << 1.1 << "";
        QTest::newRow("within the tolerance") << 1.1 - 5e-10 << "";
        QTest::newRow("each line fits, both do not")
            << 1.0 << "موجودی رنگ برای مجموع خدمات این نوبت کافی نیست.";
    }

    // An empty refusal in the row means the completion must succeed, so one comparison serves both
    // outcomes and the branch below it picks what to verify in the database.
    void consumesOnCompletion() {
        QFETCH(double, stock);
        QFETCH(QString, refusal);
        SalonFixture salon;
        PinnedClock clock(kNow);
        const SalonService cut = salon.addService("کوتاهی", 100);
        const SalonService colour = salon.addService("رنگ مو", 200);
        const qint64 dye = salon.addMaterial("رنگ", stock, 40'000);
        const qint64 gloves = salon.addMaterial("دستکش", 10, 500);
        salon.useMaterial(*cut.id(), dye, 0.6);
        salon.useMaterial(*colour.id(), dye, 0.5);
        // A quantity of zero must leave no trace: the expected moves further down list the dye
        // twice and the gloves not at all.
        salon.useMaterial(*colour.id(), gloves, 0);
        const Booked booked = book(salon, {cut, colour});

        QCOMPARE(refusalOf([&] { InventoryAccounting(salon.db()).setAppointmentStatus(booked.id, "done"); }),
                 refusal);
        // A refusal must leave nothing half done. Status, stock and the move log are all checked,
        // because a failure after the first line was taken would show up in one of them.
        if (!refusal.isEmpty()) {
            QCOMPARE(salon.value("SELECT status FROM appointments").toString(), "reserved");
            QCOMPARE(salon.value("SELECT stock FROM inventory_items WHERE id=?", {dye}).toDouble(), stock);
            QCOMPARE(salon.value("SELECT COUNT(*) FROM inventory_moves").toInt(), 0);
            return;
        }
        QCOMPARE(salon.value("SELECT status FROM appointments").toString(), "done");
        // Compared with a margin because subtracting 0.6 and 0.5 from 1.1 in binary floating point
        // need not give exactly zero, and one row starts 5e-10 short on purpose.
        QVERIFY(qAbs(salon.value("SELECT stock FROM inventory_items WHERE id=?", {dye}).toDouble()) < 1e-9);
        // The need is summed for the stock check, yet the log keeps one move per service line, 0.6
        // and then 0.5. Each carries the item's buy price of 40000 at that moment as its unit
        // cost.
        QCOMPARE(
            salon.column("SELECT item_id || '|' || type || '|' || quantity || '|' || unit_cost || '|' || "
                         "reason || '|' || note || '|' || moved_at FROM inventory_moves ORDER BY id"),
            QStringList({QString("%1|out|0.6|40000|service|مصرف خودکار برای نوبت #%2|%3")
                             .arg(dye)
                             .arg(booked.id)
                             .arg(isoLocalText(kNow)),
                         QString("%1|out|0.5|40000|service|مصرف خودکار برای نوبت #%2|%3")
                             .arg(dye)
                             .arg(booked.id)
                             .arg(isoLocalText(kNow))}));
        // Completing again changes nothing.
        InventoryAccounting(salon.db()).completeAppointment(booked.id);
        // The stock is already used up here, so a second consumption would either be refused or
        // add moves. Neither may happen.
        QCOMPARE(salon.value("SELECT COUNT(*) FROM inventory_moves").toInt(), 2);
    }

    // Staff on "rent" can complete an appointment whose service has a material attached and in
    // stock without any move being written. Leaving "done" then has nothing to return, so the
    // cancellation must not invent an incoming move either.
    void chairRentConsumesNothing() {
        SalonFixture salon;
        const SalonService cut = salon.addService("کوتاهی", 100);
        salon.useMaterial(*cut.id(), salon.addMaterial("رنگ", 5, 1000), 1);
        const Booked booked = book(salon, {cut}, "rent");
        InventoryAccounting accounting(salon.db());
        accounting.completeAppointment(booked.id);
        QCOMPARE(salon.value("SELECT status FROM appointments").toString(), "done");
        QCOMPARE(salon.value("SELECT COUNT(*) FROM inventory_moves").toInt(), 0);
        accounting.setAppointmentStatus(booked.id, "cancelled");
        QCOMPARE(salon.value("SELECT COUNT(*) FROM inventory_moves").toInt(), 0);
        // Both entry points have to notice a missing appointment themselves, hence the same check
        // through each of them.
        QCOMPARE(refusalOf([&] { accounting.completeAppointment(booked.id + 1); }), "نوبت پیدا نشد.");
        QCOMPARE(refusalOf([&] { accounting.setAppointmentStatus(booked.id + 1, "no_show"); }),
                 "نوبت پیدا نشد.");
        // An unknown status is reported as an invalid argument, not as a refusal, so it is read
        // with errorTextOf and its text carries the English prefix.
        QCOMPARE(errorTextOf([&] { accounting.setAppointmentStatus(booked.id, "paid"); }),
                 "Invalid argument(s): وضعیت نامعتبر است.");
    }

    // Two units consumed at 50000 come back into a stock that has changed meanwhile. With 3 units
    // at 60000 the new price is (3 × 60000 + 2 × 50000) / 5 = 56000. With 1 unit at 53000 it is
    // (53000 + 100000) / 3 = 51000. With an empty stock the old price carries no weight and the
    // returned cost of 50000 takes over.
    void returnsConsumptionWhenLeavingDone_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("stockBefore");  // stock and buy price when the consumption returns
        QTest::addColumn<double>("priceBefore");
        QTest::addColumn<double>("priceAfter");
        QTest::newRow("cancelled, moving average") << "cancelled" << 3.0 << 60'000.0 << 56'000.0;
        QTest::newRow("no-show into empty stock") << "no_show" << 0.0 << 60'000.0 << 50'000.0;
        QTest::newRow("back to reserved") << "reserved" << 1.0 << 53'000.0 << 51'000.0;
    }

    void returnsConsumptionWhenLeavingDone() {
        QFETCH(QString, status);
        QFETCH(double, stockBefore);
        QFETCH(double, priceBefore);
        QFETCH(double, priceAfter);
        SalonFixture salon;
        PinnedClock clock(kNow);
        const SalonService colour = salon.addService("رنگ مو", 200);
        const qint64 dye = salon.addMaterial("رنگ", 5, 50'000);
        salon.useMaterial(*colour.id(), dye, 2);
        const Booked booked = book(salon, {colour});
        InventoryAccounting accounting(salon.db());
        accounting.setAppointmentStatus(booked.id, "done");
        // Stands in for purchases and uses made after the completion. It has no WHERE clause
        // because this salon holds just one material.
        salon.sql().execute("UPDATE inventory_items SET stock=?, buy_price=?", {stockBefore, priceBefore});

        accounting.setAppointmentStatus(booked.id, status);
        QCOMPARE(salon.value("SELECT status FROM appointments").toString(), status);
        QCOMPARE(salon.value("SELECT stock FROM inventory_items").toDouble(), stockBefore + 2);
        QCOMPARE(salon.value("SELECT buy_price FROM inventory_items").toDouble(), priceAfter);
        // The return is valued at the 50000 recorded on the original move, not at the item's
        // current price. It names that move in reverses_move_id, which is 1 because the
        // consumption was the first move in a new database.
        QCOMPARE(
            salon.column("SELECT type || '|' || quantity || '|' || unit_cost || '|' || reason || '|' || "
                         "reverses_move_id || '|' || appointment_id || '|' || note FROM inventory_moves "
                         "WHERE type='in'"),
            QStringList{QString("in|2.0|50000|service_reversal|1|%1|برگشت مصرف به علت اصلاح وضعیت نوبت #%1")
                            .arg(booked.id)});
        // Returned once only; done again consumes again.
        accounting.setAppointmentStatus(booked.id, "cancelled");
        // One move out and one back in. The second change of status finds the consumption already
        // reversed and adds nothing.
        QCOMPARE(salon.value("SELECT COUNT(*) FROM inventory_moves").toInt(), 2);
        accounting.setAppointmentStatus(booked.id, "done");
        // A reversed consumption must not count as still in force, otherwise completing again
        // would be skipped. The return brought the stock to at least 2, so there is enough for the
        // second use in every row.
        QCOMPARE(salon.value("SELECT COUNT(*) FROM inventory_moves WHERE reason='service'").toInt(), 2);
    }

    // Going back to "reserved" claims the time slot again, so it can fail when someone else has
    // been booked there since. In that case the return of materials must not stay behind either.
    void refusedReturnToReservedKeepsTheConsumption() {
        SalonFixture salon;
        PinnedClock clock(kNow);
        const SalonService colour = salon.addService("رنگ مو", 200);
        salon.useMaterial(*colour.id(), salon.addMaterial("رنگ", 5, 50'000), 2);
        const Booked booked = book(salon, {colour});
        InventoryAccounting accounting(salon.db());
        accounting.setAppointmentStatus(booked.id, "done");
        const QDateTime start = kNow.addDays(-1);
        // Same staff and same start, half an hour long, so it lies inside the hour of the
        // completed appointment. The booking is accepted here because the row is added directly
        // through the fixture.
        salon.addAppointmentRow(salon.addCustomer("دیگری"), booked.staff, start, start.addSecs(1800));
        QCOMPARE(refusalOf([&] { accounting.setAppointmentStatus(booked.id, "reserved"); }),
                 "این پرسنل در این بازه نوبت دیگری دارد.");
        QCOMPARE(salon.value("SELECT status FROM appointments WHERE id=?", {booked.id}).toString(), "done");
        // 5 units less the 2 consumed. A stock of 5 would mean that the materials were returned
        // although the status change was refused.
        QCOMPARE(salon.value("SELECT stock FROM inventory_items").toDouble(), 3.0);
        QCOMPARE(salon.value("SELECT COUNT(*) FROM inventory_moves").toInt(), 1);
    }

    void refusesAnInvalidConsumption() {
        SalonFixture salon;
        const SalonService colour = salon.addService("رنگ مو", 200);
        salon.useMaterial(*colour.id(), salon.addMaterial("اکسیدان", 5, 100), 1);
        // Writes the bad quantity straight into the table, since setServiceMaterial refuses
        // negative values. Completion therefore has to validate stored quantities itself: taking
        // -1 would raise the stock.
        salon.sql().execute("UPDATE service_materials SET quantity=-1");
        const Booked booked = book(salon, {colour});
        QCOMPARE(refusalOf([&] { InventoryAccounting(salon.db()).completeAppointment(booked.id); }),
                 "مقدار مصرف اکسیدان معتبر نیست.");
        QCOMPARE(salon.value("SELECT status FROM appointments").toString(), "reserved");
    }

    void keepsServiceMaterials() {
        SalonFixture salon;
        const qint64 service = *salon.addService("رنگ مو", 200).id();
        const qint64 dye = salon.addMaterial("رنگ", 5, 100);
        salon.addMaterial("اکسیدان", 1, 100);
        InventoryAccounting accounting(salon.db());
        accounting.setServiceMaterial(service, dye, 0.25);
        // The second call for the same service and material replaces the 0.25; it neither adds a
        // second row nor sums the two.
        accounting.setServiceMaterial(service, dye, 0.5);
        // Infinity and NaN are tried as well as a negative number, because a plain "less than
        // zero" test lets both of them through.
        for (const double bad : {-0.1, qInf(), qQNaN()}) {
            QCOMPARE(refusalOf([&] { accounting.setServiceMaterial(service, dye, bad); }),
                     "مصرف باید عددی غیرمنفی باشد.");
        }
        // Turns the listing into short texts. Every material appears, also those the service
        // doesn't use, and a null quantity marks these. The order isn't that of registration: the
        // dye was added first but is expected second.
        const auto quantities = [&] {
            QStringList texts;
            for (const Row& row : InventoryAccounting(salon.db()).serviceMaterials(service)) {
                texts << rowText(row, u"title") + "=" +
                             (row.value(u"quantity").isNull() ? QString("null") : rowText(row, u"quantity"));
            }
            return texts;
        };
        QCOMPARE(quantities(), QStringList({"اکسیدان=null", "رنگ=0.5"}));
        // Zero means "not used", so the row is deleted instead of being stored with a quantity of
        // 0, as the count below confirms.
        accounting.setServiceMaterial(service, dye, 0);
        QCOMPARE(quantities(), QStringList({"اکسیدان=null", "رنگ=null"}));
        QCOMPARE(salon.value("SELECT COUNT(*) FROM service_materials").toInt(), 0);
    }

    // A unit of blanks falls back to the default unit and other units are trimmed. Only a stock
    // above zero writes an opening move, so the first row expects none.
    void registersMaterials_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("stock");
        QTest::addColumn<QString>("storedUnit");
        QTest::addColumn<int>("moves");
        QTest::newRow("blank unit, no stock") << "  " << 0.0 << "عدد" << 0;
        QTest::newRow("opening stock") << " گرم " << 2.5 << "گرم" << 1;
    }

    void registersMaterials() {
        QFETCH(QString, unit);
        QFETCH(double, stock);
        QFETCH(QString, storedUnit);
        QFETCH(int, moves);
        SalonFixture salon;
        PinnedClock clock(kNow);
        const qint64 id =
            InventoryAccounting(salon.db())
                .addInventoryItem(
                    {.title = " رنگ ", .unit = unit, .buyPrice = 1200, .stock = stock, .minStock = 1});
        // The stock is formatted with one decimal because SQLite turns a REAL into text as "0.0"
        // or "2.5", never as a bare "0".
        QCOMPARE(salon.column(
                     "SELECT title || '|' || unit || '|' || stock || '|' || min_stock || '|' || buy_price "
                     "FROM inventory_items WHERE id=?",
                     {id}),
                 QStringList{QString("رنگ|%1|%2|1.0|1200").arg(storedUnit, QString::number(stock, 'f', 1))});
        QCOMPARE(
            salon.column(
                "SELECT reason || '|' || quantity || '|' || unit_cost || '|' || note FROM inventory_moves"),
            moves ? QStringList{"opening|2.5|1200|موجودی ابتدای ثبت؛ بدون پرداخت جدید"} : QStringList());
        // Opening stock was there before registration, so it gets a valued move but must not
        // appear as money spent.
        QCOMPARE(salon.value("SELECT COUNT(*) FROM expenses").toInt(), 0);
        QCOMPARE(InventoryAccounting(salon.db()).inventory().size(), 1);
    }

    // Each row breaks one rule and keeps the other values valid, so a row that stops being refused
    // points to the check that was lost. All three share one message.
    void refusesInvalidMaterials_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("stock");
        QTest::newRow("blank title") << " " << 1.0 << 1.0;
        QTest::newRow("negative price") << "رنگ" << -1.0 << 1.0;
        QTest::newRow("infinite stock") << "رنگ" << 1.0 << qInf();
    }

    void refusesInvalidMaterials() {
        QFETCH(QString, title);
        QFETCH(double, price);
        QFETCH(double, stock);
        SalonFixture salon;
        QCOMPARE(refusalOf([&] {
                     InventoryAccounting(salon.db())
                         .addInventoryItem(
                             {.title = title, .unit = "", .buyPrice = price, .stock = stock, .minStock = 0});
                 }),
                 "نام، موجودی یا قیمت ماده معتبر نیست.");
        QCOMPARE(salon.value("SELECT COUNT(*) FROM inventory_items").toInt(), 0);
    }

    // Follows one purchase from unpaid to fully paid. Stock and price change at delivery; expenses
    // appear only as money is handed over.
    void buysOnCreditAndPaysOff() {
        SalonFixture salon;
        PinnedClock clock(kNow);
        const qint64 dye = salon.addMaterial("رنگ", 2, 55'000);
        InventoryAccounting accounting(salon.db());
        accounting.addInventoryMove({.itemId = dye,
                                     .type = "in",
                                     .quantity = 3,
                                     .unitPrice = 70'000,
                                     .paidNow = 0,
                                     .supplier = " پخش ",
                                     .note = "فاکتور ۱"});
        // The new price is (2 × 55000 + 3 × 70000) / 5 = 320000 / 5 = 64000.
        QCOMPARE(salon.column("SELECT stock || '|' || buy_price FROM inventory_items"),
                 QStringList{"5.0|64000"});
        QCOMPARE(salon.value("SELECT COUNT(*) FROM expenses").toInt(), 0);
        Rows purchases = accounting.inventoryPurchases();
        QCOMPARE(purchases.size(), 1);
        const qint64 purchase = rowInt(purchases[0], u"id");
        // Pins the names and the order of the last three columns, which follow nine others, so
        // inserting or moving a column in that result fails here.
        QCOMPARE(purchases[0].keys().mid(9), QStringList({"title", "unit", "paid"}));
        QCOMPARE(QString("%1|%2|%3|%4")
                     .arg(rowText(purchases[0], u"total_amount"), rowText(purchases[0], u"unit_cost"),
                          rowText(purchases[0], u"supplier"), rowText(purchases[0], u"paid")),
                 "210000|70000|پخش|0");

        // The total is 3 × 70000 = 210000 and nothing is paid yet, so 210001 is the smallest
        // amount above the remainder.
        for (const qint64 bad : {qint64(0), qint64(-1), qint64(210'001)}) {
            QCOMPARE(refusalOf([&] { accounting.payInventoryPurchase(purchase, bad); }),
                     "مبلغ پرداخت از مانده خرید بیشتر است یا معتبر نیست.");
        }
        accounting.payInventoryPurchase(purchase, 10'000);
        // After 10000 the remainder is 200000. The limit has to follow the remainder: 200001 is
        // still below the original total but must be refused.
        QCOMPARE(refusalOf([&] { accounting.payInventoryPurchase(purchase, 200'001); }),
                 "مبلغ پرداخت از مانده خرید بیشتر است یا معتبر نیست.");
        accounting.payInventoryPurchase(purchase, 200'000);
        QCOMPARE(refusalOf([&] { accounting.payInventoryPurchase(purchase + 1, 1); }), "خرید پیدا نشد.");
        QCOMPARE(rowInt(accounting.inventoryPurchases()[0], u"paid"), 210'000);
        // Each instalment becomes an expense of its own. Its note joins purchase number, trimmed
        // supplier and the purchase note, so every payment can be traced to its purchase.
        QCOMPARE(
            salon.column("SELECT title || '|' || amount || '|' || note || '|' || expense_at FROM expenses"),
            QStringList({QString("خرید مواد: رنگ|10000|خرید #%1 • پخش • فاکتور ۱|%2")
                             .arg(purchase)
                             .arg(isoLocalText(kNow)),
                         QString("خرید مواد: رنگ|200000|خرید #%1 • پخش • فاکتور ۱|%2")
                             .arg(purchase)
                             .arg(isoLocalText(kNow))}));
        QCOMPARE(
            salon.value("SELECT COUNT(*) FROM inventory_payments WHERE purchase_id=?", {purchase}).toInt(),
            2);
    }

    // The qint64 casts are needed because QtTest checks each value against the type of its column
    // and a plain int would not match. Refused rows expect the item unchanged and no move,
    // purchase or expense.
    void movesStock_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<qint64>("unitPrice");
        QTest::addColumn<QVariant>("paidNow");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("item");       // stock|buy_price afterwards
        QTest::addColumn<QString>("move");       // quantity|unit_cost|reason
        QTest::addColumn<QStringList>("money");  // purchase total|unit_cost, then expense amounts
        const QString unchanged = "2.0|55000";
        QTest::newRow("paid in full") << "in" << 3.0 << qint64(70'000) << QVariant() << ""
                                      << "5.0|64000"
                                      << "3.0|70000|purchase" << QStringList({"210000|70000", "210000"});
        // 0.3 × 10001 = 3000.3 is rounded to a total of 3000. The move's unit cost is derived from
        // that total, 3000 / 0.3 = 10000, while the purchase keeps the entered 10001. The average
        // uses the rounded total as well: (110000 + 3000) / 2.3 = 49130.43.
        QTest::newRow("fraction of a unit") << "in" << 0.3 << qint64(10'001) << QVariant() << ""
                                            << "2.3|49130.4347826087"
                                            << "0.3|10000|purchase" << QStringList({"3000|10001", "3000"});
        // Taking 5e-10 more than the 2 in stock is allowed, and the result must be exactly 0.0,
        // not a tiny negative number. The move is valued at the item's buy price of 55000; the
        // entered price of 0 is ignored.
        QTest::newRow("out within the tolerance") << "out" << 2.0000000005 << qint64(0) << QVariant() << ""
                                                  << "0.0|55000"
                                                  << "2.0000000005|55000|manual" << QStringList();
        QTest::newRow("out, more than the stock")
            << "out" << 2.01 << qint64(0) << QVariant() << "موجودی رنگ کافی نیست." << unchanged << ""
            << QStringList();
        QTest::newRow("paid above the total")
            << "in" << 1.0 << qint64(100) << QVariant(101) << "پرداخت باید بین صفر و مبلغ کل خرید باشد."
            << unchanged << "" << QStringList();
        QTest::newRow("paid below zero")
            << "in" << 1.0 << qint64(100) << QVariant(-1) << "پرداخت باید بین صفر و مبلغ کل خرید باشد."
            << unchanged << "" << QStringList();
        QTest::newRow("unknown type")
            << "adjust" << 1.0 << qint64(100) << QVariant() << "نوع گردش، مقدار یا قیمت معتبر نیست."
            << unchanged << "" << QStringList();
        QTest::newRow("zero quantity")
            << "out" << 0.0 << qint64(100) << QVariant() << "نوع گردش، مقدار یا قیمت معتبر نیست." << unchanged
            << "" << QStringList();
        QTest::newRow("negative price")
            << "in" << 1.0 << qint64(-1) << QVariant() << "نوع گردش، مقدار یا قیمت معتبر نیست." << unchanged
            << "" << QStringList();
    }

    void movesStock() {
        QFETCH(QString, type);
        QFETCH(double, quantity);
        QFETCH(qint64, unitPrice);
        QFETCH(QVariant, paidNow);
        QFETCH(QString, refusal);
        QFETCH(QString, item);
        QFETCH(QString, move);
        QFETCH(QStringList, money);
        SalonFixture salon;
        PinnedClock clock(kNow);
        const qint64 dye = salon.addMaterial("رنگ", 2, 55'000);
        QCOMPARE(refusalOf([&] {
                     InventoryAccounting(salon.db())
                         .addInventoryMove({.itemId = dye,
                                            .type = type,
                                            .quantity = quantity,
                                            .unitPrice = unitPrice,
                                            .paidNow = paidNow.isNull()
                                                           ? std::nullopt
                                                           : std::optional<qint64>(paidNow.toLongLong()),
                                            .supplier = "",
                                            .note = ""});
                 }),
                 refusal);
        QCOMPARE(salon.column("SELECT stock || '|' || buy_price FROM inventory_items"), QStringList{item});
        QCOMPARE(salon.column("SELECT quantity || '|' || unit_cost || '|' || reason FROM inventory_moves"),
                 move.isEmpty() ? QStringList() : QStringList{move});
        // Purchases and expenses are joined into one list, purchases first, so an unexpected row
        // in either table fails the comparison.
        QCOMPARE(salon.column("SELECT total_amount || '|' || unit_cost FROM inventory_purchases") +
                     salon.column("SELECT amount FROM expenses"),
                 money);
    }

    void refusesAMissingMaterial() {
        SalonFixture salon;
        QCOMPARE(refusalOf([&] {
                     InventoryAccounting(salon.db())
                         .addInventoryMove({.itemId = 9,
                                            .type = "in",
                                            .quantity = 1,
                                            .unitPrice = 1,
                                            .paidNow = std::nullopt,
                                            .supplier = "",
                                            .note = ""});
                 }),
                 "ماده پیدا نشد.");
    }

    // An expense counts as a material payment when inventory_payments has a row for it. Marking
    // adds such a row without a purchase, and unmarking deletes it.
    void classifiesExpenses() {
        SalonFixture salon;
        PinnedClock clock(kNow);
        // Inserted directly, so no payment row exists and the expense starts out as a general one.
        const qint64 expense = salon.db().database()->insert(
            "expenses", Row::of({{"title", "خرید"}, {"amount", 100}, {"expense_at", isoLocalText(kNow)}}));
        InventoryAccounting accounting(salon.db());
        // Asked for what it already is (changed elsewhere since it was read), it says so.
        QCOMPARE(refusalOf([&] { accounting.classifyInventoryExpense(expense, false); }),
                 "این هزینه در حال حاضر هزینه عمومی است.");
        accounting.classifyInventoryExpense(expense, true);
        QCOMPARE(refusalOf([&] { accounting.classifyInventoryExpense(expense, true); }),
                 "این هزینه در حال حاضر پرداخت خرید مواد است.");
        QCOMPARE(
            salon.column("SELECT expense_id || '|' || COALESCE(purchase_id, 'null') FROM inventory_payments"),
            QStringList{QString::number(expense) + "|null"});
        accounting.classifyInventoryExpense(expense, false);
        QCOMPARE(salon.value("SELECT COUNT(*) FROM inventory_payments").toInt(), 0);
        QCOMPARE(refusalOf([&] { accounting.classifyInventoryExpense(-1, true); }), "هزینه پیدا نشد.");

        // With no paidNow given, the 500 is paid at once, which creates an expense tied to a
        // purchase.
        accounting.addInventoryMove({.itemId = salon.addMaterial("رنگ", 0, 0),
                                     .type = "in",
                                     .quantity = 1,
                                     .unitPrice = 500,
                                     .paidNow = std::nullopt,
                                     .supplier = "",
                                     .note = ""});
        // The table was emptied by the unmarking above, so the one row left belongs to this
        // purchase.
        const qint64 linked = salon.value("SELECT expense_id FROM inventory_payments").toLongLong();
        // Both directions must give the message about the link. Marking with true asks for what
        // the payment already is, so the link has to be checked before the current state.
        for (const bool mark : {true, false}) {
            QCOMPARE(refusalOf([&] { accounting.classifyInventoryExpense(linked, mark); }),
                     "این پرداخت به خرید انبار متصل است و قابل تغییر به هزینه عمومی نیست.");
        }
    }
};

// The class is declared in a .cpp file and uses Q_OBJECT, so the moc output must be included after
// it; without that include the test would not link.
VYR_TEST_MAIN(TestInventoryAccounting)
#include "tst_inventory_accounting.moc"
