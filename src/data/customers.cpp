// Customers: search, records, profile figures, CRM segments and the open debts of all customers.
#include "data/customers.h"

#include "data/payments.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <map>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/digits.h"
#include "core/elapsed_days.h"
#include "core/iso_time.h"
#include "core/money_limit.h"
#include "data/app_database.h"
#include "data/existing_rows.h"
#include "data/period_sql.h"
#include "data/sql/sql_database.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kDefaultFollowupDays = 45;
constexpr qint64 kNoVisitDays = 99999;

// What a sold package counts for: the shared account counts the price recorded at the sale, the
// local file the catalogue price (which no local operation changes after a sale). Code, not input.
QString packageAmount(AppMode mode) {
    return mode == AppMode::SharedAccount ? u"cp.price_paid"_s : u"pk.price"_s;
}

// A LIKE pattern that finds the text anywhere, with %, _ and the escape character taken literally.
QString containsPattern(QString text) {
    text.replace(u"\\"_s, u"\\\\"_s).replace(u"%"_s, u"\\%"_s).replace(u"_"_s, u"\\_"_s);
    return u"%"_s + text + u"%"_s;
}

// The forms a query is looked for in: as typed and, when it holds digits, with them all Latin, all
// Persian and all Arabic-Indic, so a phone is found whatever digits either side was typed in.
// Stored phones stay as typed: the file, the shared server and the booking service read them so.
QStringList digitForms(const QString& query) {
    QStringList forms{query};
    if (holdsDigits(query)) {
        for (const DigitScript script : {DigitScript::Latin, DigitScript::Persian, DigitScript::Arabic}) {
            forms << inDigitScript(query, script);
        }
        forms.removeDuplicates();
    }
    return forms;
}

bool holdsCasedLetter(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.toLower() != c || c.toUpper() != c; });
}

// Whether text contains form, and the value it binds. instr() costs a full scan of the customers
// far less than LIKE; it differs from our escaped pattern only in letter case, which a form
// without cased letters (digits, Persian) does not have, whatever case rule the database's LIKE
// follows.
QString contains(const QString& text, const QString& form, QVariantList& values) {
    if (holdsCasedLetter(form)) {
        values << containsPattern(form);
        return text + uR"sql( LIKE ? ESCAPE '\')sql"_s;
    }
    values << form;
    return u"instr("_s + text + u", ?) > 0"_s;
}

// What normalizeSearchText() writes in place of a character (Arabic yeh and kaf, the non-joiner); a
// normalised form holds none of the characters replaced.
struct Fold {
    char16_t from;
    char16_t to;
};
constexpr Fold kFolds[] = {{0x064A, 0x06CC}, {0x0643, 0x06A9}, {0x200C, u' '}};

// Whether the columns, joined by a space and normalised, contain the normalised form. Only the folds
// whose result the form holds can make it match, and only in a row holding what they replace: every
// other row is tested as it stands, which costs no copy of its text.
QString normalisedContains(const QStringList& columns, const QString& form, QVariantList& values) {
    const QString text = columns.join(u" || ' ' || "_s);
    const QString plain = contains(text, form, values);
    QString folded = text;
    QStringList holding;
    for (const Fold& fold : kFolds) {
        if (form.contains(QChar(fold.to))) {
            folded = u"replace(%1, char(%2), char(%3))"_s.arg(folded).arg(int(fold.from)).arg(int(fold.to));
            for (const QString& column : columns) {
                holding << u"instr(%1, char(%2)) > 0"_s.arg(column).arg(int(fold.from));
            }
        }
    }
    if (holding.isEmpty()) {
        return plain;
    }
    return u"("_s + plain + u" OR (("_s + holding.join(u" OR "_s) + u") AND "_s +
           contains(folded, form, values) + u"))"_s;
}

