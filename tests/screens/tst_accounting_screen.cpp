#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "core/formatters.h"
#include "data/sql/sql_database.h"
#include "screens/finance/accounting_screen.h"
#include "screens/finance/add_expense_dialog.h"
#include "screens/finance/debt_payment_dialog.h"
#include "support/keyboard_walk.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/test_main.h"
#include "ui/focus_keeper.h"
#include "ui/keyboard_policy.h"
#include "ui/list_tile.h"
#include "ui/long_page.h"
#include "ui/snack_bar.h"
#include "ui/tab_order.h"
#include "ui/tile_list.h"

namespace {

QStringList texts(QWidget* root, const char* name) {
    QStringList found;
    for (QLabel* label : root->findChildren<QLabel*>(name)) {
        found << label->text();
    }
    return found;
}

TileListView* debtRows(QWidget* root) {
    return root->findChild<TileListView*>("debtRows");
}

// The texts (role's: the titles by default) of the cards of the page's list named name, in its order.
QStringList cards(QWidget* root, const char* name, int role = Qt::DisplayRole) {
    QStringList found;
    const QAbstractItemModel* model = root->findChild<TileListView*>(name)->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        found << model->index(row, 0).data(role).toString();
    }
    return found;
}

// The debt cards' titles (or amounts), in the list's order.
QStringList debtCards(QWidget* root, bool amounts = false) {
    return cards(root, "debtRows", amounts ? TileListModel::TrailingRole : Qt::DisplayRole);
}

// Whether widget stands in the page's view, not parked out of it.
bool inView(const LongPage* page, const QWidget* widget) {
    if (!widget || !widget->isVisible() || widget->height() <= 1) {
        return false;
    }
    return page->viewport()->rect().intersects(
        QRect(widget->mapTo(page->viewport(), QPoint()), widget->size()));
}

}  // namespace

class AccountingScreenTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SeededScreen> m_salon;
    MoneySeed* m_seed = nullptr;
    AccountingScreen* m_screen = nullptr;

    void openScreen() {
        m_screen = new AccountingScreen;
        QVERIFY(m_salon->show(m_screen, 1000));
    }
    qint64 count(const QString& sql) { return m_seed->db().rawQueryValue(sql).toLongLong(); }
    FormDialog* openDebtDialog() {
        if (!QTest::qWaitFor([&] { return debtCards(m_screen) == QStringList{"Sara • Color"}; }, kWaitMs)) {
            return nullptr;
        }
        if (!clickRowButton(debtRows(m_screen), 0)) {
            return nullptr;
        }
        return waitForDialog<DebtPaymentDialog>(m_screen);
    }
    FormDialog* openExpenseDialog() {
        m_screen->findChild<QPushButton*>("addExpenseButton")->click();
        return waitForDialog<AddExpenseDialog>(m_screen);
    }

