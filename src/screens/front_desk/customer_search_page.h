#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "core/records.h"

class CustomerListModel;
class PlaceholderView;
class QLineEdit;
class QListView;

// The text a customer search compares: trimmed, lower case, Arabic yeh and kaf as their Persian
// letters, a zero-width non-joiner as a space.
QString normalizeSearchText(const QString& text);

// A full page searching the customers handed to it, in memory, by name and phone. Tapping a
// customer pops the page with that customer's position in the list handed over.
class CustomerSearchPage : public QWidget {
    Q_OBJECT
public:
    explicit CustomerSearchPage(QList<Customer> customers, QWidget* parent = nullptr);

    QLineEdit* queryField() const { return m_query; }
    QListView* list() const { return m_list; }
    // The names shown, in order.
    QStringList shownNames() const;

    static QString emptySentence();

private:
    void filter();
    void choose(int row);

    QList<Customer> m_customers;
    QStringList m_keys;  // normalised "name phone" of each customer
    QList<int> m_shown;  // positions in m_customers of the rows shown
    QLineEdit* m_query;
    QListView* m_list;
    CustomerListModel* m_model;
    PlaceholderView* m_placeholder;
};
