#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QWidget>

#include "core/records.h"

class CustomerListModel;
class LatestRequest;
class PlaceholderView;
class QLineEdit;
class QListView;
class QStackedWidget;
class QTableView;

// The salon's customer list: a search by name or phone, the customers as a list (or, in local mode
// when the window is at least 720 pixels wide, a table), each opening the customer's profile, and
// the new-customer dialog.
class CustomersScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTableFrom = 720;

    explicit CustomersScreen(QWidget* parent = nullptr);

    // An empty salon (or a blank search before any answer); a search that found nobody shows
    // CustomerListModel::noMatchSentence().
    static QString emptySentence();
    bool showsTable() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Queries the first page of the list for the search text; only the latest answer is shown.
    // keepPlace: reads again as many rows as are shown and keeps the scroll position (a change
    // made elsewhere must not send the desk back to the top of a long list).
    QCoro::Task<> reload(bool keepPlace = false);
    void showCustomers(const QString& query, QList<Customer> firstPage, int asked, bool keepPlace);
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
};