// The condition a non-blank query puts on the customers, its values added to values.
QString matchCondition(const QString& query, CustomerMatch match, QVariantList& values) {
    QStringList tests;
    if (match == CustomerMatch::AsTyped) {
        // The name as typed, the phone in each digit form.
        tests << contains(u"name"_s, query, values);
        for (const QString& form : digitForms(query)) {
            tests << contains(u"phone"_s, form, values);
        }
    } else {
        // "name phone" as normalizeSearchText() leaves it, in each digit form. A form without a
        // space cannot reach across the space between the two, so each is looked in on its own.
        for (const QString& form : digitForms(normalizeSearchText(query))) {
            if (form.contains(u' ')) {
                tests << normalisedContains({u"name"_s, u"phone"_s}, form, values);
            } else {
                tests << normalisedContains({u"name"_s}, form, values)
                      << normalisedContains({u"phone"_s}, form, values);
            }
        }
    }
    return u"("_s + tests.join(u" OR "_s) + u")"_s;
}

// The first service line of each appointment (the lowest line id, the one a plain scan meets first),
// of the appointments the subquery names, or of all. A join cannot narrow a grouped CTE, so one
// customer's reads name their appointments here rather than group every line of the file.
QString firstLines(const QString& appointmentIds = {}) {
    return u"first_line AS (SELECT appointment_id, title_snapshot, MIN(id) FROM appointment_services "_s +
           (appointmentIds.isEmpty() ? QString()
                                     : u"WHERE appointment_id IN ("_s + appointmentIds + u") "_s) +
           u"GROUP BY appointment_id)"_s;
}

// The ids of one customer's appointments (the customer bound once).
const QString kCustomerAppointments = u"SELECT id FROM appointments WHERE customer_id = ?"_s;

using period_sql::kNotRentStaff;

// Open debt items (columns source_type, source_id, appointment_id, customer_id, date, total_amount,
// paid, title) as the CTE "items", optionally of one customer, bound `customerBindings` times. A
// local file keeps its open service and package debts in tables of their own; the shared account's
// server has only the base tables. A sum asks for no titles: finding each visit's first service line
// is most of the work of reading the salon's open debts.
struct DebtItems {
    QString with;
    int customerBindings = 0;
};

enum class DebtTitles { Read, Skipped };

