/*
 * Fills one long page from four separate reads: the month's cash figures, the customers' debts,
 * the latest payments and the latest expenses. reload() starts them together, each with its own
 * LatestRequest, and each answer goes to the show method of its section. The raw debt and expense
 * rows are kept in the order of their cards, because a button or menu reports only a row number
 * that is looked up there. An accepted dialog, a changed expense, a return from the purchases page
 * and SharedRefresh all lead back to reload().
 */
#include "screens/finance/accounting_screen.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/clock.h"
#include "core/formatters.h"
#include "data/customers.h"
#include "data/dashboard.h"
#include "screens/finance/add_expense_dialog.h"
#include "screens/finance/debt_payment_dialog.h"
#include "screens/finance/money_cards.h"
#include "screens/reports/reports_screen.h"
#include "screens/stock/inventory_purchases_screen.h"
#include "ui/app_bar.h"
#include "ui/card_parts.h"
#include "ui/floating_action_button.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/long_page.h"
#include "ui/navigator.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

// A column whose content is replaced as a whole when its query answers.
QVBoxLayout* addSection(LongPage* page, const QString& objectName) {
    auto* holder = new QWidget;
    holder->setObjectName(objectName);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    page->addPart(holder);
    // Hands back the inner layout and not the holder, so the content can be cleared and refilled
    // while the holder keeps its place on the page.
    return column;
}

// Only builds the card; the caller connects its click and adds it to the page.
ListTile* linkCard(const QString& title, const QString& subtitle, AppIconName icon, const QString& name) {
    auto* card = new ListTile;
    card->setObjectName(name);
    card->setLeading(new Avatar(icon));
    card->setTitle(title);
    card->setSubtitle(subtitle);
    card->setChevron();
    return card;
}

// A debt's card: the customer and the service, the visit's date, and the remaining debt in toman
// above the button that receives it.
TileRow debtCard(const Row& row) {
    // Runs inside the debts query, off the screen's thread, so it may build plain values but must
    // not touch a widget.
    return {.title = rowText(row, ReceivableColumn::customerName) + u" • "_s +
                     rowText(row, ReceivableColumn::serviceTitle),
            .subtitle = storedJalaliDate(rowText(row, ReceivableColumn::startAt)),
            .trailing = toman(remainingDebtOf(row)),
            .trailingButton = u"دریافت"_s,
            .key = receivableKey(row)};
}

// The key is the payment's own id and not its position, so it stays the same when newer payments
// push the row down.
TileRow paymentCard(const Row& payment) {
    return {.title = paymentTitle(payment),
            .subtitle = paymentSubtitle(payment, u"پرسنل: "_s),
            .avatar = AppIconName::Payments,
            .key = rowText(payment, RecentPaymentColumn::id)};
}

// A list of the page whose cards show two lines under their title, and in its place while it has
// none, sentence.
TileListView* addList(LongPage* page, const QString& objectName, const QString& sentence, QWidget** none) {
    *none = textLine(sentence, u"emptyText"_s);
    // Goes in directly before the list, so without rows the sentence stands where the first card
    // would. The caller receives it through none and switches its visibility with each answer.
    page->addPart(*none);
    TileListView* list = page->addRows(2);
    list->setObjectName(objectName);
    return list;
}

ListTile* emptyCard(const QString& sentence) {
    auto* card = new ListTile;
    card->setObjectName(u"emptyCard"_s);
    card->setTitle(sentence);
    return card;
}

}  // namespace

