#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "core/records.h"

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