DebtItems openDebtItems(AppMode mode, bool oneCustomer, DebtTitles titles = DebtTitles::Read) {
    const bool kept = mode == AppMode::Local;
    const bool withTitles = titles == DebtTitles::Read;
    const QString title = withTitles ? u"COALESCE(fl.title_snapshot, 'خدمت')"_s : u"NULL"_s;
    const QString titleJoin =
        withTitles ? u"\nLEFT JOIN first_line fl ON fl.appointment_id = a.id"_s : QString();
    const QString amount = packageAmount(mode);
    const QString serviceFilter = oneCustomer ? u" AND a.customer_id = ?"_s : QString();
    const QString packageFilter = oneCustomer ? u" AND cp.customer_id = ?"_s : QString();
    const QString packagePaidFilter =
        oneCustomer ? u" AND source_id IN (SELECT id FROM customer_packages WHERE customer_id = ?)"_s
                    : QString();
    const QString lines = oneCustomer ? kCustomerAppointments
                          : kept      ? u"SELECT appointment_id FROM open_service_debts"_s
                                      : QString();
    QStringList ctes;
    if (withTitles) {
        ctes << firstLines(lines);
    }
    QString serviceItems;
    if (kept) {
        serviceItems =
            u"COALESCE(d.paid, 0) AS paid, "_s + title +
            u" AS title\nFROM open_service_debts d JOIN appointments a ON a.id = d.appointment_id"_s +
            titleJoin + u"\nWHERE 1"_s;
    } else {
        ctes << u"service_paid AS (SELECT appointment_id, SUM(amount) AS paid FROM payments "
                u"WHERE source_type = 'service' AND appointment_id IS NOT NULL"_s +
                    (oneCustomer ? u" AND appointment_id IN ("_s + kCustomerAppointments + u")"_s
                                 : QString()) +
                    u" GROUP BY appointment_id)"_s;
        serviceItems =
            u"COALESCE(sp.paid, 0) AS paid, "_s + title +
            u" AS title\nFROM appointments a\nLEFT JOIN service_paid sp ON sp.appointment_id = a.id"_s +
            titleJoin + u"\nWHERE a.status = 'done' AND "_s + kNotRentStaff +
            u" AND a.total_amount > COALESCE(sp.paid, 0)"_s;
    }
    QString packageItems;
    if (kept) {
        packageItems =
            u"d.paid, 'پکیج ' || pk.title\nFROM open_package_debts d\n"
            u"JOIN customer_packages cp ON cp.id = d.package_id\n"
            u"JOIN commercial_packages pk ON pk.id = cp.package_id\nWHERE 1"_s;
    } else {
        ctes << u"package_paid AS (SELECT source_id, SUM(amount) AS paid FROM payments "
                u"WHERE source_type = 'package' AND source_id IS NOT NULL"_s +
                    packagePaidFilter + u" GROUP BY source_id)"_s;
        packageItems =
            u"COALESCE(pp.paid, 0), 'پکیج ' || pk.title\nFROM customer_packages cp\n"
            u"JOIN commercial_packages pk ON pk.id = cp.package_id\n"
            u"LEFT JOIN package_paid pp ON pp.source_id = cp.id\nWHERE "_s +
            amount + u" > COALESCE(pp.paid, 0)"_s;
    }
    DebtItems items;
    // One customer: their appointments named for the first lines and (shared) the payments, and
    // each kind of item filtered.
    items.customerBindings = oneCustomer ? (kept ? 2 : 4) + (withTitles ? 1 : 0) : 0;
    ctes << u"items AS ("_s;
    items.with = u"WITH "_s + ctes.join(u",\n"_s) +
                 uR"sql(
SELECT 'service' AS source_type, a.id AS source_id, a.id AS appointment_id, a.customer_id,
       a.start_at AS date, a.total_amount, )sql"_s +
                 serviceItems + serviceFilter +
                 uR"sql(
UNION ALL
SELECT 'package', cp.id, NULL, cp.customer_id, cp.bought_at, )sql"_s +
                 amount + u", "_s + packageItems + packageFilter + u")\n"_s;
    return items;
}

// Equal dates keep no specified order; service items first, then the newer record.
const QString kDebtOrder = u" ORDER BY date DESC, source_type DESC, source_id DESC"_s;

// visits (done, chair-rent ones included), last_visit, total_paid (salon income) and service_total
// (done appointments not served by chair-rent staff) of one customer.
Row customerFigures(SqlExecutor& db, qint64 customerId) {
    return db
        .rawQuery(
            u"SELECT "
            u"(SELECT COUNT(*) FROM appointments WHERE customer_id = ? AND status = 'done') AS visits, "
            u"(SELECT MAX(start_at) FROM appointments WHERE customer_id = ? AND status = 'done') "
            u"AS last_visit, "
            u"(SELECT COALESCE(SUM(amount), 0) FROM salon_payments WHERE customer_id = ?) AS total_paid, "
            u"(SELECT COALESCE(SUM(a.total_amount), 0) FROM appointments a "
            u"WHERE a.customer_id = ? AND a.status = 'done' AND "_s +
                kNotRentStaff + u") AS service_total"_s,
            {customerId, customerId, customerId, customerId})
        .first();
}

// Whole days from the moment to now, rounded down; without a readable moment, "never".
qint64 daysSince(const QVariant& moment, const QDateTime& now) {
    if (moment.isNull()) {
        return kNoVisitDays;
    }
    try {
        return wholeDaysSince(parseIsoDateTime(moment.toString()), now);
    } catch (const AppError&) {
        return kNoVisitDays;
    }
}

bool inSegment(const QString& segment, qint64 visits, qint64 days, qint64 followupDays) {
    if (segment == u"inactive") {
        return visits >= 1 && days >= followupDays;
    }
    if (segment == u"loyal") {
        return visits >= 5;
    }
    if (segment == u"new") {
        return visits <= 1;
    }
    return true;
}

}  // namespace

