#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <optional>

#include "core/calendar_periods.h"
#include "core/let_go.h"
#include "core/row.h"
#include "ui/tile_list.h"

class LatestRequest;
class ListTile;
class LongPage;
class QVBoxLayout;

// The salon's accounting page: the cash figures of the current Jalali month, links to the full
// report and to the material purchases, the customers' open debts (a card opens its payment
// dialog), the ten latest payments and cash-outs (an old expense can be reclassified as a
// material-purchase payment or back) and a button that records a new expense. Each part loads on its own;
// until it answers, and when it fails, the figures read 0 and a list shows its empty sentence. The
// debts are a list of cards drawn as they come into view, within the page's one scroll: the latest
// payments and cash-outs under them are reached at once however many debts there are.
class AccountingScreen : public QWidget {
    Q_OBJECT
public:
    explicit AccountingScreen(QWidget* parent = nullptr);

    // The month whose figures the page shows: the Jalali month of today.
    static Period monthPeriod();

    static QString noDebtSentence();
    static QString noPaymentSentence();
    static QString noExpenseSentence();

private:
    void reload();
    void showMonth(const Row& figures);
    // The debts and their cards, made with the read.
    void showDebts(Rows rows, QList<TileRow> cards);
    void showPayments(const Rows& rows);
    void showExpenses(Rows rows);
    QCoro::Task<> payDebt(Row receivable);
    QCoro::Task<> addExpense();
    QCoro::Task<> classify(Row expense, QString entry);
    QCoro::Task<> openReports();
    QCoro::Task<> openPurchases();

    QVBoxLayout* m_month;
    ListTile* m_noDebts;
    TileListView* m_debts;
    QWidget* m_noPayments;
    TileListView* m_payments;
    QWidget* m_noExpenses;
    TileListView* m_expenses;
    LatestRequest* m_monthRequest;
    LatestRequest* m_debtRequest;
    LatestRequest* m_paymentRequest;
    LatestRequest* m_expenseRequest;
    LongPage* m_page;
    FreedElsewhere<Rows> m_debtRows;  // the debts shown, one a card
    Rows m_expenseRows;               // the expenses shown, one a card
    std::optional<Row> m_monthShown;
};