private slots:
    void init() {
        m_salon = std::make_unique<SeededScreen>(QDateTime(QDate(2025, 3, 10), QTime(12, 0)));
        m_seed = &m_salon->seed();
        // Sara owes 100,000 of a 150,000 visit paid in Esfand; Mina paid 70,000 on 1 Farvardin.
        const qint64 staff = m_seed->staff("Nazi");
        const qint64 sara = m_seed->customer("Sara");
        const qint64 visit =
            m_seed->appointment(sara, staff, "2025-03-01T10:00:00.000", "done", 150000, {"Color"});
        m_seed->servicePayment(sara, visit, 50000, "2025-03-01T11:00:00.000");
        m_seed->payment(m_seed->customer("Mina"), std::nullopt, 70000, "2025-03-21T09:00:00.000", "package");
        m_seed->db().rawInsert("INSERT INTO expenses(title, amount, expense_at, note) VALUES (?, ?, ?, ?)",
                               {"Light", 30000, "2025-03-05T10:00:00.000", "  "});
    }
    void cleanup() { m_salon.reset(); }

    // The month runs from the 1st of today's Jalali month to the 1st of the next, Esfand into the
    // new year's Farvardin.
    void monthFigures_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("Esfand") << QDateTime(QDate(2025, 3, 10), QTime(12, 0))
                                << QStringList{"50,000 تومان", "30,000 تومان", "20,000 تومان"};
        QTest::newRow("last hour of Esfand") << QDateTime(QDate(2025, 3, 20), QTime(23, 30))
                                             << QStringList{"50,000 تومان", "30,000 تومان", "20,000 تومان"};
        QTest::newRow("Farvardin") << QDateTime(QDate(2025, 3, 21), QTime(8, 0))
                                   << QStringList{"70,000 تومان", "0 تومان", "70,000 تومان"};
    }
    void monthFigures() {
        QFETCH(QDateTime, now);
        QFETCH(QStringList, boxes);
        m_salon->pinClock(now);
        openScreen();
        QTRY_COMPARE(texts(m_screen, "boxValue"), boxes);
        QCOMPARE(texts(m_screen, "boxLabel"), (QStringList{"دریافتی واقعی", "خروج وجه", "مانده نقدی"}));
    }

    void debtPaidWithPersianDigits() {
        openScreen();
        FormDialog* dialog = openDebtDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("دریافت از Sara"));
        QCOMPARE(dialog->findChild<QLabel*>("remainingLine")->text(), QString("مانده: 100,000 تومان"));
        QCOMPARE(dialog->findChild<QLineEdit*>("paymentAmount")->text(), QString("100000"));
        retype(dialog->findChild<QLineEdit*>("paymentAmount"), "۵۰٬۰۰۰");
        QVERIFY(clickButton(dialog, "ثبت"));
        QTRY_COMPARE(debtCards(m_screen, true), QStringList{"50,000 تومان"});
        QTRY_COMPARE(cards(m_screen, "paymentList").size(), 3);
        QCOMPARE(m_seed->db()
                     .rawQueryValue("SELECT amount || '|' || note FROM payments ORDER BY id DESC LIMIT 1")
                     .toString(),
                 QString("50000|تسویه بدهی خدمت"));
    }

    // From the keyboard: the last debt received, the keyboard rests on the sentence that stands for
    // the list, its ring shown; the empty list, which shows nothing, is no stop on the way on or back.
    void lastDebtReceivedFromTheKeyboard() {
        openScreen();
        QWidget* window = m_salon->navigator();
        QVERIFY(waitUntilActive(window));
        QTRY_COMPARE(debtCards(m_screen), QStringList{"Sara • Color"});
        TileListView* debts = debtRows(m_screen);
        QTRY_VERIFY(debts->isVisible());
        auto* purchases = m_screen->findChild<ListTile*>("purchasesCard");
        moveKeyboardTo(purchases);
        pressInWindow(window, Qt::Key_Tab);
        QCOMPARE(keyboardHolder(window), debts);
        pressInWindow(window, Qt::Key_Return);
        FormDialog* dialog = waitForDialog<DebtPaymentDialog>(m_screen);
        QVERIFY(dialog);
        pressInWindow(dialog, Qt::Key_Return);
        QTRY_VERIFY(debtCards(m_screen).isEmpty());
        auto* sentence = m_screen->findChild<ListTile*>("emptyCard");
        QTRY_COMPARE(keyboardHolder(window), sentence);
        QVERIFY(keyboardMarkShown(sentence));
        // The page's other parts read again too: the walk goes through what they show now, in its
        // Tab places (taken on the turn after they are made).
        QVERIFY(databaseSettled());
        flushTabPlacement();
        QCOMPARE(keyboardHolder(window), sentence);
        pressInWindow(window, Qt::Key_Tab);
        QVERIFY(keyboardHolder(window) != debts);
        QVERIFY(keyboardHolder(window) != sentence);
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(keyboardHolder(window), sentence);
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(keyboardHolder(window), purchases);
    }

    // Each debt is a card of the page, its remaining debt above the button that receives it; Enter
    // on a card presses its button too. The debts are one list drawn in the page's scroll, with no
    // scroll bar of its own; the page's end is known at once, so the payments and cash-outs under a
    // long list are reached by taking the bar to its end.
    void debtsInThePage() {
        const qint64 staff = m_seed->staff("Leila");
        for (int i = 0; i < 40; ++i) {
            const qint64 customer = m_seed->customer(QString("Customer %1").arg(i, 2, 10, QChar('0')));
            m_seed->appointment(customer, staff,
                                QString("2025-02-%1T10:00:00.000").arg(i % 28 + 1, 2, 10, QChar('0')), "done",
                                1000 + i, {"Cut"});
        }
        openScreen();
        QTRY_COMPARE(debtCards(m_screen).size(), 41);
        QVERIFY(debtCards(m_screen).contains("Sara • Color"));
        QVERIFY(debtCards(m_screen, true).contains("1,039 تومان"));
        TileListView* debts = debtRows(m_screen);
        QVERIFY(!debts->verticalScrollBar()->isVisible());
        QVERIFY(!m_screen->findChild<ListTile*>("emptyCard")->isVisible());
        // The button stands in the card's lower half, under the amount.
        auto* page = m_screen->findChild<LongPage*>("accountingPage");
        QTRY_VERIFY(inView(page, debts));
        const QRect card = debts->visualRect(debts->model()->index(0, 0));
        const QRect button = debts->menuButtonRect(0);
        QVERIFY(button.top() > card.center().y() - 8 && button.bottom() <= card.bottom());

        // Once every part has answered, the bar's end shows the last of them.
        QTRY_VERIFY(!cards(m_screen, "paymentList").isEmpty() && !cards(m_screen, "expenseList").isEmpty());
        QScrollBar* bar = page->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTRY_VERIFY(inView(page, m_screen->findChild<QWidget*>("expenseList")));
        QTRY_VERIFY(inView(page, m_screen->findChild<QWidget*>("paymentList")));
        QVERIFY(m_screen->findChild<QWidget*>("paymentList")->y() > debts->geometry().bottom());

        debts->setFocus();
        debts->setCurrentIndex(debts->model()->index(3, 0));
        QTest::keyClick(debts, Qt::Key_Return);
        FormDialog* dialog = waitForDialog<DebtPaymentDialog>(m_screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), "دریافت از " + debtCards(m_screen).at(3).section(" • ", 0, 0));
        dialog->reject();
    }

    void refusedDebtAmounts_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::newRow("fraction") << "12.5" << DebtPaymentDialog::invalidAmountSentence();
        QTest::newRow("thousands written with a point")
            << "50.000" << DebtPaymentDialog::invalidAmountSentence();
        QTest::newRow("persian digits with arabic decimal separator")
            << "۵۰٫۰۰۰" << DebtPaymentDialog::invalidAmountSentence();
        QTest::newRow("zero") << "0" << DebtPaymentDialog::invalidAmountSentence();
        QTest::newRow("negative") << "-5" << DebtPaymentDialog::invalidAmountSentence();
        QTest::newRow("above the debt") << "100001" << DebtPaymentDialog::aboveRemainingSentence();
    }
    void refusedDebtAmounts() {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        openScreen();
        FormDialog* dialog = openDebtDialog();
        QVERIFY(dialog);
        retype(dialog->findChild<QLineEdit*>("paymentAmount"), typed);
        QVERIFY(clickButton(dialog, "ثبت"));
        QTRY_COMPARE(dialog->error(), error);
        QVERIFY(dialog->isVisible());
        QCOMPARE(count("SELECT COUNT(*) FROM payments"), qint64(2));
    }

    // Refusals keep the dialog open with a sentence; a refusal of the store shows in it too.
    void expenseDialog_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty title") << "  "
                                     << "1000" << AddExpenseDialog::emptyTitleSentence();
        QTest::newRow("zero") << "Rent"
                              << "0" << AddExpenseDialog::invalidAmountSentence();
        QTest::newRow("fraction") << "Rent"
                                  << "12.5" << AddExpenseDialog::invalidAmountSentence();
        QTest::newRow("thousands written with a point")
            << "Rent"
            << "30.000" << AddExpenseDialog::invalidAmountSentence();
        QTest::newRow("letters") << "Rent"
                                 << "abc" << AddExpenseDialog::invalidAmountSentence();
        QTest::newRow("refused by the store") << "Rent"
                                              << "2000000000000"
                                              << "ثبت نشد: ";
    }
    void expenseDialog() {
        QFETCH(QString, title);
        QFETCH(QString, amount);
        QFETCH(QString, error);
        openScreen();
        FormDialog* dialog = openExpenseDialog();
        QVERIFY(dialog);
        typeText(dialog->findChild<QLineEdit*>("expenseTitle"), title);
        typeText(dialog->findChild<QLineEdit*>("expenseAmount"), amount);
        QVERIFY(clickButton(dialog, "ثبت"));
        QTRY_VERIFY(dialog->error().startsWith(error) && !dialog->error().isEmpty());
        QVERIFY(dialog->isVisible());
        QCOMPARE(count("SELECT COUNT(*) FROM expenses"), qint64(1));
    }

    void expenseRecordedAndReclassified() {
        openScreen();
        FormDialog* dialog = openExpenseDialog();
        QVERIFY(dialog);
        typeText(dialog->findChild<QLineEdit*>("expenseTitle"), " Rent ");
        typeText(dialog->findChild<QLineEdit*>("expenseAmount"), "۱,۵۰۰,۰۰۰");
        QVERIFY(clickButton(dialog, "ثبت"));
        QTRY_COMPARE(cards(m_screen, "expenseList"),
                     (QStringList{"Rent • 1,500,000 تومان", "Light • 30,000 تومان"}));
        // A note of spaces leaves only the date.
        QCOMPARE(cards(m_screen, "expenseList", TileListModel::SubtitleRole).last(), QString("1403/12/15"));

        QCOMPARE(menuLabels(menuOf(m_screen, "Rent • 1,500,000 تومان")),
                 QStringList{"این هزینه، پرداخت خرید مواد است"});
        QVERIFY(chooseMenuEntry(menuOf(m_screen, "Rent • 1,500,000 تومان"), "markPurchase"));
        FormDialog* confirm = waitForDialog(m_screen);
        QVERIFY(confirm);
        QVERIFY(clickButton(confirm, "تأیید"));
        QTRY_COMPARE(cards(m_screen, "expenseList").first(),
                     QString("Rent • 1,500,000 تومان • پرداخت خرید مواد"));
        QCOMPARE(menuLabels(menuOf(m_screen, "Rent • 1,500,000 تومان • پرداخت خرید مواد")),
                 QStringList{"تبدیل به هزینه عمومی"});
        // The month's cash out counts it either way.
        QTRY_COMPARE(texts(m_screen, "boxValue").at(1), QString("1,530,000 تومان"));
    }

    // The entry chosen does what its label said then, though the cash-out was marked elsewhere
    // meanwhile (another program on the same store): it is refused with a sentence, never undone.
    void reclassifiedElsewhereIsRefused() {
        openScreen();
        QTRY_COMPARE(cards(m_screen, "expenseList"), QStringList{"Light • 30,000 تومان"});
        const RowMenu light = menuOf(m_screen, "Light • 30,000 تومان");
        QCOMPARE(menuLabels(light), QStringList{"این هزینه، پرداخت خرید مواد است"});
        m_seed->db().rawInsert("INSERT INTO inventory_payments(expense_id) SELECT id FROM expenses");
        QVERIFY(chooseMenuEntry(light, "markPurchase"));
        FormDialog* confirm = waitForDialog(m_screen);
        QVERIFY(confirm);
        QVERIFY(clickButton(confirm, "تأیید"));
        QTRY_COMPARE(currentSnackBarText(m_screen),
                     QString("Bad state: این هزینه در حال حاضر پرداخت خرید مواد است."));
        QCOMPARE(count("SELECT COUNT(*) FROM inventory_payments"), qint64(1));
    }
};

VYR_TEST_MAIN(AccountingScreenTest)
#include "tst_accounting_screen.moc"