AccountingScreen::AccountingScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* frame = addPageFrame(this, u"حسابداری"_s);
    auto* reportButton = new QToolButton(this);
    reportButton->setObjectName(u"reportsAction"_s);
    reportButton->setIcon(appIcon(AppIconName::BarChart, AppTheme::current().appBarText));
    reportButton->setToolTip(u"گزارش مالی"_s);
    reportButton->setAutoRaise(true);
    // Looks up the bar that addPageFrame() placed under this widget, so it has to come after that
    // call.
    findChild<AppBar*>()->addAction(reportButton);
    connect(reportButton, &QToolButton::clicked, this, [this] { startTask(this, openReports()); });

    m_page = new LongPage(this);
    m_page->setObjectName(u"accountingPage"_s);
    m_page->addPart(sectionHeading(u"خلاصه این ماه"_s));
    m_month = addSection(m_page, u"monthFigures"_s);
    ListTile* report =
        linkCard(u"گزارش مالی کامل"_s, u"روزانه، ماهانه و سالانه • روش پرداخت • پرسنل • سود واقعی"_s,
                 AppIconName::BarChart, u"fullReportCard"_s);
    connect(report, &ListTile::clicked, this, [this] { startTask(this, openReports()); });
    m_page->addPart(report);
    ListTile* purchases =
        linkCard(u"خرید مواد و بدهی فروشنده"_s, {}, AppIconName::Inventory, u"purchasesCard"_s);
    connect(purchases, &ListTile::clicked, this, [this] { startTask(this, openPurchases()); });
    m_page->addPart(purchases);
    m_page->addPart(sectionHeading(u"بدهی مشتریان"_s));
    m_noDebts = emptyCard(noDebtSentence());
    // The sentence stands for the list: a Tab stop with its ring, where the keyboard stays once the
    // last debt is received.
    m_noDebts->setFocusPolicy(Qt::StrongFocus);
    m_page->addPart(m_noDebts);
    m_debts = m_page->addRows(1);
    m_debts->setObjectName(u"debtRows"_s);
    // payDebt() takes the row by value, so a reload that replaces m_debtRows while the dialog is
    // open does not change which debt is being paid.
    connect(m_debts, &TileListView::buttonClicked, this,
            [this](int row) { startTask(this, payDebt(m_debtRows.at(row))); });
    m_page->addPart(sectionHeading(u"آخرین دریافتها"_s));
    m_payments = addList(m_page, u"paymentList"_s, noPaymentSentence(), &m_noPayments);
    m_page->addPart(sectionHeading(u"آخرین خروج وجه (منو: اصلاح نوع هزینه قدیمی)"_s));
    m_expenses = addList(m_page, u"expenseList"_s, noExpenseSentence(), &m_noExpenses);
    connect(m_expenses, &TileListView::menuChosen, this, [this](int row, const QString& entry) {
        startTask(this, classify(m_expenseRows.at(row), entry));
    });
    frame->addWidget(m_page, 1);

    auto* expenseButton = new FloatingActionButton(AppIconName::Add, u"ثبت هزینه"_s, this);
    expenseButton->setObjectName(u"addExpenseButton"_s);
    connect(expenseButton, &QPushButton::clicked, this, [this] { startTask(this, addExpense()); });

    // One request for each section: if the four reads shared one, starting the next would make the
    // one before it stale, and its answer would be dropped.
    m_monthRequest = new LatestRequest(this);
    m_debtRequest = new LatestRequest(this);
    m_paymentRequest = new LatestRequest(this);
    m_expenseRequest = new LatestRequest(this);
    // Until the answers come: zeros and the empty sentences.
    showMonth({});
    // Debts take two arguments, the raw rows and their finished cards; both start empty, so no row
    // number can point past m_debtRows.
    showDebts({}, {});
    showPayments({});
    showExpenses({});
    reload();
    SharedRefresh::attach(this, [this] { reload(); });
}

// Worked out anew at each call, so a screen left open past the end of a Jalali month moves to the
// new month at its next reload.
Period AccountingScreen::monthPeriod() {
    return jalaliMonthPeriod(Clock::now().date());
}

QString AccountingScreen::noDebtSentence() {
    return u"هیچ بدهی فعالی برای مشتریان ثبت نشده است."_s;
}

QString AccountingScreen::noPaymentSentence() {
    return u"هنوز پرداختی ثبت نشده است."_s;
}

QString AccountingScreen::noExpenseSentence() {
    return u"هنوز هزینهای ثبت نشده است."_s;
}

void AccountingScreen::reload() {
    // Taken here and copied into the job, so the period is fixed when the reload starts and not
    // when the query gets its turn.
    const Period month = monthPeriod();
    // A failed query shows zeros or the list's empty sentence, without a message.
    startTask(this, loadLatestOrEmpty(
                        m_monthRequest,
                        [month](AppDatabase& db) { return CashFigures(db).dashboard(month.from, month.to); },
                        [this](const Row& figures) { showMonth(figures); }));
    // The cards' texts are made with the read, off the screen's thread.
    startTask(this, loadLatestOrEmpty(
                        m_debtRequest,
                        [](AppDatabase& db) {
                            // Rows and cards travel as one result. Card i is made from row i of
                            // the same read, which lets the row number of a clicked button find
                            // its debt.
                            std::pair<Rows, QList<TileRow>> read{CustomerStore(db).receivables(), {}};
                            read.second.reserve(read.first.size());
                            for (const Row& row : std::as_const(read.first)) {
                                read.second.append(debtCard(row));
                            }
                            return read;
                        },
                        [this](std::pair<Rows, QList<TileRow>> read) {
                            showDebts(std::move(read.first), std::move(read.second));
                        }));
    startTask(this, loadLatestOrEmpty(
                        m_paymentRequest, [](AppDatabase& db) { return CashFigures(db).recentPayments(); },
                        [this](const Rows& rows) { showPayments(rows); }));
    startTask(this, loadLatestOrEmpty(
                        m_expenseRequest, [](AppDatabase& db) { return CashFigures(db).recentExpenses(); },
                        [this](Rows rows) { showExpenses(std::move(rows)); }));
}

