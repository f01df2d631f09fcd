#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "core/calendar_periods.h"
#include "core/iso_time.h"
#include "data/sql/sql_database.h"
#include "screens/finance/money_cards.h"
#include "screens/reports/reports_screen.h"
#include "screens/reports/trend_chart.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/test_main.h"
#include "ui/card_list.h"
#include "ui/dialogs.h"
#include "ui/grouped_bar_chart.h"
#include "ui/list_tile.h"
#include "ui/tile_list.h"

class ReportsScreenTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SeededScreen> m_salon;
    MoneySeed* m_seed = nullptr;
    ReportsScreen* m_screen = nullptr;

    void openScreen() {
        m_screen = new ReportsScreen;
        QVERIFY(m_salon->show(m_screen, 1000));
    }
    ListTile* card(const char* name) { return m_screen->findChild<ListTile*>(name); }
    CardList* view() { return m_screen->findChild<CardList*>("reportView"); }
    // Scrolls the report down until every one of its cards is made.
    bool scrollToEnd() {
        QScrollBar* bar = view()->findChild<QScrollArea*>()->verticalScrollBar();
        return QTest::qWaitFor(
            [&] {
                bar->setValue(bar->maximum());
                return view()->state() == PlaceholderView::State::Content && view()->allMade();
            },
            30000);
    }
    // The titles of the cards named name, in the page's order.
    QStringList titlesOf(const char* name) {
        QStringList titles;
        for (ListTile* tile : tiles(m_screen)) {
            if (tile->objectName() == QLatin1String(name)) {
                titles << tile->title();
            }
        }
        return titles;
    }
    QString box(const char* name) {
        QWidget* box = m_screen->findChild<QWidget*>(name);
        return box ? box->findChild<QLabel*>("boxValue")->text() + " | " +
                         box->findChild<QLabel*>("boxSmall")->text()
                   : QString();
    }

