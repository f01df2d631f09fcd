#include "screens/customers/customer_list_model.h"

using namespace Qt::StringLiterals;

void CustomerListModel::setCustomers(QList<Customer> customers) {
    beginResetModel();
    m_customers = std::move(customers);
    endResetModel();
}

int CustomerListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_customers.size());
}

int CustomerListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CustomerListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_customers.size()) {
        return {};
    }
    const Customer& customer = m_customers.at(index.row());
    if (role == SubtitleRole && index.column() == Name) {
        return customer.phone().isEmpty() ? u"بدون شماره تماس"_s : customer.phone();
    }
    if (role == PhoneRole && index.column() == Name) {
        return customer.phone();
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
        case Name:
            return customer.name();
        case Phone:
            return customer.phone().isEmpty() ? u"—"_s : customer.phone();
        case File:
            return u"مشاهده پرونده"_s;
        default:
            return {};
    }
}

QVariant CustomerListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case Name:
            return u"نام مشتری"_s;
        case Phone:
            return u"شماره تماس"_s;
        case File:
            return u"پرونده"_s;
        default:
            return {};
    }
}
