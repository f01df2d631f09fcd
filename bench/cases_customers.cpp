// The customers' reads: the lists and their searches, the follow-up and club lists, the open debts and
// one customer's profile.
#include "data/customers.h"
#include "data/payments.h"
#include "store_case.h"

namespace {

// Sets customer reads made through the store beside plain SQL that reads the same data.
// customerCases builds the list: the four searches first, then the whole-salon lists, then the
// parts of one customer's profile. A case is a name, a lambda over the store, a lambda over the
// plain connection and a goal. The lambdas keep references to the bench's store and plain
// connection, so the bench must outlive the returned cases. The helpers build SQL text or run
// statements that several cases share.
constexpr int kPage = 100;  // the rows a list's search shows at first

// An appointment's service title: its first line's, or the word given.
QByteArray firstTitle(const char* appointment, const char* otherwise) {
    // Both arguments are pasted into the SQL as they stand: appointment must be a column the
    // enclosing query knows, such as a.id, and otherwise must hold no single quote. The lowest
    // line id gives the title; an appointment without lines makes the subquery NULL, and COALESCE
    // then gives the fallback word.
    return QByteArray(
               "COALESCE((SELECT l.title_snapshot FROM appointment_services l WHERE l.appointment_id=") +
           appointment + " ORDER BY l.id LIMIT 1), '" + otherwise + "')";
}

// The open debts of every customer (of one, when a customer is bound): the local file's kept open
// service and package debts.
QByteArray openDebtsSql(bool oneCustomer) {
    const QByteArray title = firstTitle("a.id", "خدمت");
    if (oneCustomer) {
        // ?1 is numbered so that one bound value serves both halves. UNION ALL takes its column
        // names from the first SELECT, which is why ORDER BY can say date, kind and source; the
        // package half fills the appointment's id with NULL to keep the columns in line. On equal
        // dates kind DESC puts 'service' before 'package'.
        return "SELECT 'service' AS kind, a.id AS source, a.id, a.total_amount, d.paid, " + title +
               ", a.start_at AS date FROM open_service_debts d JOIN appointments a ON a.id=d.appointment_id "
               "WHERE a.customer_id=?1 "
               "UNION ALL SELECT 'package', cp.id, NULL, pk.price, d.paid, 'پکیج ' || pk.title, cp.bought_at "
               "FROM open_package_debts d JOIN customer_packages cp ON cp.id=d.package_id "
               "JOIN commercial_packages pk ON pk.id=cp.package_id WHERE cp.customer_id=?1 "
               "ORDER BY date DESC, kind DESC, source DESC";
    }
    // The columns differ from the one-customer form: the customer's id and name come in, and the
    // date stands before the amounts. The inner join on customers leaves out a debt whose customer
    // has no row, as openDebtTotalFloor does, so the list and the sum cover the same debts.
    return "SELECT 'service' AS kind, a.id AS source, a.id, a.customer_id, c.name, a.start_at AS date, "
           "a.total_amount, d.paid, " +
           title +
           " FROM open_service_debts d JOIN appointments a ON a.id=d.appointment_id "
           "JOIN customers c ON c.id=a.customer_id "
           "UNION ALL SELECT 'package', cp.id, NULL, cp.customer_id, c.name, cp.bought_at, pk.price, d.paid, "
           "'پکیج ' || pk.title FROM open_package_debts d JOIN customer_packages cp ON cp.id=d.package_id "
           "JOIN commercial_packages pk ON pk.id=cp.package_id JOIN customers c ON c.id=cp.customer_id "
           "ORDER BY date DESC, kind DESC, source DESC";
}

// A customer's done visits, their last, what the salon had from them and what their visits came to.
qint64 customerFiguresFloor(PlainSqlite& plain, qint64 customer) {
    // Aggregates without GROUP BY give one row even for a customer with no visits: 0, NULL, 0, 0.
    // The count takes in visits to chair-rent staff but the visits' total leaves them out: done
    // visits of 300 with a percent worker and 200 with a renter give a count of 2 and a total of
    // 300.
    return plain.query(
        "SELECT COUNT(*), MAX(start_at), (SELECT COALESCE(SUM(amount), 0) FROM salon_payments "
        "WHERE customer_id=?1), (SELECT COALESCE(SUM(a.total_amount), 0) FROM appointments a "
        "JOIN staff s ON s.id=a.staff_id WHERE a.customer_id=?1 AND a.status='done' AND s.work_type<>'rent') "
        "FROM appointments WHERE customer_id=?1 AND status='done'",
        {customer});
}

}  // namespace

