/*
 * Checks the two profit screens against a small seeded salon: the periods they cover, the amounts
 * on their cards and what they say when there is nothing to show or a read fails. Each test starts
 * from a new store with the clock set to noon on 10 March 2025, one staff member and one customer.
 * Records are added through the seed before the screen is shown, and the figures are then read
 * back from its tiles and labels once loading is done.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include "core/iso_time.h"
#include "data/inventory_accounting.h"
#include "data/sql/sql_database.h"
#include "screens/finance/money_cards.h"
#include "screens/finance/real_profit_screen.h"
#include "screens/finance/service_profitability_screen.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/test_main.h"
#include "ui/card_list.h"
#include "ui/list_tile.h"

// The real-profit and service-profitability screens.
class ProfitScreensTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SeededScreen> m_salon;
    // Points into m_salon, so it is valid only between init() and cleanup().
    MoneySeed* m_seed = nullptr;
    qint64 m_staff = 0;
    qint64 m_customer = 0;

    // A missing row gives an empty text, so the comparison fails with a readable message and
    // nothing follows a null tile.
    QString rowAmount(QWidget* screen, const QString& label) {
        ListTile* row = tileTitled(screen, label);
        return row ? moneyRowAmount(row) : QString();
    }

private slots:
    void init() {
        // The periods are counted from this moment, so the expected dates below hold only for it.
        m_salon = std::make_unique<SeededScreen>(QDateTime(QDate(2025, 3, 10), QTime(12, 0)));
        m_seed = &m_salon->seed();
        m_staff = m_seed->staff("Nazi");
        m_customer = m_seed->customer("Sara");
    }
    void cleanup() { m_salon.reset(); }

    void periods_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // Months and years follow the Persian calendar: the current month runs from 1 Esfand 1403
        // to the next Nowruz. The end is the first midnight after the period.
        QTest::newRow("month") << "month"
                               << "2025-02-19T00:00:00.000"
                               << "2025-03-21T00:00:00.000";
        // Thirty days with today among them: 9 February up to the midnight that ends 10 March.
        QTest::newRow("30 days") << "30"
                                 << "2025-02-09T00:00:00.000"
                                 << "2025-03-11T00:00:00.000";
        QTest::newRow("year") << "year"
                              << "2024-03-20T00:00:00.000"
                              << "2025-03-21T00:00:00.000";
        // A key the screens do not know falls back to the current month.
        QTest::newRow("unknown key") << "week"
                                     << "2025-02-19T00:00:00.000"
                                     << "2025-03-21T00:00:00.000";
    }
    void periods() {
        QFETCH(QString, key);
        QFETCH(QString, from);
        QFETCH(QString, to);
        const Period service = ServiceProfitabilityScreen::periodOf(key);
        // Both ends are joined into one text, so a failure shows the whole period at once.
        QCOMPARE(isoLocalText(service.from) + " " + isoLocalText(service.to), from + " " + to);
        // The year is checked on the service screen alone; the other keys must give the same
        // period on both.
        if (key != "year") {
            const Period real = RealProfitScreen::periodOf(key);
            QCOMPARE(isoLocalText(real.from) + " " + isoLocalText(real.to), from + " " + to);
        }
    }

    void realProfitWithZeroCostConsumption() {
        const qint64 visit =
            m_seed->appointment(m_customer, m_staff, "2025-03-02T10:00:00.000", "done", 200000, {"Color"});
        m_seed->servicePayment(m_customer, visit, 200000, "2025-03-02T11:00:00.000");
        // Bought at zero, so using one up adds no cost: the profit stays at the full 200,000, and
        // the screen has to warn that a material has no price.
        const qint64 gel =
            InventoryAccounting(m_salon->store())
                .addInventoryItem({.title = "Gel", .unit = {}, .buyPrice = 0, .stock = 5, .minStock = 0});
        InventoryAccounting(m_salon->store())
            .addInventoryMove({.itemId = gel,
                               .type = "out",
                               .quantity = 1,
                               .unitPrice = 0,
                               .paidNow = {},
                               .supplier = {},
                               .note = {}});

        auto* screen = new RealProfitScreen;
        QVERIFY(m_salon->show(screen, 1000));
        // The profit row appears once the figures are read, so the rows after it can be compared
        // without waiting.
        QTRY_VERIFY(tileTitled(screen, "سود واقعی تقریبی"));
        QCOMPARE(rowAmount(screen, "درآمد خدمات انجامشده پس از تخفیف"), QString("200,000 تومان"));
        QCOMPARE(rowAmount(screen, "سود واقعی تقریبی"), QString("200,000 تومان"));
        QVERIFY(screen->findChild<QLabel*>("unpricedWarning"));
        // The cards are made as they near the view, a few a turn: the rent's may come a turn later.
        ListTile* rent = nullptr;
        // The assignment is meant: the search runs again on each try, and the pointer is kept for
        // the next line.
        QTRY_VERIFY((rent = screen->findChild<ListTile*>("contractualRent")));
        QCOMPARE(rent->title(), QString("اجاره قراردادی صندلیها: 0 تومان"));

        // The last 30 days hold the same records.
        screen->findChild<QAbstractButton*>("segment_30")->click();
        // The key changes first and the figures follow, so each has its own wait. The payment of 2
        // March lies inside the 30 days as well.
        QTRY_COMPARE(screen->periodKey(), QString("30"));
        QTRY_COMPARE(rowAmount(screen, "دریافتی نقدی (جدا از درآمد خدمات)"), QString("200,000 تومان"));
    }

    void realProfitOfAnEmptyPeriod() {
        auto* screen = new RealProfitScreen;
        QVERIFY(m_salon->show(screen, 1000));
        QTRY_VERIFY(tileTitled(screen, "سود واقعی تقریبی"));
        QCOMPARE(rowAmount(screen, "ارزش فعلی موجودی مواد"), QString("0 تومان"));
        // No material was used, so there is nothing unpriced to warn about.
        QVERIFY(!screen->findChild<QLabel*>("unpricedWarning"));
    }

    void margin_data() {
        QTest::addColumn<double>("revenue");
        QTest::addColumn<double>("profit");
        QTest::addColumn<QString>("margin");
        // The margin is profit over revenue in percent, with one decimal: 50,000 of 100,000 gives
        // 50.0, and a loss of 10,000 on 80,000 gives -12.5.
        QTest::newRow("half") << 100000.0 << 50000.0 << "50.0";
        QTest::newRow("loss") << 80000.0 << -10000.0 << "-12.5";
        // Without revenue there is nothing to divide by, so the answer is 0.0 even with a loss.
        QTest::newRow("no revenue") << 0.0 << -20000.0 << "0.0";
    }
    void margin() {
        QFETCH(double, revenue);
        QFETCH(double, profit);
        QFETCH(QString, margin);
        QCOMPARE(ServiceProfitabilityScreen::marginText(revenue, profit), margin);
    }

    void serviceCards() {
        const qint64 paid =
            m_seed->appointment(m_customer, m_staff, "2025-03-02T10:00:00.000", "done", 100000, {"Color"});
        // The commission is written straight into the row, so the expected margin rests on a known
        // 30,000.
        m_seed->db().rawUpdate(
            "UPDATE appointment_services SET commission_amount = 30000 WHERE appointment_id = ?", {paid});
        m_seed->appointment(m_customer, m_staff, "2025-03-03T10:00:00.000", "done", 0, {"Free trim"});
        // A cancelled visit must not count: it gets no card, and its 500,000 appears in no total.
        m_seed->appointment(m_customer, m_staff, "2025-03-04T10:00:00.000", "cancelled", 500000, {"Nails"});

        auto* screen = new ServiceProfitabilityScreen;
        QVERIFY(m_salon->show(screen, 1000));
        QTRY_COMPARE(screen->findChildren<QFrame*>("serviceCard").size(), 2);
        QStringList services;
        for (QLabel* title : screen->findChildren<QLabel*>("serviceTitle")) {
            services << title->text();
        }
        QCOMPARE(services, (QStringList{"Color", "Free trim"}));
        QStringList margins;
        for (QLabel* line : screen->findChildren<QLabel*>("marginLine")) {
            margins << line->text();
        }
        // Color keeps 70,000 of 100,000 after commission, which is 70.0; the free service has no
        // revenue and shows 0.0.
        QCOMPARE(margins, (QStringList{"حاشیه سود مستقیم: 70.0٪", "حاشیه سود مستقیم: 0.0٪"}));
        QStringList summary;
        for (QLabel* amount :
             screen->findChild<QFrame*>("servicesSummary")->findChildren<QLabel*>("lineAmount")) {
            summary << amount->text();
        }
        // Totals over both cards: the revenue of 100,000 comes first, the commission of 30,000
        // third and the 70,000 left over last.
        QCOMPARE(summary, (QStringList{"100,000 تومان", "0 تومان", "30,000 تومان", "70,000 تومان"}));
    }

    void serviceReadStates() {
        auto* screen = new ServiceProfitabilityScreen;
        QVERIFY(m_salon->show(screen, 1000));
        auto* list = screen->findChild<CardList*>("serviceProfitList");
        QTRY_COMPARE(list->message(), ServiceProfitabilityScreen::emptySentence());

        // A failed read says so instead of showing the empty period's sentence.
        m_seed->db().execute("DROP TABLE appointment_services");
        // Choosing another period makes the screen read again, and this time the table is gone.
        screen->findChild<QAbstractButton*>("segment_year")->click();
        QTRY_COMPARE(list->state(), PlaceholderView::State::Error);
        // Only the start is compared, because the rest is the detail of the failure itself.
        QVERIFY(list->message().startsWith("خطا در دریافت سودآوری خدمات: "));
    }
};

VYR_TEST_MAIN(ProfitScreensTest)
#include "tst_profit_screens.moc"
