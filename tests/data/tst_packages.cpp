/*
 * Exercises package creation, package contents and package sales against a database that each test
 * builds anew through MoneyFixture. A test sets up services, customers or packages, drives
 * Catalogue (and PaymentLedger where a payment is made on its own), then compares raw SQL rows
 * with literal text, so stored values are checked apart from the code that wrote them. The sale
 * tests also read the result back through CustomerStore, which must agree on paid amount and debt.
 * Tests that expect exact timestamps pin the clock before selling.
 */
#include <QTest>

#include "core/app_error.h"
#include "core/clock.h"
#include "data/app_database.h"
#include "data/catalogue.h"
#include "data/customers.h"
#include "data/payments.h"
#include "data/sql/sql_database.h"
#include "support/database_files.h"
#include "support/money_fixture.h"
#include "support/test_main.h"

class TestPackages : public QObject {
    Q_OBJECT

private slots:
    void catalogueAndContents() {
        MoneyFixture f;
        AppDatabase& store = f.store();
        const qint64 cut = f.service("Cut", 300000);
        const qint64 color = f.service("Color", 900000);
        const qint64 old = f.service("Old", 100000, false);
        const qint64 gold = Catalogue(store).addPackage("Gold", 1000000, 60);
        // Retired is inserted between Gold and Silver on purpose. Newest first alone would give
        // Silver, Retired, Gold; the expected Silver, Gold, Retired shows that active packages
        // come before inactive ones and newer before older within them.
        f.db().execute("INSERT INTO commercial_packages(title, active) VALUES ('Retired', 0)");
        const qint64 silver = Catalogue(store).addPackage("Silver", 500000, 30);

        QCOMPARE(rowTexts(f.db(),
                          "SELECT title, price, validity_days, active FROM commercial_packages WHERE id = 1"),
                 QStringList{"title=Gold|price=1000000|validity_days=60|active=1"});
        QStringList order;
        for (const Row& row : Catalogue(store).packages()) {
            order << rowText(row, u"title");
        }
        QCOMPARE(order, (QStringList{"Silver", "Gold", "Retired"}));

        Catalogue(store).setPackageService(gold, cut, 3);
        // Setting the same service again replaces its quantity: the row ends at 2, neither 3 nor
        // 5, and there is still one row for the pair.
        Catalogue(store).setPackageService(gold, cut, 2);
        Catalogue(store).setPackageService(gold, color, 1);
        Catalogue(store).setPackageService(gold, old, 4);
        Catalogue(store).setPackageService(silver, color, 5);
        // A quantity of 0 removes the row instead of storing a zero, so Gold keeps only Cut and
        // Old below, while Silver's Color row is untouched.
        Catalogue(store).setPackageService(gold, color, 0);
        QCOMPARE(rowTexts(f.db(), "SELECT * FROM package_services ORDER BY package_id, service_id"),
                 (QStringList{QString("package_id=%1|service_id=%2|quantity=2").arg(gold).arg(cut),
                              QString("package_id=%1|service_id=%2|quantity=4").arg(gold).arg(old),
                              QString("package_id=%1|service_id=%2|quantity=5").arg(silver).arg(color)}));
        // Every active service, by title; the inactive one is not offered even though it is in the package.
        QCOMPARE(Catalogue(store).packageServices(gold),
                 (Rows{Row::of({{"id", color}, {"title", "Color"}, {"price", 900000}, {"quantity", 0}}),
                       Row::of({{"id", cut}, {"title", "Cut"}, {"price", 300000}, {"quantity", 2}})}));
    }

    // The package costs 1,000,000, so each debt is that price less paidNow: 400,000 paid leaves
    // 600,000.
    void saleWithPaymentNow_data() {
        QTest::addColumn<qint64>("paidNow");
        QTest::addColumn<int>("paymentRows");
        QTest::addColumn<qint64>("debt");
        QTest::newRow("nothing paid") << qint64(0) << 0 << qint64(1000000);
        QTest::newRow("part paid") << qint64(400000) << 1 << qint64(600000);
        QTest::newRow("all paid") << qint64(1000000) << 1 << qint64(0);
    }

    void saleWithPaymentNow() {
        QFETCH(qint64, paidNow);
        QFETCH(int, paymentRows);
        QFETCH(qint64, debt);
        PinnedClock clock(QDateTime(QDate(2025, 3, 1), QTime(10, 15)));
        MoneyFixture f;
        AppDatabase& store = f.store();
        const qint64 customer = f.customer("Sara");
        const qint64 gold = Catalogue(store).addPackage("Gold", 1000000, 30);

        // As the customer profile sells: the sale, then the amount paid now as its own payment.
        const qint64 sale =
            Catalogue(store).sellPackage({.customerId = customer, .packageId = gold, .method = "card"});
        // With nothing paid the ledger is not called at all, which is why the first data row
        // expects no payment row.
        if (paidNow > 0) {
            PaymentLedger(store).addPayment({.amount = paidNow,
                                             .customerId = customer,
                                             .method = "card",
                                             .sourceType = "package",
                                             .sourceId = sale,
                                             .note = "پرداخت خرید پکیج Gold"});
        }

        // The sale copies the price into price_paid and fixes the expiry at once: 30 days after 1
        // March 10:15 is 31 March 10:15.
        QCOMPARE(rowTexts(f.db(), "SELECT * FROM customer_packages"),
                 QStringList{QString("id=%1|customer_id=%2|package_id=%3|bought_at=2025-03-01T10:15:00.000|"
                                     "expires_at=2025-03-31T10:15:00.000|price_paid=1000000|active=1")
                                 .arg(sale)
                                 .arg(customer)
                                 .arg(gold)});
        QCOMPARE(f.db().rawQueryValue("SELECT COUNT(*) FROM payments").toInt(), paymentRows);
        QCOMPARE(rowText(CustomerStore(store).customerPackages(customer).first(), u"paid"),
                 QString::number(paidNow));
        QCOMPARE(CustomerStore(store).totalCustomerDebt(), debt);
        // A package paid in full drops out of the debt list; it does not stay there with a debt of
        // 0.
        QCOMPARE(CustomerStore(store).customerDebts(customer).size(), debt > 0 ? 1 : 0);
        QCOMPARE(CustomerStore(store).customerFinancialSummary(customer),
                 Row::of({{"total", 1000000}, {"paid", paidNow}, {"debt", debt}}));
    }