// Stands outside the unnamed namespace because dashboardCases adds it to the floor of its opening
// case.
qint64 openDebtTotalFloor(PlainSqlite& plain) {
    // Each half needs its own COALESCE: a sum over no rows is NULL, and NULL plus a number is
    // NULL, so having no open package debt would wipe out the service debts. With one service of
    // 500 paid up to 200 and no open package, the result is 300 + 0.
    return plain.query(
        "SELECT (SELECT COALESCE(SUM(a.total_amount - d.paid), 0) FROM open_service_debts d "
        "JOIN appointments a ON a.id=d.appointment_id JOIN customers c ON c.id=a.customer_id) + "
        "(SELECT COALESCE(SUM(pk.price - d.paid), 0) FROM open_package_debts d "
        "JOIN customer_packages cp ON cp.id=d.package_id "
        "JOIN commercial_packages pk ON pk.id=cp.package_id JOIN customers c ON c.id=cp.customer_id)");
}

std::vector<StoreCase> customerCases(StoreBench& bench) {
    AppDatabase& store = bench.store;
    PlainSqlite& plain = bench.plain;
    const qint64 busiest = bench.busiestCustomerId;
    // Makes a new CustomerStore on each call, so a case carries only the reference to the store,
    // and nothing held in a CustomerStore object passes from one run to the next.
    const auto customer = [&store] { return CustomerStore(store); };

    // A search's first page: the customers screen looks in the name and the phone, the booking's
    // search in "name phone".
    const auto pageFloor = [&plain](const char* part, CustomerMatch match) {
        // Joining the name and phone lets a part run across both: "Sara 09" is found in "Sara
        // 0912" by the second statement but in neither column by the first. The join also means
        // that a NULL phone makes the whole text NULL and hides the row, while the first statement
        // can still match by name. instr takes % and _ as plain characters, unlike LIKE.
        return plain.query(
            match == CustomerMatch::AsTyped
                ? "SELECT id, name, phone, note, created_at FROM customers "
                  "WHERE instr(name, ?1) > 0 OR instr(phone, ?1) > 0 ORDER BY name, id LIMIT ?2"
                : "SELECT id, name, phone, note, created_at FROM customers "
                  "WHERE instr(name || ' ' || phone, ?1) > 0 ORDER BY name, id LIMIT ?2",
            {QByteArray(part), qint64(kPage)});
    };
    const auto pageOurs = [customer](const char* part, CustomerMatch match) {
        // The floor binds the same UTF-8 bytes that are decoded here, and both sides take kPage as
        // their limit, so they look for the same text and stop at the same number of rows.
        return qint64(customer().customerPage(QString::fromUtf8(part), std::nullopt, kPage, match).size());
    };
    const char* const namePart = "رضایی";
    const char* const phonePart = "5678";

    std::vector<StoreCase> cases;
    for (const auto& searched : {std::pair{CustomerMatch::AsTyped, "the customers list's search"},
                                 std::pair{CustomerMatch::Normalised, "the booking's customer search"}}) {
        for (const auto& typed : {std::pair{namePart, "name part"}, std::pair{phonePart, "phone part"}}) {
            // The lambdas run after the loops have ended, when the pairs behind searched and typed
            // are gone, so they capture these copies. part stays valid because it points to a
            // string literal.
            const CustomerMatch match = searched.first;
            const char* const part = typed.first;
            cases.push_back({std::string("customerPage (") + searched.second + ", " + typed.second + ")",
                             [pageOurs, part, match] { return pageOurs(part, match); },
                             [pageFloor, part, match] { return pageFloor(part, match); }, 100});
        }
    }

    const auto append = [&cases](std::vector<StoreCase> more) {
        // The elements of a braced list can only be copied into more; from there the names and
        // lambdas are moved, not copied again.
        cases.insert(cases.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    };
    // Statements put together from pieces are built in the lambdas' captures, once, while this
    // list is made, so a run of the floor doesn't pay for joining the text.
    append({
        // Every customer with their visits and payments: the follow-up list opens on it.
        {"crmCustomers (all customers)", [customer] { return qint64(customer().crmCustomers("all").size()); },
         [&plain] {
             // The LEFT JOINs keep customers who have no visits, payments or follow-up row. Their
             // sums become 0 and their follow-up 45 days, while last_visit stays NULL.
             return plain.query(
                 "SELECT c.id, c.name, c.phone, c.note, COALESCE(v.visits, 0), v.last_visit, "
                 "COALESCE(p.paid, 0), COALESCE(v.service_total, 0), COALESCE(cc.followup_days, 45) "
                 "FROM customers c LEFT JOIN customer_visits v ON v.customer_id=c.id "
                 "LEFT JOIN customer_paid p ON p.customer_id=c.id "
                 "LEFT JOIN customer_crm cc ON cc.customer_id=c.id ORDER BY c.name, c.id");
         },
         400},
        // Every customer with their club points: the club's tab opens on it.
        {"loyaltyMembers (all customers)",
         [&store] { return qint64(PaymentLedger(store).loyaltyMembers().size()); },
         [&plain] {
             // C++ doesn't fix the order in which the three operands run, which is harmless here
             // because all of them are reads. Only the negative ledger rows are summed, so a
             // customer without any is missing from the second result but still has a row in the
             // third.
             return plain.query("SELECT value FROM app_settings WHERE key='loyalty_spend_per_point'") +
                    plain.query(
                        "SELECT customer_id, SUM(points) FROM loyalty_ledger WHERE points<0 GROUP BY "
                        "customer_id") +
                    plain.query(
                        "SELECT c.id, c.name, c.phone, COALESCE(p.paid, 0) FROM customers c "
                        "LEFT JOIN customer_paid p ON p.customer_id=c.id ORDER BY c.name, c.id");
         },
         400},
        // The open debts: their sum (the dashboards) and the list of them (receiving payments,
        // accounting).
        {"open debts, total",
         [customer] {
             // The total is worked out for its cost alone and dropped; the fixed 1 stands for the
             // single figure.
             customer().totalCustomerDebt();
             return qint64(1);
         },
         [&plain] { return openDebtTotalFloor(plain); }, 100},
        {"receivables (all customers)", [customer] { return qint64(customer().receivables().size()); },
         [&plain, sql = openDebtsSql(false)] { return plain.query(sql.constData()); }, 100},

        // The profile of the customer with the most visits, read by parts as its tabs show.
        {"customerHistory (most visits)",
         [customer, busiest] { return qint64(customer().customerHistory(busiest).size()); },
         [&plain, busiest,
          sql = "SELECT a.id, a.start_at, a.status, a.total_amount, st.name, " + firstTitle("a.id", "خدمت") +
                ", COALESCE((SELECT SUM(p.amount) FROM payments p WHERE p.appointment_id=a.id), 0), "
                "a.id IN (SELECT appointment_id FROM online_booking_imports) "
                "FROM appointments a LEFT JOIN staff st ON st.id=a.staff_id WHERE a.customer_id=? "
                "ORDER BY a.start_at DESC, a.id DESC"] { return plain.query(sql.constData(), {busiest}); },
         100},
        {"customerPayments (most visits)",
         [customer, busiest] { return qint64(customer().customerPayments(busiest).size()); },
         [&plain, busiest,
          sql = "SELECT p.*, CASE WHEN p.source_type='package' THEN COALESCE('پکیج ' || pk.title, 'پکیج') "
                "ELSE " +
                firstTitle("p.appointment_id", "پرداخت") +
                " END FROM payments p "
                "LEFT JOIN customer_packages cp ON p.source_type='package' AND cp.id=p.source_id "
                "LEFT JOIN commercial_packages pk ON pk.id=cp.package_id WHERE p.customer_id=? "
                "ORDER BY p.paid_at DESC, p.id DESC"] { return plain.query(sql.constData(), {busiest}); },
         100},
        {"customerFinancialSummary (most visits)",
         [customer, busiest] {
             customer().customerFinancialSummary(busiest);
             return qint64(1);
         },
         [&plain, busiest] {
             // The package sum counts every purchase, paid or not. A purchase whose package row is
             // gone has a NULL price, which SUM skips, and COALESCE covers the customer with no
             // priced purchase.
             return customerFiguresFloor(plain, busiest) +
                    plain.query(
                        "SELECT COALESCE(SUM(pk.price), 0) FROM customer_packages cp "
                        "LEFT JOIN commercial_packages pk ON pk.id=cp.package_id WHERE cp.customer_id=?",
                        {busiest});
         },
         100},
        {"customerCrmSummary (most visits)",
         [customer, busiest] { return qint64(customer().customerCrmSummary(busiest).favorites.size()); },
         [&plain, busiest] {
             // Only the last statement matches what the store side counts, the favourites. Ties go
             // by title: with counts 5, 3, 3 and 3, the title with 5 is followed by the first two
             // of the others in title order.
             return customerFiguresFloor(plain, busiest) +
                    plain.query("SELECT * FROM customer_crm WHERE customer_id=?", {busiest}) +
                    plain.query(
                        "SELECT l.title_snapshot, COUNT(*) AS cnt FROM appointments a "
                        "JOIN appointment_services l ON l.appointment_id=a.id "
                        "WHERE a.customer_id=? AND a.status='done' GROUP BY l.title_snapshot "
                        "ORDER BY cnt DESC, l.title_snapshot LIMIT 3",
                        {busiest});
         },
         100},
        {"loyaltyPoints (most visits)",
         [&store, busiest] { return qint64(PaymentLedger(store).loyaltyPoints(busiest) >= 0); },
         [&plain, busiest] {
             // Scalar subqueries keep this to one row whatever is stored: a missing setting comes
             // out as NULL instead of removing the row, as a join would.
             return plain.query(
                 "SELECT (SELECT value FROM app_settings WHERE key='loyalty_spend_per_point'), "
                 "(SELECT value FROM app_settings WHERE key='loyalty_point_value'), "
                 "(SELECT COALESCE(SUM(amount), 0) FROM salon_payments WHERE customer_id=?1), "
                 "(SELECT COALESCE(SUM(points), 0) FROM loyalty_ledger WHERE customer_id=?1 AND points<0)",
                 {busiest});
         },
         100},
        {"customerPackages (most visits)",
         [customer, busiest] { return qint64(customer().customerPackages(busiest).size()); },
         [&plain, busiest] {
             // The source_type test is needed because source_id means different things by type:
             // for 'staff_rent' it is a staff id, so without the test the rent paid by staff
             // member 7 would count towards purchase 7.
             return plain.query(
                 "SELECT cp.*, pk.title, pk.price, (SELECT COALESCE(SUM(p.amount), 0) FROM payments p "
                 "WHERE p.source_type='package' AND p.source_id=cp.id) FROM customer_packages cp "
                 "LEFT JOIN commercial_packages pk ON pk.id=cp.package_id WHERE cp.customer_id=? "
                 "ORDER BY cp.bought_at DESC, cp.id DESC",
                 {busiest});
         },
         100},
        {"customerDebts (most visits)",
         [customer, busiest] { return qint64(customer().customerDebts(busiest).size()); },
         [&plain, busiest, sql = openDebtsSql(true)] { return plain.query(sql.constData(), {busiest}); },
         100},
    });
    return cases;
}