QList<Customer> CustomerStore::customers(const QString& query) {
    const auto db = database();
    const QString columns = u"SELECT id, name, phone, note, created_at FROM customers "_s;
    // The local file has the list's covering index: walked in its order, it gives the rows sorted
    // without a table lookup or a sort. Elsewhere "+name" keeps the plain name index out: walking it
    // costs one table lookup per customer, while reading the table in storage order and sorting what
    // matched is several times faster on a large list.
    const QString order = mode() == AppMode::Local ? u"ORDER BY name, id"_s : u"ORDER BY +name, id"_s;
    // Each row becomes its record as it comes: the list is never held twice.
    QList<Customer> customers;
    const auto add = [&customers](const RowCursor& row) { customers.append(Customer::fromRow(row)); };
    if (query.trimmed().isEmpty()) {
        // Room for the whole list up front: grown row by row, a list of a hundred thousand
        // customers is copied into ever larger blocks, which costs more than reading it.
        customers.reserve(db->rawQueryValue(u"SELECT COUNT(*) FROM customers"_s).toLongLong());
        db->rawQueryCursor(columns + order, {}, add);
    } else {
        QVariantList values;
        const QString condition = matchCondition(query, CustomerMatch::AsTyped, values);
        db->rawQueryCursor(columns + u"WHERE "_s + condition + u" "_s + order, values, add);
    }
    return customers;
}

QString normalizeSearchText(const QString& text) {
    QString normal = text.trimmed().toLower();
    for (const Fold& fold : kFolds) {
        normal.replace(QChar(fold.from), QChar(fold.to));
    }
    return normal;
}

QList<Customer> CustomerStore::customerPage(const QString& query, const std::optional<Customer>& after,
                                            int limit, CustomerMatch match) {
    // Keyed on (name, id), the list's order: the name index (which ends with the id) is walked from
    // the key, so no page reads or sorts the rows before it.
    QStringList conditions;
    QVariantList values;
    if (!query.trimmed().isEmpty()) {
        conditions << matchCondition(query, match, values);
    }
    if (after) {
        conditions << u"(name, id) > (?, ?)"_s;
        values << after->name() << orNull(after->id());
    }
    values << limit;
    QList<Customer> customers;
    if (limit != kNoLimit) {
        customers.reserve(limit);
    }
    database()->rawQueryCursor(
        u"SELECT id, name, phone, note, created_at FROM customers "_s +
            (conditions.isEmpty() ? QString() : u"WHERE "_s + conditions.join(u" AND "_s)) +
            u" ORDER BY name, id LIMIT ?"_s,
        values, [&customers](const RowCursor& row) { customers.append(Customer::fromRow(row)); });
    return customers;
}

std::optional<Customer> CustomerStore::customerById(qint64 id) {
    const Rows rows =
        database()->rawQuery(u"SELECT id, name, phone, note, created_at FROM customers WHERE id = ?"_s, {id});
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return Customer::fromMap(rows.first());
}

qint64 CustomerStore::addCustomer(const Customer& customer) {
    Row row = customer.toMap();
    row.remove(u"id");
    return database()->insert(u"customers"_s, row);
}

void CustomerStore::updateCustomer(const Customer& customer) {
    Row row = customer.toMap();
    row.remove(u"id");
    database()->update(u"customers"_s, row, u"id = ?"_s, {orNull(customer.id())});
}

namespace {

// Each customer's done visits (how many, the last one's time, their sum without chair-rent staff's):
// kept by the local file, summed afresh from the visits by the shared account.
QString visitsPerCustomerSql(AppMode mode) {
    if (mode == AppMode::Local) {
        return u"customer_visits"_s;
    }
    return uR"sql((SELECT a.customer_id, COUNT(*) AS visits, MAX(a.start_at) AS last_visit,
        SUM(CASE WHEN s.work_type = 'rent' THEN 0 ELSE a.total_amount END) AS service_total
 FROM appointments a LEFT JOIN staff s ON s.id = a.staff_id
 WHERE a.status = 'done'
 GROUP BY a.customer_id))sql"_s;
}

