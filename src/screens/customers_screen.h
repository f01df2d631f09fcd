#pragma once

#include <qcoro/qcorotask.h>
#include <QAbstractTableModel>
#include <QList>
#include <QWidget>
#include <atomic>
#include <memory>

#include "core/records.h"

class LatestRequest;
class PlaceholderView;
class QLineEdit;
class QListView;
class QStackedWidget;
class QTableView;

// The customers of one answer of the list query, as the narrow list (column Name with the subtitle
// role) and the wide table (all three columns) show them.
class CustomerListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Phone, File, ColumnCount };
    // Column Name: the phone, or the sentence for a customer without one.
    static constexpr int SubtitleRole = Qt::UserRole + 1;
    // Column Name: the phone as stored (empty when none).
    static constexpr int PhoneRole = Qt::UserRole + 2;

    using QAbstractTableModel::QAbstractTableModel;

    void setCustomers(QList<Customer> customers);
    const Customer& customerAt(int row) const { return m_customers.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<Customer> m_customers;
};

// The salon's customer list: a search by name or phone, the customers as a list (or, when the
// window is at least 720 pixels wide, a table), each opening the customer's profile, and the
// new-customer dialog.
class CustomersScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTableFrom = 720;

    explicit CustomersScreen(QWidget* parent = nullptr);

    static QString emptySentence();
    bool showsTable() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Queries the list for the search text; only the latest answer is shown.
    QCoro::Task<> reload();
    QCoro::Task<> add();
    QCoro::Task<> openProfile(int row);
    void updateLayout();

    QLineEdit* m_search;
    PlaceholderView* m_placeholder;
    QStackedWidget* m_views;
    QListView* m_list;
    QTableView* m_table;
    CustomerListModel* m_model;
    LatestRequest* m_request;
    bool m_profileOpen = false;
    // The number of the latest search, shared with the queries on the database pool.
    std::shared_ptr<std::atomic<quint64>> m_latestSearch = std::make_shared<std::atomic<quint64>>(0);
};
