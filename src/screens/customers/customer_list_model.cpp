/*
 * Holds the customers of one search and grows them page by page, each page read from the last
 * customer held. show() resets the list and drops a page still under way, while fetchMore() and
 * readRest() both go through fetchNextPage(), with m_fetching keeping them from starting a second
 * read beside the first. Reading ends once a page comes back shorter than its limit, has no limit,
 * or fails. The views see the rows through data(), which gives each column its texts and each row
 * its key.
 */
#include "screens/customers/customer_list_model.h"

#include <qcoro/qcorofuture.h>
#include <QPointer>
#include <algorithm>
#include <exception>

#include "data/app_database.h"
#include "data/customers.h"
#include "ui/current_row.h"
#include "ui/latest_request.h"
#include "ui/screen_tasks.h"

using namespace Qt::StringLiterals;

CustomerListModel::CustomerListModel(QWidget* screen, int pageSize, CustomerMatch match)
    : QAbstractTableModel(screen),
      m_screen(screen),
      m_pageSize(pageSize),
      m_match(match),
      m_pages(new LatestRequest(this)) {}

void CustomerListModel::setCustomers(QList<Customer> customers) {
    show({}, std::move(customers), true);
}

void CustomerListModel::showFirstPage(const QString& query, QList<Customer> firstPage, int asked) {
    // Fewer rows than were asked for means the end. With a page size of 100 and asked left at 0,
    // 100 rows leave more to fetch and 99 do not; with asked at 250, 100 rows are the whole list.
    const bool complete = firstPage.size() < std::max(asked, m_pageSize);
    show(query, std::move(firstPage), complete);
}

void CustomerListModel::show(const QString& query, QList<Customer> customers, bool complete) {
    beginResetModel();
    m_pages->invalidate();  // a page under way belongs to the list shown before
    // The dropped page's coroutine returns without clearing this, so left set it would stop the
    // new list from ever fetching.
    m_fetching = false;
    m_readingRest = false;
    m_query = query;
    m_complete = complete;
    m_customers = std::move(customers);
    endResetModel();
}

bool CustomerListModel::canFetchMore(const QModelIndex& parent) const {
    // Refused while a page is under way: a second read would start after the same last customer
    // and add the same rows twice.
    return !parent.isValid() && !m_complete && !m_fetching;
}

void CustomerListModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent)) {
        startTask(m_screen, fetchNextPage());
    }
}

void CustomerListModel::readRest() {
    if (m_complete) {
        return;
    }
    // Set before the task starts, as fetchNextPage() picks its limit from it.
    m_readingRest = true;
    // A page under way goes on to the rest once it is in.
    if (!m_fetching) {
        startTask(m_screen, fetchNextPage());
    }
}

QCoro::Task<> CustomerListModel::fetchNextPage() {
    // The model may be deleted during the wait, so no member is touched after it until self is
    // checked.
    QPointer<CustomerListModel> self(this);
    m_fetching = true;
    const int limit = m_readingRest ? CustomerStore::kNoLimit : m_pageSize;
    // constLast() needs a customer in the list. An incomplete list has one, since an empty first
    // page already counts as complete.
    QCoro::Task<std::optional<QList<Customer>>> reading =
        m_pages->load([query = m_query, after = m_customers.constLast(), limit, match = m_match] {
            return AppDatabase::instance().run([query, after, limit, match](AppDatabase& db) {
                return CustomerStore(db).customerPage(query, after, limit, match);
            });
        });
    std::optional<QList<Customer>> page;
    // Kept until the flags below are settled, then thrown on to the task's starter.
    std::exception_ptr failure;
    try {
        page = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    // Nothing for a page of the list shown before.
    if (!self || (!failure && !page)) {
        co_return;
    }
    m_fetching = false;
    // A failed page ends the list where it is (the next search or reload starts it again).
    m_complete = failure || limit == CustomerStore::kNoLimit || page->size() < limit;
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (!page->isEmpty()) {
        // The last row is inclusive: 40 customers added to 100 are rows 100 to 139. An empty page
        // would put the last before the first, so it is skipped.
        beginInsertRows({}, int(m_customers.size()), int(m_customers.size() + page->size()) - 1);
        m_customers.append(std::move(*page));
        endInsertRows();
    }
    // The page just read may have been a plain one, asked for before readRest(); the next goes
    // without a limit. The flags are looked at again because views run their own code on the
    // insert and may have started a fetch.
    if (self && m_readingRest && !m_complete && !m_fetching) {
        startTask(m_screen, fetchNextPage());
    }
}

QString CustomerListModel::noMatchSentence() {
    return u"مشتری پیدا نشد."_s;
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
    // Who the row stands for, in every column: two customers may share a name.
    if (role == RowKeyRole) {
        return customer.id() ? QString::number(*customer.id()) : QString();
    }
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
