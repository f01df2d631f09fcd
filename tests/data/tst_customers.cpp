/*
 * Checks CustomerStore on small databases built anew inside the tests: text search and paging, the
 * customer record itself, CRM segments and figures, debts, and the lists of a customer's profile.
 * The money tests rest on a few distinctions that run through the whole set: completed visits
 * against reserved or cancelled ones, the salon's own staff against those who rent a chair, and
 * service payments against package payments. Results are mostly flattened into strings, so one
 * comparison covers both the values and the order of the rows.
 */
#include <QTest>

#include "core/app_error.h"
#include "core/clock.h"
#include "data/app_database.h"
#include "data/customers.h"
#include "data/sql/sql_database.h"
#include "support/database_files.h"
#include "support/money_fixture.h"
#include "support/test_main.h"

namespace {

// The CRM tests pin the clock to this time and count visits back from it; the others use fixed
// dates of their own.
const QDateTime kNow(QDate(2025, 3, 1), QTime(12, 0));

// "<days> days before now" as stored text.
QString daysAgo(int days) {
    // Local time with milliseconds and no zone, the same form as the literal dates in these tests.
    // For example, daysAgo(1) is 2025-02-28T12:00:00.000, and a negative count gives a time in the
    // future.
    return kNow.addDays(-days).toString("yyyy-MM-ddTHH:mm:ss.zzz");
}

// Keeps the order of the customers, so comparing the result checks sorting as well as matching.
QStringList names(const QList<Customer>& customers) {
    QStringList result;
    for (const Customer& customer : customers) {
        result << customer.name();
    }
    return result;
}

// Makes one line per row with the chosen columns joined by a bar, such as "Gold|800000|300000" for
// title, price and paid. Null is written as "null", so it cannot pass for an empty text.
QStringList columnTexts(const Rows& rows, const QStringList& columns) {
    QStringList lines;
    for (const Row& row : rows) {
        QStringList values;
        for (const QString& column : columns) {
            values << (row.value(column).isNull() ? "null" : rowText(row, column));
        }
        lines << values.join('|');
    }
    return lines;
}

}  // namespace