// Nothing is held in m_monthShown before the first call, so the constructor's empty row still
// draws the zeros. If the first query then fails, its empty row equals the one shown and nothing
// is rebuilt.
void AccountingScreen::showMonth(const Row& figures) {
    // The same figures read again stay as they stand.
    if (m_monthShown && *m_monthShown == figures) {
        return;
    }
    m_monthShown = figures;
    // Without this, each change of the figures would add another set of boxes under the old one.
    clearLayout(m_month);
    m_month->addWidget(twoByTwo({
        figureBox(u"دریافتی واقعی"_s, toman(rowInt(figures, DashboardColumn::income))),
        figureBox(u"خروج وجه"_s, toman(rowInt(figures, DashboardColumn::expenses))),
        figureBox(u"مانده نقدی"_s, toman(rowInt(figures, DashboardColumn::profit))),
    }));
}

// Rows and cards have to be replaced together: a button's row number comes from the cards and is
// used as an index into m_debtRows.
void AccountingScreen::showDebts(Rows rows, QList<TileRow> cards) {
    // The page keeps its place.
    m_debtRows = std::move(rows);
    // Asked before the cards are moved into the model, after which the local list no longer tells
    // how many there were.
    m_noDebts->setVisible(cards.isEmpty());
    m_debts->tileModel()->setRows(std::move(cards));
}

// Keeps no raw rows, since a payment's card has neither a button nor a menu that would look one
// up.
void AccountingScreen::showPayments(const Rows& rows) {
    QList<TileRow> cards;
    cards.reserve(rows.size());
    for (const Row& row : rows) {
        cards.append(paymentCard(row));
    }
    m_noPayments->setVisible(cards.isEmpty());
    m_payments->tileModel()->setRows(std::move(cards));
}

// Unlike the debts, these cards are made on the screen's thread. They are built first because the
// rows are then moved into m_expenseRows, where the menu handler finds them by row number.
void AccountingScreen::showExpenses(Rows rows) {
    QList<TileRow> cards;
    cards.reserve(rows.size());
    for (const Row& row : std::as_const(rows)) {
        cards.append(expenseCard(row));
    }
    // An expense's menu open through the reload stays on its expense, which it then acts on.
    m_expenseRows = std::move(rows);
    m_noExpenses->setVisible(cards.isEmpty());
    m_expenses->tileModel()->setRows(std::move(cards));
}

QCoro::Task<> AccountingScreen::payDebt(Row receivable) {
    const DebtPayment item = debtItemOf(receivable, rowInt(receivable, ReceivableColumn::customerId));
    const DebtPaymentTexts texts{
        .title = u"دریافت از "_s + rowText(receivable, ReceivableColumn::customerName),
        .remainingLead = u"مانده: "_s,
        .amountCaption = u"مبلغ دریافت"_s,
        .acceptText = u"ثبت"_s};
    auto* dialog = new DebtPaymentDialog(texts, remainingDebtOf(receivable), item, this);
    QCoro::Task<bool> paid = accepted(this, dialog);
    // A cancelled dialog leaves the page as it is. A received payment can touch the debts, the
    // payments and the month's figures at once, so everything is read again and not just the
    // debts.
    if (co_await std::move(paid)) {
        reload();
    }
}

QCoro::Task<> AccountingScreen::addExpense() {
    QCoro::Task<bool> added = accepted(this, new AddExpenseDialog(this));
    if (co_await std::move(added)) {
        reload();
    }
}

// Both arguments are taken by value: the coroutine goes on after the menu's signal has returned,
// when a reference to the signal's entry could dangle.
QCoro::Task<> AccountingScreen::classify(Row expense, QString entry) {
    QCoro::Task<bool> changed = reclassifyExpense(this, std::move(expense), std::move(entry));
    if (co_await std::move(changed)) {
        reload();
    }
}

QCoro::Task<> AccountingScreen::openReports() {
    // Without a navigator around the screen the click does nothing. Unlike openPurchases(), the
    // return from this page starts no new read.
    if (Navigator* navigator = Navigator::of(this)) {
        QCoro::Task<QVariant> closed = navigator->push(new ReportsScreen);
        co_await std::move(closed);
    }
}

QCoro::Task<> AccountingScreen::openPurchases() {
    // The wait lasts as long as the purchases page is open, and the screen may be destroyed in
    // that time; reload() uses its members, so it runs only if self still points to it.
    QPointer<AccountingScreen> self(this);
    if (Navigator* navigator = Navigator::of(this)) {
        QCoro::Task<QVariant> closed = navigator->push(new InventoryPurchasesScreen);
        co_await std::move(closed);
        if (self) {
            reload();
        }
    }
}
