#pragma once

#include <QString>

#include <QList>
#include <QStringView>
#include <optional>

#include "core/records.h"
#include "core/row.h"
#include "data/payments.h"
#include "data/store_part.h"

// The CRM notes of one customer as the profile's edit dialog hands them over.
struct CustomerCrmNotes {
    QString allergyNotes{};
    qint64 followupDays = 45;
    QString serviceNotes{};
};

// The columns of a row of crmCustomers().
namespace CrmCustomerColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView name = u"name";
inline constexpr QStringView phone = u"phone";
inline constexpr QStringView note = u"note";
inline constexpr QStringView visits = u"visits";
inline constexpr QStringView lastVisit = u"last_visit";
inline constexpr QStringView totalPaid = u"total_paid";
inline constexpr QStringView serviceTotal = u"service_total";
inline constexpr QStringView followupDays = u"followup_days";
inline constexpr QStringView debt = u"debt";
inline constexpr QStringView credit = u"credit";
}  // namespace CrmCustomerColumn

// The columns of a row of customerHistory().
namespace CustomerHistoryColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView startAt = u"start_at";
inline constexpr QStringView status = u"status";
inline constexpr QStringView totalAmount = u"total_amount";
inline constexpr QStringView staffName = u"staff_name";
inline constexpr QStringView serviceTitle = u"service_title";
inline constexpr QStringView paid = u"paid";
inline constexpr QStringView isOnline = u"is_online";
}  // namespace CustomerHistoryColumn

// The columns of a row of customerPayments(): the payments table's own, then service_title.
namespace CustomerPaymentColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView customerId = u"customer_id";
inline constexpr QStringView appointmentId = u"appointment_id";
inline constexpr QStringView amount = u"amount";
inline constexpr QStringView method = u"method";
inline constexpr QStringView paidAt = u"paid_at";
inline constexpr QStringView note = u"note";
inline constexpr QStringView sourceType = u"source_type";
inline constexpr QStringView sourceId = u"source_id";
inline constexpr QStringView serviceTitle = u"service_title";
}  // namespace CustomerPaymentColumn

// The columns of a row of customerPackages(): the customer_packages table's own, then title, price
// and paid.
namespace CustomerPackageColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView customerId = u"customer_id";
inline constexpr QStringView packageId = u"package_id";
inline constexpr QStringView boughtAt = u"bought_at";
inline constexpr QStringView expiresAt = u"expires_at";
inline constexpr QStringView pricePaid = u"price_paid";
inline constexpr QStringView active = u"active";
inline constexpr QStringView title = u"title";
inline constexpr QStringView price = u"price";
inline constexpr QStringView paid = u"paid";
}  // namespace CustomerPackageColumn

// The columns of a row of customerDebts().
namespace CustomerDebtColumn {
inline constexpr QStringView sourceType = u"source_type";
inline constexpr QStringView sourceId = u"source_id";
inline constexpr QStringView appointmentId = u"appointment_id";
inline constexpr QStringView totalAmount = u"total_amount";
inline constexpr QStringView paid = u"paid";
inline constexpr QStringView title = u"title";
inline constexpr QStringView date = u"date";
}  // namespace CustomerDebtColumn

// The columns of the row of customerCrmProfile(): the customer_crm table's own.
namespace CustomerCrmColumn {
inline constexpr QStringView customerId = u"customer_id";
inline constexpr QStringView allergyNotes = u"allergy_notes";
inline constexpr QStringView serviceNotes = u"service_notes";
inline constexpr QStringView followupDays = u"followup_days";
}  // namespace CustomerCrmColumn

// The columns of CustomerCrmSummary::figures, from customerCrmSummary().
namespace CustomerFiguresColumn {
inline constexpr QStringView visits = u"visits";
inline constexpr QStringView lastVisit = u"last_visit";
inline constexpr QStringView totalPaid = u"total_paid";
inline constexpr QStringView serviceTotal = u"service_total";
inline constexpr QStringView debt = u"debt";
inline constexpr QStringView credit = u"credit";
inline constexpr QStringView followupDays = u"followup_days";
}  // namespace CustomerFiguresColumn

// The columns of a row of CustomerCrmSummary::favorites, from customerCrmSummary().
namespace FavoriteServiceColumn {
inline constexpr QStringView title = u"title";
inline constexpr QStringView cnt = u"cnt";
}  // namespace FavoriteServiceColumn

