#pragma once

#include <qcoro/qcorotask.h>
#include <QStringList>
#include <QWidget>

#include "core/records.h"

class CustomerListModel;
class LatestRequest;
class PlaceholderView;
class QLineEdit;
class QListView;

// A full page searching the customers by name and phone, a page of the store's list at a time (the
// next ones as the list scrolls). Tapping a customer, Enter on a row, or Enter in the query when one
// customer matches emits customerChosen() and pops the page. Typing goes to the query.
class CustomerSearchPage : public QWidget {
    Q_OBJECT
public:
    explicit CustomerSearchPage(QWidget* parent = nullptr);

    QLineEdit* queryField() const { return m_query; }
    QListView* list() const { return m_list; }
    // The names shown, in order.
    QStringList shownNames() const;
    // Whether the answer to the latest typing is shown.
    bool isSearching() const { return m_searching; }

    static QString emptySentence();

signals:
    void customerChosen(const Customer& customer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> search();
    void choose(int row);
    // Chooses the only match when Enter asked for it and the answer to the typing is in.
    void chooseSingleMatch();

    QLineEdit* m_query;
    QListView* m_list;
    CustomerListModel* m_model;
    PlaceholderView* m_placeholder;
    LatestRequest* m_request;
    bool m_searching = false;
    bool m_chooseSingleMatch = false;  // Enter was pressed in the query
};