// Every customer with their completed visits, payments, follow-up days and what they owe or have in
// hand (what their visits came to beside what they paid), by name, namesakes in the order they were
// added. The local file reads its customers in the table's order and sorts them: each kept table is
// then looked up in the order of its key, which costs less than the sort saved by walking the name
// index.
QString crmCustomersSql(AppMode mode) {
    return uR"sql(
SELECT id, name, phone, note, visits, last_visit, total_paid, service_total, followup_days,
       CASE WHEN service_total - total_paid >= 1 THEN service_total - total_paid ELSE 0 END AS debt,
       CASE WHEN service_total - total_paid < 0 THEN total_paid - service_total ELSE 0 END AS credit
FROM (
SELECT c.id, c.name, c.phone, c.note, COALESCE(d.visits, 0) AS visits, d.last_visit,
       COALESCE(p.paid, 0) AS total_paid, COALESCE(d.service_total, 0) AS service_total,
       COALESCE(cc.followup_days, 45) AS followup_days
FROM customers c%3
LEFT JOIN %1 d ON d.customer_id = c.id
LEFT JOIN %2 p ON p.customer_id = c.id
LEFT JOIN customer_crm cc ON cc.customer_id = c.id
)
ORDER BY name, id)sql"_s.arg(visitsPerCustomerSql(mode), paidPerCustomerSql(mode),
                             mode == AppMode::Local ? u" NOT INDEXED"_s : QString());
}

}  // namespace

Rows CustomerStore::crmCustomers(const QString& segment) {
    const QDateTime now = Clock::now();
    // Only the follow-up segment looks at the last visit: reading every customer's time is most of
    // the list's work otherwise.
    const bool byLastVisit = segment == u"inactive";
    // Most visits first: the rows are grouped by their count as they come in name order, where
    // SQLite would sort every row again.
    std::map<qint64, Rows, std::greater<>> byVisits;
    qsizetype count = 0;
    database()->rawQueryCursor(crmCustomersSql(mode()), {}, [&](const RowCursor& cursor) {
        const qint64 visits = rowInt(cursor, u"visits");
        const qint64 days =
            byLastVisit ? daysSince(cursor.value(cursor.column(u"last_visit")), now) : kNoVisitDays;
        if (inSegment(segment, visits, days, rowInt(cursor, u"followup_days"))) {
            byVisits[visits].append(cursor.row());
            ++count;
        }
    });
    Rows kept;
    kept.reserve(count);
    for (auto& [visits, rows] : byVisits) {
        kept.append(std::move(rows));
    }
    return kept;
}

Rows CustomerStore::customerHistory(qint64 customerId) {
    return database()->rawQuery(u"WITH "_s + firstLines(kCustomerAppointments) +
                                    uR"sql(,
paid AS (SELECT appointment_id, SUM(amount) AS paid FROM payments
         WHERE appointment_id IN ()sql"_s +
                                    kCustomerAppointments +
                                    uR"sql() GROUP BY appointment_id),
online AS (SELECT DISTINCT appointment_id FROM online_booking_imports
           WHERE appointment_id IN ()sql"_s +
                                    kCustomerAppointments +
                                    uR"sql())
SELECT a.id, a.start_at, a.status, a.total_amount, st.name AS staff_name,
       COALESCE(fl.title_snapshot, 'خدمت') AS service_title, COALESCE(p.paid, 0) AS paid,
       CASE WHEN o.appointment_id IS NULL THEN 0 ELSE 1 END AS is_online
FROM appointments a
LEFT JOIN staff st ON st.id = a.staff_id
LEFT JOIN first_line fl ON fl.appointment_id = a.id
LEFT JOIN paid p ON p.appointment_id = a.id
LEFT JOIN online o ON o.appointment_id = a.id
WHERE a.customer_id = ?
ORDER BY a.start_at DESC, a.id DESC)sql"_s,
                                QVariantList(4, customerId));
}

Rows CustomerStore::customerPayments(qint64 customerId) {
    return database()->rawQuery(
        u"WITH "_s + firstLines(u"SELECT appointment_id FROM payments WHERE customer_id = ?"_s) +
            uR"sql(
SELECT p.*,
       CASE WHEN p.source_type = 'package' THEN COALESCE('پکیج ' || pk.title, 'پکیج')
            ELSE COALESCE(fl.title_snapshot, 'پرداخت') END AS service_title
FROM payments p
LEFT JOIN customer_packages cp ON p.source_type = 'package' AND cp.id = p.source_id
LEFT JOIN commercial_packages pk ON pk.id = cp.package_id
LEFT JOIN first_line fl ON fl.appointment_id = p.appointment_id
WHERE p.customer_id = ?
ORDER BY p.paid_at DESC, p.id DESC)sql"_s,
        {customerId, customerId});
}