    void validityCountsWholeDays_data() {
        QTest::addColumn<QDateTime>("soldAt");
        QTest::addColumn<QString>("expiresAt");
        QTest::newRow("same clock time")
            << QDateTime(QDate(2025, 3, 1), QTime(10, 15)) << "2025-03-31T10:15:00.000";
        // Tehran moved its clocks forward on 22 March 2021.
        QTest::newRow("across a clock change")
            << QDateTime(QDate(2021, 3, 1), QTime(10, 15)) << "2021-03-31T11:15:00.000";
    }

    void validityCountsWholeDays() {
        QFETCH(QDateTime, soldAt);
        QFETCH(QString, expiresAt);
        PinnedClock clock(soldAt);
        MoneyFixture f;
        const qint64 sale = Catalogue(f.store()).sellPackage(
            {.customerId = f.customer("Sara"), .packageId = f.package("Gold", 1)});
        QCOMPARE(
            f.db().rawQueryValue("SELECT expires_at FROM customer_packages WHERE id = ?", {sale}).toString(),
            expiresAt);
    }

    void sellingAMissingPackageWritesNothing() {
        MoneyFixture f;
        // The fixture database gets a customer but no package here, so id 42 matches nothing. The
        // throw alone is not enough; the count below proves that no sale row was left behind.
        QVERIFY_THROWS_EXCEPTION(
            AppError, Catalogue(f.store()).sellPackage({.customerId = f.customer("Sara"), .packageId = 42}));
        QCOMPARE(f.db().rawQueryValue("SELECT COUNT(*) FROM customer_packages").toInt(), 0);
    }

    // The amount paid now is written with the sale, in its transaction; an amount outside 0 ... price
    // is refused and nothing is written.
    void saleCarriesItsPayment_data() {
        QTest::addColumn<qint64>("paidNow");
        QTest::addColumn<QStringList>("payments");
        QTest::addColumn<bool>("sold");
        // The literal ids 1 rely on a new database for every data row: the customer and the sale
        // are each the first of their kind. Only the amount varies, filled in through arg().
        const QString row =
            "customer_id=1|appointment_id=NULL|amount=%1|method=card|"
            "paid_at=2025-03-01T10:15:00.000|note=پرداخت خرید پکیج Gold|source_type=package|"
            "source_id=1";
        QTest::newRow("nothing paid, no payment row") << qint64(0) << QStringList() << true;
        QTest::newRow("part paid") << qint64(400) << QStringList{row.arg(400)} << true;
        QTest::newRow("all paid") << qint64(1000) << QStringList{row.arg(1000)} << true;
        // The price is 1000, so 1000 and 1001 stand on either side of the upper limit, as 0 and -1
        // do at the lower one.
        QTest::newRow("one toman above the price") << qint64(1001) << QStringList() << false;
        QTest::newRow("negative") << qint64(-1) << QStringList() << false;
    }
    void saleCarriesItsPayment() {
        QFETCH(qint64, paidNow);
        QFETCH(QStringList, payments);
        QFETCH(bool, sold);
        PinnedClock clock(QDateTime(QDate(2025, 3, 1), QTime(10, 15)));
        MoneyFixture f;
        const PackageSale sale{.customerId = f.customer("Sara"),
                               .packageId = f.package("Gold", 1000),
                               .method = "card",
                               .paidNow = paidNow};
        if (sold) {
            QCOMPARE(Catalogue(f.store()).sellPackage(sale), qint64(1));
        } else {
            // The sale is refused as a whole: an amount outside the range is not trimmed to the
            // price, and the counts below expect neither a sale nor a payment.
            QCOMPARE(refusalOf([&] { Catalogue(f.store()).sellPackage(sale); }),
                     QString("مبلغ پرداختی معتبر نیست."));
        }
        QCOMPARE(f.db().rawQueryValue("SELECT COUNT(*) FROM customer_packages").toInt(), sold ? 1 : 0);
        QCOMPARE(rowTexts(f.db(),
                          "SELECT customer_id, appointment_id, amount, method, paid_at, note, source_type, "
                          "source_id FROM payments"),
                 payments);
    }

    void aFailedPaymentUndoesTheSale() {
        MoneyFixture f;
        // The trigger makes every insert into payments fail inside SQLite, which stands for a
        // write error that occurs after the amount has passed its range check.
        f.db().execute(
            "CREATE TRIGGER no_payments BEFORE INSERT ON payments BEGIN SELECT RAISE(ABORT, 'disk full'); "
            "END");
        // paidNow must be above 0 here. A sale with nothing paid writes no payment row, so the
        // trigger would never fire and the sale would succeed.
        const PackageSale sale{
            .customerId = f.customer("Sara"), .packageId = f.package("Gold", 1000), .paidNow = 500};
        QVERIFY(failureOf([&] { Catalogue(f.store()).sellPackage(sale); }));
        QCOMPARE(f.db().rawQueryValue("SELECT COUNT(*) FROM customer_packages").toInt(), 0);
    }
};

VYR_TEST_MAIN(TestPackages)
#include "tst_packages.moc"
