#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "core/calendar_periods.h"
#include "core/iso_time.h"
#include "data/sql/sql_database.h"
#include "screens/finance/money_cards.h"
#include "screens/reports/reports_screen.h"
#include "screens/reports/trend_chart.h"
#include "support/keyboard_walk.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/shared_seeded_screen.h"
#include "support/test_main.h"
#include "ui/dialogs.h"
#include "ui/focus_keeper.h"
#include "ui/grouped_bar_chart.h"
#include "ui/list_tile.h"
#include "ui/long_page.h"
#include "ui/placeholder_view.h"
#include "ui/tile_list.h"

namespace {

// The row of view titled title (invalid when none).
QModelIndex rowTitled(const TileListView* view, const QString& title) {
    for (int row = 0; view && row < view->model()->rowCount(); ++row) {
        if (view->model()->index(row, 0).data().toString() == title) {
            return view->model()->index(row, 0);
        }
    }
    return {};
}

// Whether widget stands in the page's view, not parked out of it.
bool inView(const LongPage* page, const QWidget* widget) {
    if (!widget || !widget->isVisible() || widget->height() <= 1) {
        return false;
    }
    const QRect place(widget->mapTo(page->viewport(), QPoint()), widget->size());
    return page->viewport()->rect().intersects(place);
}

}  // namespace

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
    // The card's title; empty while the report has not made the card (its page being made anew).
    QString cardTitle(const char* name) {
        const ListTile* found = card(name);
        return found ? found->title() : QString();
    }
    PlaceholderView* view() { return m_screen->findChild<PlaceholderView*>("reportView"); }
    LongPage* page() { return m_screen->findChild<LongPage*>("reportPage"); }
    // Scrolls the report down a screenful at a time until every one of its parts is made.
    bool scrollThrough() {
        QScrollBar* bar = page()->verticalScrollBar();
        bar->setValue(0);
        return QTest::qWaitFor(
            [&] {
                bar->setValue(bar->value() + bar->pageStep() / 2);
                for (int i = 0; i < page()->partCount(); ++i) {
                    if (!page()->part(i)) {
                        return false;
                    }
                }
                return view()->state() == PlaceholderView::State::Content;
            },
            kWaitMs);
    }
    // The titles of the rows of the list named name, in its order.
    QStringList titlesOf(const char* name) {
        QStringList titles;
        if (auto* rows = m_screen->findChild<TileListView*>(name)) {
            for (int row = 0; row < rows->model()->rowCount(); ++row) {
                titles << rows->model()->index(row, 0).data().toString();
            }
        }
        return titles;
    }
    // The section heading whose text is text, once made.
    QLabel* heading(const QString& text) {
        for (QLabel* label : m_screen->findChildren<QLabel*>("sectionHeading")) {
            if (label->text() == text) {
                return label;
            }
        }
        return nullptr;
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
        QVERIFY(scrollThrough());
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
        QTRY_COMPARE(titlesOf("paymentRows"), (QStringList{"Sara • 25,000 تومان", "Sara • 40,000 تومان"}));
        // Three lines: the service, then the staff, the method and the date.
        QVERIFY(tileSubtitle(m_screen, "Sara • 25,000 تومان").endsWith("\n- • سایر • 1403/12/20"));
    }

    // Switching to the month keeps the selected day; a period without payments shows the empty card.
    void monthKeepsTheDay() {
        openScreen();
        QTRY_VERIFY(card("periodCard"));
        m_screen->findChild<QAbstractButton*>("segment_month")->click();
        QTRY_COMPARE(cardTitle("periodCard"), QString("اسفند 1403"));
        QCOMPARE(m_screen->mode(), QString("month"));
        QTRY_COMPARE(cardTitle("paymentsCheck"), QString("تطبیق دریافتها • 3 تراکنش"));
        QVERIFY(scrollThrough());
        QCOMPARE(m_screen->findChild<GroupedBarChart*>()->labels(), (QStringList{"10", "11"}));

        m_seed->db().execute("DELETE FROM payments");
        m_screen->findChild<QAbstractButton*>("segment_year")->click();
        QTRY_COMPARE(cardTitle("periodCard"), QString("سال 1403"));
        QVERIFY(scrollThrough());
        QTRY_VERIFY(tileTitled(m_screen, ReportsScreen::noPaymentSentence()));
        QTRY_VERIFY(!m_screen->findChild<GroupedBarChart*>());  // the month's goes on a later turn
        QTRY_VERIFY(tileTitled(m_screen, ReportsScreen::noExpenseSentence()));
    }

    // The report is drawn anew for the mode Enter chose: the keyboard stays on that mode's button,
    // never on whatever comes first in the window; Home and End go to the page's top and end.
    void modeChosenByKeyboardKeepsTheKeyboard() {
        openScreen();
        QWidget* window = m_screen->window();
        QVERIFY(waitUntilActive(window));
        QTRY_VERIFY(card("periodCard"));
        QPointer<QWidget> month = m_screen->findChild<QWidget*>("segment_month");
        moveKeyboardTo(month);
        pressInWindow(window, Qt::Key_Return);
        QTRY_COMPARE(m_screen->mode(), QString("month"));
        QTRY_VERIFY(!month);  // the report drawn anew
        // Nowhere for the turns the new report takes to stand.
        QTRY_VERIFY(keyboardHolder(window) && keyboardHolder(window)->objectName() == "segment_month");
        QVERIFY(m_screen->isAncestorOf(keyboardHolder(window)));

        QScrollBar* bar = page()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        pressInWindow(window, Qt::Key_End);
        QTRY_COMPARE(bar->value(), bar->maximum());
        pressInWindow(window, Qt::Key_Home);
        QTRY_COMPARE(bar->value(), 0);
    }

    // A busy year: its payments and cash-outs are lists drawn in the page's one scroll, whose end is
    // known from the start. The first cards show as the report opens, and dragging the bar to its
    // end shows the cash-outs at once, without the payments' cards being made on the way.
    void busyYearReachesItsCashOuts() {
        m_seed->db().execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 24000) "
            "INSERT INTO payments(customer_id, amount, method, paid_at, source_type) "
            "SELECT 1, 1000 + i, 'card', strftime('%Y-%m-%dT%H:%M:%S.000', '2024-04-01 09:00:00', "
            "'+' || (i * 17) || ' minutes'), 'package' FROM n");
        for (const char* title : {"Light", "Rent"}) {
            m_seed->db().rawInsert(
                "INSERT INTO expenses(title, amount, expense_at, note) VALUES (?, ?, ?, ?)",
                {title, 30000, "2025-03-09T10:00:00.000", "bill"});
        }
        openScreen();
        QTRY_VERIFY(card("periodCard"));
        m_screen->findChild<QAbstractButton*>("segment_year")->click();
        QTRY_COMPARE(cardTitle("periodCard"), QString("سال 1403"));
        QTRY_VERIFY(inView(page(), card("periodCard")) && inView(page(), tileTitled(m_screen, "کل دریافتی")));
        QTRY_COMPARE(titlesOf("paymentRows").size(), 24003);
        // Nothing of the details is drawn yet, and only the page shows a scroll bar.
        auto* payments = m_screen->findChild<TileListView*>("paymentRows");
        QVERIFY(!inView(page(), payments));
        for (QScrollBar* bar : m_screen->findChildren<QScrollBar*>()) {
            QCOMPARE(bar->isVisible(), bar == page()->verticalScrollBar());
        }

        QScrollBar* bar = page()->verticalScrollBar();
        bar->setSliderDown(true);
        bar->setSliderPosition(bar->maximum());
        bar->setSliderDown(false);
        QTRY_VERIFY(inView(page(), heading("ریز خروج وجه (شامل خرید مواد و تسویه پرسنل)")));
        auto* expenses = m_screen->findChild<TileListView*>("expenseRows");
        QVERIFY(inView(page(), expenses));
        for (const char* title : {"Light • 30,000 تومان", "Rent • 30,000 تومان"}) {
            const QRect card = expenses->visualRect(rowTitled(expenses, title));
            QVERIFY(expenses->viewport()->rect().contains(card));
        }
        QCOMPARE(bar->value(), bar->maximum());
        // The payments' list stands over the rows in view only: the last ones, above the heading.
        QVERIFY(payments->height() < page()->viewport()->height());
        const QModelIndex last = payments->model()->index(24002, 0);
        QVERIFY(payments->viewport()->rect().intersects(payments->visualRect(last)));
        QVERIFY(m_screen->findChildren<ListTile*>().size() < 20);
    }

    // A payment's card with a customer carries the chevron and opens the customer's profile; one
    // without a customer has none and opens nothing.
    void paymentOpensCustomer() {
        const qint64 walkIn = m_seed->payment(m_seed->customer("Gone"), std::nullopt, 5000,
                                              "2025-03-10T16:00:00.000", "package");
        m_seed->db().rawUpdate("UPDATE payments SET customer_id = NULL WHERE id = ?", {walkIn});
        openScreen();
        QTRY_VERIFY(m_screen->findChild<TileListView*>("paymentRows"));
        auto* payments = m_screen->findChild<TileListView*>("paymentRows");
        QTRY_VERIFY(rowTitled(payments, "مشتری • 5,000 تومان").isValid());
        QVERIFY(rowTitled(payments, "مشتری • 5,000 تومان").data(TileListModel::EndIconRole).isNull());
        QVERIFY(clickTile(m_screen, "مشتری • 5,000 تومان"));
        QVERIFY(databaseSettled());
        QCOMPARE(m_salon->navigator()->depth(), 1);

        QCOMPARE(rowTitled(payments, "Sara • 40,000 تومان").data(TileListModel::EndIconRole).toInt(),
                 int(AppIconName::Forward));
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
        QVERIFY(scrollThrough());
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
            m_seed->db().rawInsert(
                "INSERT INTO expenses(title, amount, expense_at, note) VALUES (?, ?, ?, ?)",
                {title, 30000, "2025-03-10T10:00:00.000", " bill "});
        }
        openScreen();
        QTRY_VERIFY(tileTitles(m_screen).contains("Rent • 30,000 تومان"));
        const RowMenu rent = menuOf(m_screen, "Rent • 30,000 تومان");
        QCOMPARE(menuLabels(rent), QStringList{"این هزینه، پرداخت خرید مواد است"});
        QVERIFY(tileSubtitle(m_screen, "Rent • 30,000 تومان").endsWith("bill"));
        QVERIFY(chooseMenuEntry(rent, "markPurchase"));
        FormDialog* confirm = waitForDialog(m_screen);
        QVERIFY(confirm);
        QVERIFY(clickButton(confirm, "تأیید"));
        // The same period reads again where the page stood: the cash-outs still in sight.
        QTRY_VERIFY(tileTitles(m_screen).contains("Rent • 30,000 تومان • پرداخت خرید مواد"));
        QVERIFY(tileTitles(m_screen).contains("Light • 30,000 تومان"));
    }

    // Another device's payment and cash-out are read again in place: the lists are not made anew,
    // the menu open on a cash-out stays open on it, and its entry then acts on that very cash-out
    // (in the database); the summary shows the new total.
    void aChangeElsewhereKeepsTheMenuOnItsRow() {
        SharedSeededScreen shared(QDateTime(QDate(2025, 3, 10), QTime(16, 0)));
        MoneySeed& server = shared.seed();
        const auto expense = [&](const char* title, const char* at) {
            server.db().rawInsert("INSERT INTO expenses(title, amount, expense_at) VALUES (?, ?, ?)",
                                  {title, 30000, at});
        };
        expense("Light", "2025-03-10T09:00:00.000");
        expense("Rent", "2025-03-10T10:00:00.000");
        const qint64 sara = server.customer("Sara");
        server.payment(sara, std::nullopt, 40000, "2025-03-10T09:10:00.000", "package");
        m_screen = new ReportsScreen;
        QVERIFY(shared.show(m_screen, 1180));
        QTRY_VERIFY(tileTitles(m_screen).contains("Rent • 30,000 تومان"));
        QPointer<TileListView> expenses = m_screen->findChild<TileListView*>("expenseRows");
        QPointer<TileListView> payments = m_screen->findChild<TileListView*>("paymentRows");
        QSignalSpy resets(expenses->model(), &QAbstractItemModel::modelReset);
        const int rent = rowTitled(expenses, "Rent • 30,000 تومان").row();
        expenses->openMenu(rent);
        QTRY_VERIFY(expenses->rowMenu()->isVisible());

        expense("Water", "2025-03-10T15:00:00.000");
        server.payment(sara, std::nullopt, 25000, "2025-03-10T15:30:00.000", "package");
        shared.publishRevision();
        QTRY_COMPARE(payments->model()->rowCount(), 2);
        QCOMPARE(expenses->model()->rowCount(), 3);
        QTRY_COMPARE(moneyRowAmount(tileTitled(m_screen, "کل دریافتی")), QString("65,000 تومان"));
        QVERIFY(expenses && payments);
        QCOMPARE(resets.size(), 0);
        QVERIFY(expenses->rowMenu()->isVisible());
        QVERIFY(chooseShownEntry(expenses->rowMenu(), "markPurchase"));
        FormDialog* confirm = waitForDialog(m_screen);
        QVERIFY(confirm);
        QVERIFY(clickButton(confirm, "تأیید"));
        QTRY_COMPARE(server.db()
                         .rawQueryValue("SELECT group_concat(e.title) FROM inventory_payments p "
                                        "JOIN expenses e ON e.id = p.expense_id")
                         .toString(),
                     QString("Rent"));
    }

    // Another device's change read while another mode's report loads answers for that mode: a new
    // period, which opens at its top, not where the day's report stood.
    void aChangeElsewhereWhileAModeLoadsOpensItAtTheTop() {
        SharedSeededScreen shared(QDateTime(QDate(2025, 3, 10), QTime(16, 0)));
        MoneySeed& server = shared.seed();
        const qint64 sara = server.customer("Sara");
        for (int minute = 0; minute < 40; ++minute) {
            server.payment(sara, std::nullopt, 1000 + minute,
                           QString("2025-03-10T09:%1:00.000").arg(minute, 2, 10, QChar('0')), "package");
        }
        m_screen = new ReportsScreen;
        QVERIFY(shared.show(m_screen, 1180));
        QTRY_COMPARE(titlesOf("paymentRows").size(), 40);
        QScrollBar* bar = page()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 600);
        bar->setValue(600);

        m_screen->findChild<QAbstractButton*>("segment_month")->click();
        shared.publishRevision();
        QTRY_COMPARE(cardTitle("periodCard"), QString("اسفند 1403"));
        QVERIFY(databaseSettled());
        QCOMPARE(view()->state(), PlaceholderView::State::Content);
        QCOMPARE(bar->value(), 0);
    }

    // A query that fails replaces the whole report with the error.
    void failedQuery() {
        m_seed->db().execute("DROP VIEW salon_expenses");
        openScreen();
        auto* view = m_screen->findChild<PlaceholderView*>("reportView");
        QTRY_COMPARE(view->state(), PlaceholderView::State::Error);
        QVERIFY(view->message().startsWith("خطا در تهیه گزارش:\n"));
    }
};

VYR_TEST_MAIN(ReportsScreenTest)
#include "tst_reports_screen.moc"