Rows CustomerStore::customerPackages(qint64 customerId) {
    return database()->rawQuery(u"SELECT cp.*, pk.title AS title, "_s + packageAmount(mode()) +
                                    uR"sql( AS price,
       (SELECT COALESCE(SUM(p.amount), 0) FROM payments p
        WHERE p.source_type = 'package' AND p.source_id = cp.id) AS paid
FROM customer_packages cp
LEFT JOIN commercial_packages pk ON pk.id = cp.package_id
WHERE cp.customer_id = ?
ORDER BY cp.bought_at DESC, cp.id DESC)sql"_s,
                                {customerId});
}

Row CustomerStore::customerFinancialSummary(qint64 customerId) {
    const auto db = database();
    const Row figures = customerFigures(*db, customerId);
    const qint64 packagesTotal =
        db->rawQueryValue(u"SELECT COALESCE(SUM("_s + packageAmount(mode()) +
                              u"), 0) FROM customer_packages cp "
                              u"LEFT JOIN commercial_packages pk ON pk.id = cp.package_id "
                              u"WHERE cp.customer_id = ?"_s,
                          {customerId})
            .toLongLong();
    const qint64 total = rowInt(figures, u"service_total") + packagesTotal;
    const qint64 paid = rowInt(figures, u"total_paid");
    return Row::of({{u"total"_s, total}, {u"paid"_s, paid}, {u"debt"_s, total - paid}});
}

Rows CustomerStore::customerDebts(qint64 customerId) {
    const DebtItems items = openDebtItems(mode(), true);
    return database()->rawQuery(items.with +
                                    u"SELECT source_type, source_id, appointment_id, total_amount, paid, "
                                    u"title, date FROM items"_s +
                                    kDebtOrder,
                                QVariantList(items.customerBindings, customerId));
}

Row CustomerStore::customerCrmProfile(qint64 customerId) {
    const Rows rows =
        database()->rawQuery(u"SELECT * FROM customer_crm WHERE customer_id = ?"_s, {customerId});
    if (!rows.isEmpty()) {
        return rows.first();
    }
    return Row::of({{u"customer_id"_s, customerId},
                    {u"allergy_notes"_s, QString()},
                    {u"service_notes"_s, QString()},
                    {u"followup_days"_s, kDefaultFollowupDays}});
}