private slots:
    void init() {
        m_salon = std::make_unique<SeededScreen>(QDateTime(QDate(2025, 3, 10), QTime(16, 0)));
        m_seed = &m_salon->seed();
        const qint64 sara = m_seed->customer("Sara");
        m_seed->payment(sara, std::nullopt, 40000, "2025-03-10T09:10:00.000", "package");
        const qint64 other = m_seed->payment(sara, std::nullopt, 25000, "2025-03-10T14:30:00.000", "package");
        m_seed->db().rawUpdate("UPDATE payments SET method = 'other' WHERE id = ?", {other});
        m_seed->payment(sara, std::nullopt, 99000, "2025-03-11T10:00:00.000", "package");
    }
    void cleanup() { m_salon.reset(); }

    void periods_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QDateTime>("selected");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("title");
        const QDateTime esfand(QDate(2025, 3, 10), QTime(16, 0));
        QTest::newRow("day") << "day" << esfand << "2025-03-10T00:00:00.000"
                             << "2025-03-11T00:00:00.000"
                             << "1403/12/20";
        QTest::newRow("Esfand into Farvardin") << "month" << esfand << "2025-02-19T00:00:00.000"
                                               << "2025-03-21T00:00:00.000"
                                               << "اسفند 1403";
        QTest::newRow("year") << "year" << esfand << "2024-03-20T00:00:00.000"
                              << "2025-03-21T00:00:00.000"
                              << "سال 1403";
    }
    void periods() {
        QFETCH(QString, mode);
        QFETCH(QDateTime, selected);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, title);
        const Period period = ReportsScreen::reportPeriod(mode, selected);
        QCOMPARE(isoLocalText(period.from), from);
        QCOMPARE(isoLocalText(period.to), to);
        QCOMPARE(ReportsScreen::periodTitle(mode, selected), title);
    }

    // The day's payments by method, with the reconciliation line; "other" counts only in the total.
    void dayReport() {
        openScreen();
        QTRY_VERIFY(tileTitled(m_screen, "کل دریافتی"));
        QVERIFY(scrollToEnd());
        QCOMPARE(card("periodCard")->title(), QString("1403/12/20"));
        QCOMPARE(card("paymentsCheck")->title(), QString("تطبیق دریافتها • 2 تراکنش"));
        QCOMPARE(card("paymentsCheck")->subtitle(), QString("جمع جزئیات دریافتها با کل دریافتی تطبیق دارد."));
        QCOMPARE(moneyRowAmount(tileTitled(m_screen, "کل دریافتی")), QString("65,000 تومان"));
        QCOMPARE(box("methodBox_cash"), QString("40,000 تومان | 1 تراکنش"));
        QCOMPARE(box("methodBox_card"), QString("0 تومان | 0 تراکنش"));
        QCOMPARE(card("expensesCheck")->title(), QString("تطبیق هزینهها • 0 مورد"));
        QVERIFY(!card("contractualRent"));
        QVERIFY(!m_screen->findChild<QLabel*>("unpricedWarning"));
        // Two neighbouring groups, labelled by their hours.
        auto* chart = m_screen->findChild<GroupedBarChart*>();
        QVERIFY(chart);
        QCOMPARE(chart->labels(), (QStringList{"09", "14"}));
        QCOMPARE(chart->top(), 48000.0);
        QTRY_COMPARE(titlesOf("paymentTile"), (QStringList{"Sara • 25,000 تومان", "Sara • 40,000 تومان"}));
        // Three lines: the service, then the staff, the method and the date.
        QVERIFY(tileSubtitle(m_screen, "Sara • 25,000 تومان").endsWith("\n- • سایر • 1403/12/20"));
    }

    // Switching to the month keeps the selected day; a period without payments shows the empty card.
    void monthKeepsTheDay() {
        openScreen();
        QTRY_VERIFY(card("periodCard"));
        m_screen->findChild<QAbstractButton*>("segment_month")->click();
        QTRY_COMPARE(card("periodCard")->title(), QString("اسفند 1403"));
        QCOMPARE(m_screen->mode(), QString("month"));
        QTRY_COMPARE(card("paymentsCheck")->title(), QString("تطبیق دریافتها • 3 تراکنش"));
        QCOMPARE(m_screen->findChild<GroupedBarChart*>()->labels(), (QStringList{"10", "11"}));

        m_seed->db().execute("DELETE FROM payments");
        m_screen->findChild<QAbstractButton*>("segment_year")->click();
        QTRY_COMPARE(card("periodCard")->title(), QString("سال 1403"));
        QVERIFY(scrollToEnd());
        QTRY_VERIFY(tileTitled(m_screen, ReportsScreen::noPaymentSentence()));
        QTRY_VERIFY(!m_screen->findChild<GroupedBarChart*>());  // the month's goes on a later turn
        QTRY_VERIFY(tileTitled(m_screen, ReportsScreen::noExpenseSentence()));
    }

    // The details are cards of the report's own column, three lines each, made a batch at a time as
    // the page nears them: no box scrolls inside the page, and every payment is there at the end.
    void detailsAreCardsOfThePage() {
        const qint64 mina = m_seed->customer("Mina");
        for (int i = 0; i < 400; ++i) {
            m_seed->payment(mina, std::nullopt, 1000,
                            QString("2025-03-10T15:%1:00.000").arg(i % 60, 2, 10, QChar('0')), "package");
        }
        openScreen();
        QTRY_VERIFY(card("paymentsCheck"));
        QVERIFY(m_screen->findChildren<ListTile*>("paymentTile").size() < 402);
        QVERIFY(scrollToEnd());
        QTRY_COMPARE(titlesOf("paymentTile").size(), 402);
        QTRY_VERIFY(tileTitled(m_screen, ReportsScreen::noExpenseSentence()));
        // The page is the only thing that scrolls.
        QCOMPARE(m_screen->findChildren<QAbstractScrollArea*>().size(), 1);
        ListTile* payment = m_screen->findChildren<ListTile*>("paymentTile").constFirst();
        QCOMPARE(payment->subtitle().count('\n'), 1);
        QVERIFY(payment->findChild<QLabel*>("chevron"));
        QVERIFY(view()->findChild<QScrollArea*>()->widget()->isAncestorOf(payment));
    }

    // A payment's card with a customer carries the chevron and opens the customer's profile; one
    // without a customer has none and opens nothing.
    void paymentOpensCustomer() {
        const qint64 walkIn = m_seed->payment(m_seed->customer("Gone"), std::nullopt, 5000,
                                              "2025-03-10T16:00:00.000", "package");
        m_seed->db().rawUpdate("UPDATE payments SET customer_id = NULL WHERE id = ?", {walkIn});
        openScreen();
        QVERIFY(scrollToEnd());
        QTRY_VERIFY(tileTitled(m_screen, "مشتری • 5,000 تومان"));
        ListTile* walkInCard = tileTitled(m_screen, "مشتری • 5,000 تومان");
        QVERIFY(!walkInCard->findChild<QLabel*>("chevron"));
        QVERIFY(!walkInCard->property("clickable").toBool());
        QVERIFY(clickTile(m_screen, "مشتری • 5,000 تومان"));
        QCOMPARE(m_salon->navigator()->depth(), 1);

        QTRY_VERIFY(tileTitled(m_screen, "Sara • 40,000 تومان"));
        QVERIFY(tileTitled(m_screen, "Sara • 40,000 تومان")->findChild<QLabel*>("chevron"));
        QVERIFY(clickTile(m_screen, "Sara • 40,000 تومان"));
        QTRY_COMPARE(m_salon->navigator()->depth(), 2);
        QCOMPARE(topPageTitle(m_salon->navigator()), QString("Sara"));
    }

    // The staff who worked in the period are one list; a staff member's card opens their page.
    void staffOpenTheirPage() {
        const qint64 sara = m_seed->customer("Sara");
        for (const char* name : {"Nazanin", "Leila"}) {
            m_seed->appointment(sara, m_seed->staff(name), "2025-03-10T11:00:00.000", "done", 50000);
        }
        openScreen();
        QVERIFY(scrollToEnd());
        QTRY_VERIFY(m_screen->findChild<TileList*>("staffList"));
        auto* staff = m_screen->findChild<TileList*>("staffList");
        QTRY_COMPARE(tileTitles(staff).size(), 2);
        QVERIFY(tileSubtitle(staff, "Leila").startsWith("1 مراجعه • پورسانتی"));
        QVERIFY(clickTile(staff, "Leila"));
        QTRY_COMPARE(m_salon->navigator()->depth(), 2);
        QCOMPARE(topPageTitle(m_salon->navigator()), QString("عملکرد Leila"));
    }

    // A cash-out's menu reclassifies that very expense; the report reads it again.
    void expenseMenuReclassifies() {
        for (const char* title : {"Light", "Rent"}) {
            m_seed->db().rawInsert("INSERT INTO expenses(title, amount, expense_at, note) VALUES (?, ?, ?, ?)",
                                   {title, 30000, "2025-03-10T10:00:00.000", " bill "});
        }
        openScreen();
        QVERIFY(scrollToEnd());
        QTRY_VERIFY(tileTitled(m_screen, "Rent • 30,000 تومان"));
        const RowMenu rent = menuOf(m_screen, "Rent • 30,000 تومان");
        QCOMPARE(menuLabels(rent), QStringList{"این هزینه، پرداخت خرید مواد است"});
        QVERIFY(tileSubtitle(m_screen, "Rent • 30,000 تومان").endsWith("bill"));
        QVERIFY(chooseMenuEntry(rent, "classify"));
        FormDialog* confirm = waitForDialog(m_screen);
        QVERIFY(confirm);
        QVERIFY(clickButton(confirm, "تأیید"));
        // The same period reads again where the page stood: the cash-outs still in sight.
        QTRY_VERIFY(tileTitles(m_screen).contains("Rent • 30,000 تومان • پرداخت خرید مواد"));
        QVERIFY(tileTitles(m_screen).contains("Light • 30,000 تومان"));
    }

    // A query that fails replaces the whole report with the error.
    void failedQuery() {
        m_seed->db().execute("DROP VIEW salon_expenses");
        openScreen();
        auto* view = m_screen->findChild<CardList*>("reportView");
        QTRY_COMPARE(view->state(), PlaceholderView::State::Error);
        QVERIFY(view->message().startsWith("خطا در تهیه گزارش:\n"));
    }
};

VYR_TEST_MAIN(ReportsScreenTest)
#include "tst_reports_screen.moc"
