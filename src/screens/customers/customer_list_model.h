#pragma once

#include <qcoro/qcorotask.h>
#include <QAbstractTableModel>
#include <QList>

#include "core/let_go.h"
#include "core/records.h"
#include "data/customers.h"
#include "ui/list_ends.h"

class LatestRequest;

// The customers list for one search, as the narrow list (column Name with the subtitle role) and
// the wide table (all three columns) show them. It holds the pages read so far: the first comes
// with showFirstPage(), the next ones as a view scrolls to the end of what is held, so the list
// shows at once however many customers there are; End in a view reads all the rest (readRest).
class CustomerListModel : public QAbstractTableModel, public RowsReadInPages {
    Q_OBJECT
public:
    enum Column { Name, Phone, File, ColumnCount };
    // Column Name: the phone, or the sentence for a customer without one.
    static constexpr int SubtitleRole = Qt::UserRole + 1;
    // Column Name: the phone as stored (empty when none).
    static constexpr int PhoneRole = Qt::UserRole + 2;
    // More rows than a tall window shows, few enough to come within a frame.
    static constexpr int kPageSize = 100;

    // A failed page shows in a snack bar over screen (the model's parent).
    explicit CustomerListModel(QWidget* screen, int pageSize = kPageSize,
                               CustomerMatch match = CustomerMatch::AsTyped);

    // What a search that found nobody shows.
    static QString noMatchSentence();

    int pageSize() const { return m_pageSize; }
    // Shows the whole list, held in memory, in place of what is shown.
    void setCustomers(QList<Customer> customers);
    // Shows the first page of the list for query in place of what is shown; asked is how many rows
    // were read for it when that was more than a page.
    void showFirstPage(const QString& query, QList<Customer> firstPage, int asked = 0);
    const Customer& customerAt(int row) const { return m_customers.at(row); }
    // Whether a page is being read.
    bool isFetching() const { return m_fetching; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    bool allRowsRead() const override { return m_complete; }
    void readRest() override;

private:
    void show(const QString& query, QList<Customer> customers, bool complete);
    QCoro::Task<> fetchNextPage();

    QWidget* m_screen;
    int m_pageSize;
    CustomerMatch m_match;
    QString m_query;
    FreedElsewhere<QList<Customer>> m_customers;  // a list scrolled through may hold the whole salon
    bool m_complete = true;                       // the last page read was short: there is no more
    bool m_fetching = false;
    bool m_readingRest = false;  // the pages read go on to the list's end
    LatestRequest* m_pages;      // the next page of the list shown
};