CustomerCrmSummary CustomerStore::customerCrmSummary(qint64 customerId) {
    const auto db = database();
    const Row figures = customerFigures(*db, customerId);
    const qint64 serviceTotal = rowInt(figures, u"service_total");
    const qint64 paid = rowInt(figures, u"total_paid");
    const QVariant storedFollowup = customerCrmProfile(customerId).value(u"followup_days");

    CustomerCrmSummary summary;
    summary.figures = Row::of(
        {{u"visits"_s, figures.value(u"visits")},
         {u"last_visit"_s, figures.value(u"last_visit")},
         {u"total_paid"_s, paid},
         {u"service_total"_s, serviceTotal},
         {u"debt"_s, std::max<qint64>(serviceTotal - paid, 0)},
         {u"credit"_s, std::max<qint64>(paid - serviceTotal, 0)},
         {u"followup_days"_s, storedFollowup.isNull() ? QVariant(kDefaultFollowupDays) : storedFollowup}});
    summary.favorites = db->rawQuery(
        u"SELECT s.title_snapshot AS title, COUNT(*) AS cnt FROM appointment_services s "
        u"JOIN appointments a ON a.id = s.appointment_id "
        u"WHERE a.customer_id = ? AND a.status = 'done' "
        u"GROUP BY s.title_snapshot ORDER BY cnt DESC, title ASC LIMIT 3"_s,
        {customerId});
    return summary;
}

void CustomerStore::saveCustomerCrmProfile(qint64 customerId, const CustomerCrmNotes& notes) {
    // No customer is ever deleted, so the check stays true for the write.
    const auto db = database();
    requireExisting(*db, NamedRow::Customer, customerId);
    db->insert(u"customer_crm"_s,
               Row::of({{u"customer_id"_s, customerId},
                        {u"allergy_notes"_s, notes.allergyNotes.trimmed()},
                        {u"service_notes"_s, notes.serviceNotes.trimmed()},
                        {u"followup_days"_s,
                         std::clamp(notes.followupDays, kFollowupDays.lowest, kFollowupDays.highest)}}),
               ConflictAlgorithm::Replace);
}

namespace {

// Every customer's open debts with the customer's name, newest first. The local file reads its kept
// open service and package debts, each half joined to its customers as it comes rather than
// gathered first, so a name is looked up only for a debt still open; the shared account's server
// has only the base tables.
QString receivablesSql(AppMode mode) {
    if (mode != AppMode::Local) {
        return openDebtItems(mode, false).with +
               uR"sql(
SELECT i.source_type, i.source_id, i.appointment_id, i.customer_id, c.name AS customer_name,
       i.date AS start_at, i.total_amount, i.paid, i.title AS service_title
FROM items i JOIN customers c ON c.id = i.customer_id
ORDER BY i.date DESC, i.source_type DESC, i.source_id DESC)sql"_s;
    }
    return u"WITH "_s + firstLines(u"SELECT appointment_id FROM open_service_debts"_s) +
           uR"sql(
SELECT 'service' AS source_type, a.id AS source_id, a.id AS appointment_id, a.customer_id,
       c.name AS customer_name, a.start_at, a.total_amount, COALESCE(d.paid, 0) AS paid,
       COALESCE(fl.title_snapshot, 'خدمت') AS service_title
FROM open_service_debts d
CROSS JOIN appointments a ON a.id = d.appointment_id
CROSS JOIN customers c ON c.id = a.customer_id
LEFT JOIN first_line fl ON fl.appointment_id = a.id
UNION ALL
SELECT 'package', cp.id, NULL, cp.customer_id, c.name, cp.bought_at, )sql"_s +
           packageAmount(mode) +
           uR"sql(, d.paid, 'پکیج ' || pk.title
FROM open_package_debts d
CROSS JOIN customer_packages cp ON cp.id = d.package_id
CROSS JOIN commercial_packages pk ON pk.id = cp.package_id
CROSS JOIN customers c ON c.id = cp.customer_id
ORDER BY start_at DESC, source_type DESC, source_id DESC)sql"_s;
}

}  // namespace

Rows CustomerStore::receivables() {
    return database()->rawQuery(receivablesSql(mode()));
}

QVariant CustomerStore::customerDebtSum() {
    return database()->rawQueryValue(openDebtItems(mode(), false, DebtTitles::Skipped).with +
                                     u"SELECT COALESCE(SUM(i.total_amount - i.paid), 0) FROM items i "
                                     u"JOIN customers c ON c.id = i.customer_id"_s);
}

qint64 CustomerStore::totalCustomerDebt() {
    return customerDebtSum().toLongLong();
}