// The columns of a row of receivables().
namespace ReceivableColumn {
inline constexpr QStringView sourceType = u"source_type";
inline constexpr QStringView sourceId = u"source_id";
inline constexpr QStringView appointmentId = u"appointment_id";
inline constexpr QStringView customerId = u"customer_id";
inline constexpr QStringView customerName = u"customer_name";
inline constexpr QStringView startAt = u"start_at";
inline constexpr QStringView totalAmount = u"total_amount";
inline constexpr QStringView paid = u"paid";
inline constexpr QStringView serviceTitle = u"service_title";
}  // namespace ReceivableColumn

// One customer's CRM figures (columns: see CustomerFiguresColumn); favorites up to three rows
// (columns: see FavoriteServiceColumn), most frequent first.
struct CustomerCrmSummary {
    Row figures{};
    Rows favorites{};
};

// The text a customer search compares: trimmed, lower case, Arabic yeh and kaf as their Persian
// letters, a zero-width non-joiner as a space.
QString normalizeSearchText(const QString& text);

// How a search query (one that trims to empty finds everyone) picks customers.
enum class CustomerMatch {
    AsTyped,     // the name or phone contains the query as passed (Latin letters in either case)
    Normalised,  // "name phone" contains the query, both as normalizeSearchText() leaves them
};

// Customers: search, records, profile figures, CRM segments and the open debts of all customers.
class CustomerStore : public StorePart {
public:
    using StorePart::StorePart;

    // Plain reads and single-statement writes; none runs a transaction.

    // Customers ordered by name; a query that trims to empty gives all of them, otherwise those whose
    // name or phone contains the query as passed (untrimmed; Latin letters match in either case).
    QList<Customer> customers(const QString& query = {});
    // The next page of a list of customers ordered by name (the one above, or with match
    // Normalised the one a booking's customer search shows): up to limit customers after `after`
    // (a customer of the list, by its name and id; from the start when none), in the list's order.
    // Each page costs the same however far down the list it lies. A limit of kNoLimit reads every
    // customer after `after`.
    static constexpr int kNoLimit = -1;
    QList<Customer> customerPage(const QString& query, const std::optional<Customer>& after, int limit,
                                 CustomerMatch match = CustomerMatch::AsTyped);
    std::optional<Customer> customerById(qint64 id);
    // Inserts the record (its id, if any, is ignored); returns the new id.
    qint64 addCustomer(const Customer& customer);
    // Local mode: overwrites name, phone, note and created_at of the record's id; an unknown id
    // changes nothing. The shared account edits customers through its own command.
    void updateCustomer(const Customer& customer);
    // Segment "inactive", "loyal", "new" or anything else for all (columns: see CrmCustomerColumn);
    // most visits first, then name.
    Rows crmCustomers(const QString& segment);
    // Every appointment of the customer, newest first (columns: see CustomerHistoryColumn).
    Rows customerHistory(qint64 customerId);
    // The customer's payments rows, newest first, with service_title.
    Rows customerPayments(qint64 customerId);
    // The customer's customer_packages rows, newest first, with title, price and paid.
    Rows customerPackages(qint64 customerId);
    // total (services and packages), paid and debt (negative when paid more); columns: see
    // BalanceColumn.
    Row customerFinancialSummary(qint64 customerId);
    // Open debt items, newest date first (columns: see CustomerDebtColumn).
    Rows customerDebts(qint64 customerId);
    // The stored customer_crm row, or its defaults (nothing is written).
    Row customerCrmProfile(qint64 customerId);
    CustomerCrmSummary customerCrmSummary(qint64 customerId);
    // Replaces the CRM row: notes trimmed, follow-up days clamped to 1 ... 3650.
    void saveCustomerCrmProfile(qint64 customerId, const CustomerCrmNotes& notes);
    // Open debt items of every customer, newest first (columns: see ReceivableColumn).
    Rows receivables();
    // Sum of total_amount - paid over receivables(), as the file adds it up: an integer, or a real
    // when a stored figure has a fraction.
    QVariant customerDebtSum();
    // customerDebtSum() rounded to whole toman.
    qint64 totalCustomerDebt();
};