class TestCustomers : public QObject {
    Q_OBJECT

private slots:
    void searchMatchesTheTextLiterally_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // The expected order is by name, with the Latin names before the Persian one. The test
        // adds the customers in another order, so the sorting has to come from the store.
        const QStringList all{"100% Natural", "Ali_Reza", "Bob", "O'Neil", "Sara Ahmadi", "مریم رضایی"};
        QTest::newRow("empty") << "" << all;
        // A query of nothing but spaces acts as no filter, although a leading space before other
        // text does count, as the last rows show.
        QTest::newRow("only spaces") << "   " << all;
        QTest::newRow("latin case ignored") << "sara" << QStringList{"Sara Ahmadi"};
        // Matches in the middle of 09121234567, so the phone is searched for a part and not just
        // from its start.
        QTest::newRow("phone") << "1234" << QStringList{"Sara Ahmadi"};
        // In SQL LIKE an underscore stands for one character and a percent sign for a run of them.
        // Unescaped, this row and the next would match far more than the one name that contains
        // the sign.
        QTest::newRow("underscore is literal") << "_" << QStringList{"Ali_Reza"};
        QTest::newRow("percent is literal") << "%" << QStringList{"100% Natural"};
        // No customer has a backslash, so the answer is empty. The row also checks that a lone
        // backslash does not upset the escaping of the pattern.
        QTest::newRow("backslash is literal") << "\\" << QStringList{};
        QTest::newRow("quote is data") << "'" << QStringList{"O'Neil"};
        // The space before the surname is part of what must match. The next row shows the other
        // side: nothing stands before "Bob" in his name, so a leading space finds nobody.
        QTest::newRow("leading space kept") << " رضایی" << QStringList{"مریم رضایی"};
        QTest::newRow("leading space needs a space") << " Bob" << QStringList{};
    }

    void searchMatchesTheTextLiterally() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        MoneyFixture f;
        for (const auto& [name, phone] : QList<std::pair<QString, QString>>{{"Sara Ahmadi", "09121234567"},
                                                                            {"مریم رضایی", "0935 111"},
                                                                            {"Bob", ""},
                                                                            {"Ali_Reza", ""},
                                                                            {"O'Neil", ""},
                                                                            {"100% Natural", ""}}) {
            f.customer(name, phone);
        }
        QCOMPARE(names(CustomerStore(f.store()).customers(query)), expected);
    }

    // A phone is found whatever digits it was stored in and the query typed in; the stored phone
    // stays as typed. Names are matched as typed.
    void phoneSearchFoldsDigits_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("query");
        const QList<std::pair<const char*, QString>> scripts{
            {"latin", "09351112233"}, {"persian", "۰۹۳۵۱۱۱۲۲۳۳"}, {"arabic", "٠٩٣٥١١١٢٢٣٣"}};
        const QList<std::pair<const char*, QString>> typed{
            {"latin", "0935111"}, {"persian", "۰۹۳۵۱۱۱"}, {"arabic", "٠٩٣٥١١١"}};
        // Three stored scripts against three typed ones give nine rows, the same number written in
        // Latin, Persian and Arabic digits.
        for (const auto& [storedName, stored] : scripts) {
            for (const auto& [typedName, query] : typed) {
                QTest::addRow("stored %s, typed %s", storedName, typedName) << stored << query;
            }
        }
        // Digits of two scripts within one number: stored text and query both fold to Latin
        // digits, 0935111 and 0935, and the second starts the first.
        QTest::newRow("mixed query, stored as typed") << "09۳5111"
                                                      << "09۳5";
        // Folding changes the digits but keeps the spaces. The stored phone reads 0935 111 2233,
        // and "1 22" matches across its second gap.
        QTest::newRow("stored with spaces") << "۰۹۳۵ ۱۱۱ ۲۲۳۳"
                                            << "1 22";
    }
    void phoneSearchFoldsDigits() {
        QFETCH(QString, stored);
        QFETCH(QString, query);
        MoneyFixture f;
        f.customer("Sara Ahmadi", stored);
        // A second customer whose phone contains none of the queries, so a search that lets
        // everyone through would be noticed.
        f.customer("مریم", "09121234567");
        CustomerStore store(f.store());
        const QStringList sara{"Sara Ahmadi"};
        // The full list, the plain page and the normalised page are separate ways into the search,
        // and each has to fold digits.
        QCOMPARE(names(store.customers(query)), sara);
        QCOMPARE(names(store.customerPage(query, std::nullopt, 10)), sara);
        QCOMPARE(names(store.customerPage(query, std::nullopt, 10, CustomerMatch::Normalised)), sara);
        // Read with raw SQL to see the column itself: folding belongs to the search and must not
        // rewrite what was typed in.
        QCOMPARE(f.db().rawQueryValue("SELECT phone FROM customers WHERE name = 'Sara Ahmadi'").toString(),
                 stored);
    }

    // The booking's search folds the stored name and phone as it folds the query: Arabic yeh and kaf,
    // a non-joiner read as a space, the name and the phone read as one text.
    void normalisedSearchFoldsTheStoredText_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // The expected names are in their stored spelling, because folding decides what matches
        // and not what is returned.
        QTest::newRow("stored arabic yeh") << "علی" << QStringList{"علي"};
        QTest::newRow("stored arabic kaf") << "کاوه" << QStringList{"كاوه"};
        // The query mixes both forms of the letters, so it equals neither the stored text nor its
        // folded form until it is folded itself.
        QTest::newRow("stored yeh and kaf, typed in either") << "نيكی" << QStringList{"نيكي"};
        QTest::newRow("stored non-joiner, typed space") << "رضا پور" << QStringList{"رضا\u200Cپور"};
        QTest::newRow("stored arabic yeh in the phone") << "ی0935" << QStringList{"Bob"};
        // Name and phone are read with one space between them. The name ending in these two
        // letters, followed by the phone 09121, therefore contains the query.
        QTest::newRow("from the name into the phone") << "لي 0912" << QStringList{"علي"};
        QTest::newRow("across the non-joiner into the phone") << "پور 0921" << QStringList{"رضا\u200Cپور"};
        // The same customer as two rows above, but without the space that separates name and
        // phone, so nothing matches.
        QTest::newRow("a space that is in neither") << "علی0912" << QStringList{};
        // One customer matches by the letter in the phone and two by the letter in the name. All
        // three were stored with the Arabic form.
        QTest::newRow("folded and plain both") << "ی" << QStringList{"Bob", "علي", "نيكي"};
    }
    void normalisedSearchFoldsTheStoredText() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        MoneyFixture f;
        for (const auto& [name, phone] : QList<std::pair<QString, QString>>{
                 {"علي", "09121"}, {"كاوه", ""}, {"نيكي", ""}, {"رضا\u200Cپور", "0921"}, {"Bob", "ي0935"}}) {
            f.customer(name, phone);
        }
        // The limit of 10 is above the five customers added, so paging does not cut the result.
        QCOMPARE(
            names(CustomerStore(f.store()).customerPage(query, std::nullopt, 10, CustomerMatch::Normalised)),
            expected);
    }

    // Page after page, keyed on the last customer of the one before, gives the full list.
    void pagesGiveTheFullList_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("pageSize");
        QTest::newRow("all, one by one") << "" << 1;
        // With three to a page, the first page is the empty name, Ali and one Bob, and the second
        // begins with the other Bob. A cursor that compared names alone would skip or repeat him.
        QTest::newRow("all, ties across a page boundary") << "" << 3;
        // Nine customers fill the page exactly, so one further, empty page has to follow before
        // the loop knows it is done.
        QTest::newRow("all, a page ending with the list") << "" << 9;
        QTest::newRow("all in one page") << "" << 50;
        QTest::newRow("name part") << "رضا" << 2;
        // Five phones contain 0912, so the pages hold two, two and one.
        QTest::newRow("phone part") << "0912" << 2;
        QTest::newRow("no match") << "nobody" << 2;
    }
    void pagesGiveTheFullList() {
        QFETCH(QString, query);
        QFETCH(int, pageSize);
        MoneyFixture f;
        // Three customers share a name (the id orders them), one of them added out of turn.
        for (const auto& [name, phone] : QList<std::pair<QString, QString>>{{"مریم رضایی", "09121"},
                                                                            {"Bob", ""},
                                                                            {"مریم رضایی", "0935"},
                                                                            {"Ali", "09122"},
                                                                            {"رضا", "0912"},
                                                                            {"Bob", "09123"},
                                                                            {"", ""},
                                                                            {"مریم رضایی", ""},
                                                                            {"Zoya", "0912 رضا"}}) {
            f.customer(name, phone);
        }
        CustomerStore store(f.store());
        const QList<Customer> full = store.customers(query);
        QList<Customer> paged;
        // Has no value for the first page, which starts the list from its beginning.
        std::optional<Customer> after;
        // The bound allows one page more than there are customers. That is just enough for nine
        // pages of one and a final empty page, and it ends the loop if the cursor ever stops
        // advancing.
        for (int page = 0; page <= full.size(); ++page) {
            const QList<Customer> next = store.customerPage(query, after, pageSize);
            QVERIFY(next.size() <= pageSize);
            paged += next;
            // A page that is not full is the last one. This also covers the empty page and a query
            // that matches nobody.
            if (next.size() < pageSize) {
                break;
            }
            // The page was full here, and the page sizes are at least 1, so there is a last
            // customer to take.
            after = next.constLast();
        }
        // Compares whole customers in order, so a gap, a repeat or a swap at a page boundary
        // fails.
        QCOMPARE(paged, full);
    }

    void listReadsStoredFormsAsTheRecordDoes_data() {
        QTest::addColumn<QVariant>("createdAt");
        // Stored times in many shapes: with and without a zone, a date alone, a trailing space and
        // plain nonsense. Two touch clock changes in Iran, where 23:30 on 21 September 2021 came
        // twice and 00:30 on 22 March 2022 was skipped. No row says how its text should be read,
        // just that both readers agree.
        for (const char* const text :
             {"2025-01-05T09:30:00.000", "2025-01-05", "2025-01-05T06:00:00Z",
              "2025-01-05T09:30:00.000+03:30", "2021-09-21T23:30:00.000", "2022-03-22T00:30:00.000",
              "2022-06-01T12:00:00.000", "not a time", "2025-01-05T09:30:00.000 "}) {
            QTest::newRow(text) << QVariant(QString::fromLatin1(text));
        }
        // The same characters as a text above, but bound as bytes, so the column holds a value of
        // another storage type.
        QTest::newRow("blob") << QVariant(QByteArray("2025-01-05"));
    }
    // The list reads its customers straight from the statement; each must be the record the
    // customer's row makes, or the same refusal.
    void listReadsStoredFormsAsTheRecordDoes() {
        QFETCH(QVariant, createdAt);
        MoneyFixture f;
        // Inserted with raw SQL so that created_at reaches the column exactly as given; adding a
        // Customer would need a parsed time first.
        f.db().execute(
            "INSERT INTO customers (name, phone, note, created_at) VALUES (?, '0912', 'یادداشت', ?)",
            {"سارا رضایی", createdAt});
        // A second customer with a plain time. The filtered search below leaves this one out,
        // while the unfiltered reads return both.
        f.db().execute("INSERT INTO customers (name, created_at) VALUES ('Ali', '2025-01-05T09:30:00.000')");
        // The reference reader: it fetches generic rows and turns them into customers with
        // Customer::fromMap, sorted by name and id as the store's list is.
        const auto fromRows = [&f](const QString& where, const QVariantList& arguments) {
            QList<Customer> customers;
            for (const Row& row : f.db().rawQuery("SELECT id, name, phone, note, created_at FROM customers " +
                                                      where + " ORDER BY name, id",
                                                  arguments)) {
                customers << Customer::fromMap(row);
            }
            return customers;
        };
        // Turns a read into comparable lines whether it succeeds or is refused. An AppError
        // becomes one line with its text, so two readers that refuse must do so with the same
        // words. Other exceptions are not caught and fail the test.
        const auto outcome = [](const std::function<QList<Customer>()>& read) {
            try {
                QStringList lines;
                for (const Customer& customer : read()) {
                    // Besides the readable time, the line holds the instant in milliseconds and
                    // the daylight flag. Two readers that show the same clock time but mean
                    // different instants, as in a repeated hour, would otherwise look equal.
                    lines << QString::number(customer.id().value_or(-1)) + '|' + customer.name() + '|' +
                                 customer.phone() + '|' + customer.note() + '|' +
                                 customer.createdAt().toString(Qt::ISODateWithMs) + '|' +
                                 QString::number(customer.createdAt().toMSecsSinceEpoch()) + '|' +
                                 QString::number(customer.createdAt().isDaylightTime());
                }
                return lines;
            } catch (const AppError& error) {
                return QStringList{"refused: " + error.text()};
            }
        };
        CustomerStore store(f.store());
        QCOMPARE(outcome([&] { return store.customers(); }), outcome([&] { return fromRows("", {}); }));
        // The stored name contains the query, so this compares the filtered statement with its
        // plain LIKE counterpart.
        QCOMPARE(outcome([&] { return store.customers("رضا"); }),
                 outcome([&] { return fromRows("WHERE name LIKE ?", {"%رضا%"}); }));
        // A limit of 5 is above the two customers stored, so the page must equal the whole list.
        QCOMPARE(outcome([&] { return store.customerPage("", std::nullopt, 5); }),
                 outcome([&] { return fromRows("", {}); }));
    }

    void recordsRoundTrip() {
        MoneyFixture f;
        AppDatabase& store = f.store();
        const QDateTime created(QDate(2025, 1, 5), QTime(9, 30));
        // The record carries the id 77, but the store assigns its own and returns it. Callers have
        // to use the returned id, as the lines below do.
        const qint64 id = CustomerStore(store).addCustomer(Customer("نگار", "0912", "VIP", 77, created));
        QVERIFY(id != 77);
        QCOMPARE(CustomerStore(store).customerById(id), Customer("نگار", "0912", "VIP", id, created));
        // An update may empty the name and the note; the id and the creation time are passed in
        // again and must come back unchanged.
        CustomerStore(store).updateCustomer(Customer("", "0935", "", id, created));
        QCOMPARE(CustomerStore(store).customerById(id), Customer("", "0935", "", id, created));
        // An unknown id gives no value, not an error or a blank customer.
        QCOMPARE(CustomerStore(store).customerById(id + 1), std::nullopt);
    }

    void crmSegments_data() {
        QTest::addColumn<QString>("segment");
        QTest::addColumn<QStringList>("expected");
        // Ordered by completed visits, then name.
        QTest::newRow("all") << "all"
                             << QStringList{"Loyal", "LoyalLapsed", "Two", "Lapsed46", "Patient60", "Never"};
        QTest::newRow("unknown acts as all")
            << "vip" << QStringList{"Loyal", "LoyalLapsed", "Two", "Lapsed46", "Patient60", "Never"};
        // The limit is 45 days unless the customer has their own. Lapsed46 was last seen 46 days
        // ago and is over it, LoyalLapsed 50 days ago. Patient60 also has 46 days, but a personal
        // limit of 60. Never has no completed visit and so does not count as lapsed.
        QTest::newRow("inactive") << "inactive" << QStringList{"LoyalLapsed", "Lapsed46"};
        // Five completed visits are enough and two are not. How long ago they were does not
        // matter, so LoyalLapsed is both loyal and inactive.
        QTest::newRow("loyal") << "loyal" << QStringList{"Loyal", "LoyalLapsed"};
        // At most one completed visit, including none at all; Two is already past it.
        QTest::newRow("new") << "new" << QStringList{"Lapsed46", "Patient60", "Never"};
    }

    void crmSegments() {
        QFETCH(QString, segment);
        QFETCH(QStringList, expected);
        // Days since the last visit depend on the current time, so without the pinned clock the
        // 46-day cases would shift as real time passes.
        PinnedClock clock(kNow);
        MoneyFixture f;
        const qint64 staff = f.staff("Mina");
        // Adds a customer with one done visit per listed number of days and returns the id, for
        // the two customers who need something more.
        const auto visits = [&](const QString& name, QList<int> daysBack) {
            const qint64 id = f.customer(name);
            for (const int days : daysBack) {
                f.appointment(id, staff, daysAgo(days), "done", 100000);
            }
            return id;
        };
        // Two days in the future and still reserved, so this visit must not count as completed:
        // the customer stays at the end of the full list.
        f.appointment(visits("Never", {}), staff, daysAgo(-2), "reserved", 100000);
        visits("Lapsed46", {46});
        const qint64 patient = visits("Patient60", {46});
        // Sets the personal follow-up limit straight in the table. It is the one thing that
        // separates this customer from Lapsed46, whose visit is equally old.
        f.db().execute("INSERT INTO customer_crm(customer_id, followup_days) VALUES (?, 60)", {patient});
        visits("Loyal", {10, 20, 30, 40, 50});
        visits("LoyalLapsed", {50, 60, 70, 80, 90});
        visits("Two", {3, 4});

        QCOMPARE(columnTexts(CustomerStore(f.store()).crmCustomers(segment), {"name"}), expected);
    }

    void crmFiguresLeaveOutChairRentAndPackagePrices() {
        PinnedClock clock(kNow);
        MoneyFixture f;
        const qint64 renter = f.staff("Renter", "rent");
        const qint64 staff = f.staff("Mina");
        const qint64 buyer = f.customer("Buyer");
        // The sale is made while the arguments are evaluated, so it exists before the payment that
        // names its id as the source.
        f.payment(buyer, std::nullopt, 300000, daysAgo(1), "package",
                  f.soldPackage(buyer, f.package("Gold", 1000000), daysAgo(1), 1000000));
        const qint64 owing = f.customer("Owing");
        f.servicePayment(owing, f.appointment(owing, staff, daysAgo(2), "done", 500000), 200000);
        // This visit belongs to the one who rents the chair. It still counts as a visit, but
        // neither its price nor its payment enters the salon's figures.
        const qint64 rented = f.appointment(owing, renter, daysAgo(3), "done", 900000);
        f.servicePayment(owing, rented, 900000);

        // For Owing, 500000 of services less 200000 paid leaves a debt of 300000. The Buyer's
        // 300000 went towards a package whose price is not in service_total, so it appears as
        // credit and not as part of a debt of 700000.
        QCOMPARE(
            columnTexts(CustomerStore(f.store()).crmCustomers("all"),
                        {"name", "visits", "total_paid", "service_total", "followup_days", "debt", "credit"}),
            (QStringList{"Owing|2|200000|500000|45|300000|0", "Buyer|0|300000|0|45|0|300000"}));
    }

    void openDebts_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("workType");
        QTest::addColumn<qint64>("serviceTotal");
        QTest::addColumn<qint64>("servicePaid");
        QTest::addColumn<qint64>("packagePrice");  // 0: no package sold
        QTest::addColumn<qint64>("packagePaid");
        QTest::addColumn<QStringList>("debts");  // source_type|title|total_amount|paid|appointment_id set
        QTest::addColumn<qint64>("totalDebt");

        // The open debt is 500000 - 200000 = 300000.
        QTest::newRow("service part paid")
            << "done"
            << "percent" << qint64(500000) << qint64(200000) << qint64(0) << qint64(0)
            << QStringList{"service|کوتاهی مو|500000|200000|yes"} << qint64(300000);
        QTest::newRow("service fully paid") << "done"
                                            << "percent" << qint64(500000) << qint64(500000) << qint64(0)
                                            << qint64(0) << QStringList{} << qint64(0);
        // Paying 600000 for 500000 gives no debt row, and the total stays at 0 and does not fall
        // below it, so an overpayment cannot hide someone else's debt.
        QTest::newRow("service overpaid") << "done"
                                          << "fixed" << qint64(500000) << qint64(600000) << qint64(0)
                                          << qint64(0) << QStringList{} << qint64(0);
        QTest::newRow("reserved owes nothing") << "reserved"
                                               << "percent" << qint64(500000) << qint64(0) << qint64(0)
                                               << qint64(0) << QStringList{} << qint64(0);
        // The same unpaid, completed visit would be a debt of 500000 with staff on commission; the
        // work type alone removes it.
        QTest::newRow("chair rent owes the renter")
            << "done"
            << "rent" << qint64(500000) << qint64(0) << qint64(0) << qint64(0) << QStringList{} << qint64(0);
        // Nothing paid must read as 0 in the paid column, not as null.
        QTest::newRow("package sold with nothing paid")
            << "done"
            << "percent" << qint64(0) << qint64(0) << qint64(1000000) << qint64(0)
            << QStringList{"package|پکیج طلایی|1000000|0|no"} << qint64(1000000);
        QTest::newRow("package part paid")
            << "done"
            << "percent" << qint64(0) << qint64(0) << qint64(1000000) << qint64(400000)
            << QStringList{"package|پکیج طلایی|1000000|400000|no"} << qint64(600000);
        QTest::newRow("package fully paid") << "done"
                                            << "percent" << qint64(0) << qint64(0) << qint64(1000000)
                                            << qint64(1000000) << QStringList{} << qint64(0);
        // The package was bought after the visit, so it comes first.
        QTest::newRow("both, newest first")
            << "done"
            << "percent" << qint64(500000) << qint64(200000) << qint64(1000000) << qint64(400000)
            << QStringList{"package|پکیج طلایی|1000000|400000|no", "service|کوتاهی مو|500000|200000|yes"}
            << qint64(900000);
    }

    void openDebts() {
        QFETCH(QString, status);
        QFETCH(QString, workType);
        QFETCH(qint64, serviceTotal);
        QFETCH(qint64, servicePaid);
        QFETCH(qint64, packagePrice);
        QFETCH(qint64, packagePaid);
        QFETCH(QStringList, debts);
        QFETCH(qint64, totalDebt);

        MoneyFixture f;
        const qint64 customer = f.customer("Sara");
        const qint64 other = f.customer("Other");
        const qint64 staff = f.staff("Mina", workType);
        // A total of 0 means the case has no visit at all, and a package price of 0 means no sale,
        // so the table can describe either kind of debt by itself.
        if (serviceTotal > 0) {
            const qint64 visit =
                f.appointment(customer, staff, "2025-02-01T10:00:00.000", status, serviceTotal);
            // Payments of 0 are not stored, so the unpaid cases really have no service payment to
            // add up.
            if (servicePaid > 0) {
                f.servicePayment(customer, visit, servicePaid);
            }
            // A package payment naming the visit is no payment of the visit's bill.
            f.payment(customer, visit, 1, "2025-02-01T12:00:00.000", "package", 999);
        }
        if (packagePrice > 0) {
            const qint64 sale = f.soldPackage(customer, f.package("طلایی", packagePrice),
                                              "2025-02-10T10:00:00.000", packagePrice);
            if (packagePaid > 0) {
                f.payment(customer, std::nullopt, packagePaid, "2025-02-10T10:00:00.000", "package", sale);
            }
        }
        // Owed to the salon by a different customer and dated before everything else. It must stay
        // out of the first list and come last in the list of receivables.
        f.appointment(other, f.staff("Nika"), "2025-01-01T10:00:00.000", "done", 1000);  // another's debt

        // Builds lines in the shape the table uses. The appointment id is reduced to yes or no
        // because its value depends on the database, and a package debt has none.
        QStringList shown;
        for (const Row& row : CustomerStore(f.store()).customerDebts(customer)) {
            shown << QStringList{rowText(row, u"source_type"), rowText(row, u"title"),
                                 rowText(row, u"total_amount"), rowText(row, u"paid"),
                                 row.value(u"appointment_id").isNull() ? "no" : "yes"}
                         .join('|');
        }
        QCOMPARE(shown, debts);

        // Covers the whole salon, so the other customer's visit adds exactly one row in every
        // case, even when the first customer owes nothing.
        const Rows receivables = CustomerStore(f.store()).receivables();
        QCOMPARE(receivables.size(), debts.size() + 1);
        QCOMPARE(rowText(receivables.last(), u"customer_name"), QString("Other"));
        // The rows before the last must follow the same order as customerDebts. The title is the
        // second field of the expected line, hence section 1.
        for (qsizetype i = 0; i < debts.size(); ++i) {
            QCOMPARE(rowText(receivables[i], u"customer_name"), QString("Sara"));
            QCOMPARE(rowText(receivables[i], u"service_title"), debts[i].section('|', 1, 1));
        }
        // The extra 1000 is the other customer's visit. With both debts open that makes 300000 +
        // 600000 + 1000 = 901000.
        QCOMPARE(CustomerStore(f.store()).totalCustomerDebt(), totalDebt + 1000);
    }

    void debtRowsHaveTheirColumns() {
        MoneyFixture f;
        const qint64 customer = f.customer("Sara");
        const qint64 visit =
            f.appointment(customer, f.staff("Mina"), "2025-02-01T10:00:00.000", "done", 500000);
        // The keys of this list differ from those of the receivables below: here title and date,
        // there service_title and start_at together with the customer's id and name.
        QCOMPARE(CustomerStore(f.store()).customerDebts(customer).first().keys(),
                 (QStringList{"source_type", "source_id", "appointment_id", "total_amount", "paid", "title",
                              "date"}));
        // For a visit the source and the appointment are the same id, and with no payment made
        // paid is 0.
        QCOMPARE(CustomerStore(f.store()).receivables().first(),
                 Row::of({{"source_type", "service"},
                          {"source_id", visit},
                          {"appointment_id", visit},
                          {"customer_id", customer},
                          {"customer_name", "Sara"},
                          {"start_at", "2025-02-01T10:00:00.000"},
                          {"total_amount", 500000},
                          {"paid", 0},
                          {"service_title", "کوتاهی مو"}}));
    }

    void moneySummaries() {
        MoneyFixture f;
        const qint64 customer = f.customer("Sara");
        const qint64 staff = f.staff("Mina");
        const qint64 renter = f.staff("Renter", "rent");
        f.servicePayment(customer, f.appointment(customer, staff, "2025-02-01T10:00:00.000", "done", 500000),
                         200000);
        f.servicePayment(customer, f.appointment(customer, renter, "2025-02-02T10:00:00.000", "done", 700000),
                         700000);
        // A cancelled visit, whose 300000 must appear in neither summary and which must not become
        // the last visit.
        f.appointment(customer, staff, "2025-02-03T10:00:00.000", "cancelled", 300000);
        const qint64 sale =
            f.soldPackage(customer, f.package("Gold", 1000000), "2025-02-10T10:00:00.000", 1000000);
        f.payment(customer, std::nullopt, 400000, "2025-02-10T10:00:00.000", "package", sale);

        // Total is the salon's visit plus the package, 500000 + 1000000; paid is 200000 + 400000.
        // The difference of 900000 is the debt. The renter's 700000 is left out on both sides.
        QCOMPARE(CustomerStore(f.store()).customerFinancialSummary(customer),
                 Row::of({{"total", 1500000}, {"paid", 600000}, {"debt", 900000}}));
        const CustomerCrmSummary summary = CustomerStore(f.store()).customerCrmSummary(customer);
        // Here the package price is not counted but its payment is: 600000 paid against 500000 of
        // services gives no debt and a credit of 100000. The visit to the renter still counts,
        // both in the number of visits and as the last one.
        QCOMPARE(summary.figures, Row::of({{"visits", 2},
                                           {"last_visit", "2025-02-02T10:00:00.000"},
                                           {"total_paid", 600000},
                                           {"service_total", 500000},
                                           {"debt", 0},
                                           {"credit", 100000},
                                           {"followup_days", 45}}));
    }

    void favoritesAreTheThreeMostFrequentTitles() {
        MoneyFixture f;
        const qint64 customer = f.customer("Sara");
        const qint64 staff = f.staff("Mina");
        f.appointment(customer, staff, "2025-02-01T10:00:00.000", "done", 1, {"Nails", "Color", "Brows"});
        f.appointment(customer, staff, "2025-02-02T10:00:00.000", "done", 1, {"Nails", "Cut", "Brows"});
        f.appointment(customer, staff, "2025-02-03T10:00:00.000", "done", 1, {"Nails"});
        // Not completed, so its three titles are ignored. Were they counted, Cut would lead the
        // list with 4.
        f.appointment(customer, staff, "2025-02-04T10:00:00.000", "reserved", 1, {"Cut", "Cut", "Cut"});
        // Nails has 3 and Brows 2. Color and Cut are level at 1, and with room for three titles
        // Color takes the last place.
        QCOMPARE(
            columnTexts(CustomerStore(f.store()).customerCrmSummary(customer).favorites, {"title", "cnt"}),
            (QStringList{"Nails|3", "Brows|2", "Color|1"}));
    }

    void crmProfileDefaultsAndClamps_data() {
        QTest::addColumn<qint64>("days");
        QTest::addColumn<qint64>("stored");
        // The follow-up days are held between 1 and 3650, so values outside are stored as the
        // nearest end and not refused.
        QTest::newRow("zero") << qint64(0) << qint64(1);
        QTest::newRow("negative") << qint64(-5) << qint64(1);
        QTest::newRow("in range") << qint64(60) << qint64(60);
        QTest::newRow("too long") << qint64(5000) << qint64(3650);
    }

    void crmProfileDefaultsAndClamps() {
        QFETCH(qint64, days);
        QFETCH(qint64, stored);
        MoneyFixture f;
        const qint64 customer = f.customer("Sara");
        // Without a saved profile a full row still comes back, with empty texts, 45 days and the
        // customer's id filled in.
        const Row defaults = Row::of(
            {{"customer_id", customer}, {"allergy_notes", ""}, {"service_notes", ""}, {"followup_days", 45}});
        QCOMPARE(CustomerStore(f.store()).customerCrmProfile(customer), defaults);
        // Reading must not create a row as a side effect, so the table is still empty at this
        // point.
        QCOMPARE(rowTexts(f.db(), "SELECT * FROM customer_crm"), QStringList{});  // nothing written

        // The notes carry spaces, a tab and a line break at their ends. Saving strips those but
        // keeps the space and the Persian digit inside.
        CustomerStore(f.store()).saveCustomerCrmProfile(
            customer, {.allergyNotes = "  حنا ", .followupDays = days, .serviceNotes = "\tرنگ ۷\n"});
        QCOMPARE(CustomerStore(f.store()).customerCrmProfile(customer), Row::of({{"customer_id", customer},
                                                                                 {"allergy_notes", "حنا"},
                                                                                 {"service_notes", "رنگ ۷"},
                                                                                 {"followup_days", stored}}));
    }

    void profileLists() {
        MoneyFixture f;
        const qint64 customer = f.customer("Sara");
        const qint64 staff = f.staff("Mina");
        // Given an empty list of services, so the history has no title to show and falls back to a
        // general word for a service.
        const qint64 first = f.appointment(customer, staff, "2025-02-01T10:00:00.000", "done", 500000, {});
        const qint64 second = f.appointment(customer, staff, "2025-02-05T10:00:00.000", "cancelled", 300000);
        // An import record that points at the second visit is what marks it as online in the
        // history; the first visit has none and shows 0.
        f.db().execute("INSERT INTO online_booking_imports VALUES ('r1', ?, '2025-01-30T10:00:00.000')",
                       {second});
        f.servicePayment(customer, first, 100000, "2025-02-01T11:00:00.000");
        f.payment(customer, first, 50000, "2025-02-01T11:30:00.000", "package", 99);  // no such sale
        const qint64 sale =
            f.soldPackage(customer, f.package("Gold", 800000), "2025-02-10T10:00:00.000", 800000);
        f.payment(customer, std::nullopt, 300000, "2025-02-10T10:00:00.000", "package", sale);
        // Tied to no visit and no sale. It is still listed among the payments, as a service
        // payment with the general title.
        f.payment(customer, std::nullopt, 1000, "2025-02-11T10:00:00.000");

        // Newest first, with the cancelled visit included. The first visit's 150000 is 100000 plus
        // the 50000 package payment that names it: the history counts what was taken at a visit,
        // whereas the debt list counts service payments alone.
        QCOMPARE(columnTexts(CustomerStore(f.store()).customerHistory(customer),
                             {"id", "start_at", "status", "total_amount", "staff_name", "service_title",
                              "paid", "is_online"}),
                 (QStringList{
                     QString("%1|2025-02-05T10:00:00.000|cancelled|300000|Mina|کوتاهی مو|0|1").arg(second),
                     QString("%1|2025-02-01T10:00:00.000|done|500000|Mina|خدمت|150000|0").arg(first)}));
        // Newest payment first. The package payment with a known sale shows the package's name,
        // the one without it just the general word.
        QCOMPARE(columnTexts(CustomerStore(f.store()).customerPayments(customer),
                             {"amount", "source_type", "service_title"}),
                 (QStringList{"1000|service|پرداخت", "300000|package|پکیج Gold", "50000|package|پکیج",
                              "100000|service|پرداخت"}));
        // Just the payment made for this sale counts, 300000 of 800000. The 50000 names another
        // sale and must not reduce what is owed here.
        QCOMPARE(columnTexts(CustomerStore(f.store()).customerPackages(customer),
                             {"id", "title", "price", "paid"}),
                 QStringList{QString("%1|Gold|800000|300000").arg(sale)});
    }
};

VYR_TEST_MAIN(TestCustomers)
#include "tst_customers.moc"
