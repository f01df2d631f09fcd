#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "core/calendar_periods.h"
#include "core/let_go.h"
#include "core/row.h"
#include "data/dashboard.h"
#include "ui/tile_list.h"

class LatestRequest;
class LongPage;
class PlaceholderView;

// What one report shows: the period's cash summary, its real-profit figures and its trend, with the
// texts of the summary's payments and cash-outs, made with the read. The payments' rows give way to
// their texts and the customer of each (0 for none).
struct FinancialReport {
    FinancialSummary summary;
    Row profit;
    Rows trend;
    QList<TileRow> paymentRows;
    QList<qint64> paymentCustomers;
    QList<TileRow> expenseRows;
};

// The salon's financial report for one day, Jalali month or Jalali year: payments by method with
// their reconciliation, the profit and cost figures, the trend chart, the customers served, the
// staff, and the period's payments and cash-outs in detail. Its three queries run at once, off the
// window's thread; the report shows when all have answered, and a failure of any replaces it. The
// report is one page whose whole height is known as it shows: its summary's parts are made as the
// page nears them, and the payments and cash-outs are lists of cards drawn as they come into view, so
// a year of many thousands of payments scrolls to its cash-outs at once.
class ReportsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReportsScreen(QWidget* parent = nullptr);

    // [from, to) of a report mode ("day", "month" or "year") around the selected date.
    static Period reportPeriod(const QString& mode, const QDateTime& selected);
    // "سال 1403", "اسفند 1403" or the day's Jalali date.
    static QString periodTitle(const QString& mode, const QDateTime& selected);
    static QString noPaymentSentence();
    static QString noExpenseSentence();

    QString mode() const { return m_mode; }
    QDateTime selectedDate() const { return m_selected; }

private:
    // Where a report shows: a new period's from its top, the same period's where the page stood.
    enum class Place { Top, Kept };

    // Whether the summary's parts are added to an empty page or put in place of those shown.
    enum class Build { Anew, InPlace };

    QCoro::Task<> reload(Place place);
    // shownFor: the mode and period the report was read for.
    void showReport(FinancialReport report, Place place, const QString& shownFor);
    // The parts of the report above its details, each made when the page comes near it.
    void addSummary(Build build);
    // The payments' heading and cards (or the card saying there are none), then the cash-outs'.
    void addDetails();
    // The report's payments and cash-outs in their lists, the same rows read again kept as they stand.
    void showDetails();
    QCoro::Task<> pick();
    QCoro::Task<> classify(Row expense, QString entry);
    QCoro::Task<> openCustomer(qint64 customerId);
    QCoro::Task<> openStaff(qint64 id, QString name);

    QString m_mode = QStringLiteral("day");
    QDateTime m_selected;
    PlaceholderView* m_view;
    LongPage* m_page;
    LatestRequest* m_request;
    // The report shown; its parts are made from it as the page nears them.
    FreedElsewhere<FinancialReport> m_report;
    // The period (and mode) of the report shown, and the page's parts read again in place.
    QString m_shownFor;
    QPointer<TileList> m_staff;
    int m_staffPart = -1;
    QPointer<TileListView> m_payments;
    QPointer<TileListView> m_expenses;
    QPointer<QWidget> m_noPayments;
    QPointer<QWidget> m_noExpenses;
};
