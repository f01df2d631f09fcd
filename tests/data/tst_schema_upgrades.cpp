/*
 * Runs salon databases through AppDatabase and checks what comes out: a new file, files built from
 * older schema scripts, files that must be refused, and a current file with altered indexes. The
 * tests share a temporary directory and a file counter, so each asks newPath() for its own file;
 * the factory set in initTestCase() has to be in place before them. Upgrades are judged against a
 * freshly created database, while the new database itself is judged against lists written out
 * here. The last tests insert rows into a new schema to check its money views and its constraints.
 */
#include <QTemporaryDir>

#include "core/app_error.h"
#include "data/app_database.h"
#include "data/fixtures/legacy_releases.h"
#include "data/sql/sql_database.h"
#include "data/sql/sqlite_database_factory.h"
#include "support/database_files.h"
#include "support/test_main.h"

namespace {

// Collects the rows into a map sorted by key, so comparisons do not depend on the order in which
// the table returns them. If a key came up twice, the later row would win.
QMap<QString, QString> settingsOf(SqlExecutor& db) {
    QMap<QString, QString> settings;
    for (const Row& row : db.rawQuery("SELECT key, value FROM app_settings")) {
        settings.insert(rowText(row, u"key"), rowText(row, u"value"));
    }
    return settings;
}

// Binds type ('table', 'index' or 'view') as a parameter and skips the objects SQLite makes for
// itself, such as automatic indexes. Names come back in byte order, where '_' sorts before
// letters: appointment_services precedes appointments. Expected lists have to be written in that
// same order.
QStringList namesOf(SqlExecutor& db, const char* type) {
    QStringList names;
    for (const Row& row :
         db.rawQuery("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' "
                     "ORDER BY name",
                     {QString::fromLatin1(type)})) {
        names << rowText(row, u"name");
    }
    return names;
}

// Run once before and once after an upgrade, and the two results must be equal. Payments, staff
// and inventory_moves name their columns because an upgraded file has more of them, such as
// source_type or work_type, which would make SELECT * differ. Customers is read with *, so an
// upgrade that added a column there would fail the comparison.
const char* const kOriginalRows[] = {
    "SELECT * FROM customers",
    "SELECT id, customer_id, staff_id, start_at, end_at, status, note, total_amount FROM appointments",
    "SELECT id, appointment_id, service_id, title_snapshot, price, commission_amount FROM "
    "appointment_services",
    "SELECT id, customer_id, appointment_id, amount, method, paid_at, note FROM payments",
    "SELECT id, name, phone, commission_type, commission_value, active, note FROM staff",
    "SELECT id, item_id, type, quantity, unit_cost, moved_at, note FROM inventory_moves",
};

}  // namespace

class TestSchemaUpgrades : public QObject {
    Q_OBJECT

private:
    // Removes the directory and the databases in it when the test object is destroyed.
    QTemporaryDir m_dir;
    // Grows through the whole run and is not reset between tests. Data-driven tests run once per
    // row on this same object, so a reset would hand a later row a file that is already filled.
    int m_files = 0;

    // Returns only a name and creates nothing: the first call gives salon-1.db, the next
    // salon-2.db. Two calls in one test therefore mean two separate databases.
    QString newPath() { return m_dir.filePath(QStringLiteral("salon-%1.db").arg(++m_files)); }

private slots:
    // Qt Test calls this slot before the other tests and skips them if it fails. The upgrade test
    // also fetches the default factory directly, so it must be set here and not by a single test.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        DatabaseFactory::setDefaultFactory(std::make_shared<SqliteDatabaseFactory>(m_dir.path()));
    }

    // Spells the schema out in full. The upgrade test compares only with a new database, so an
    // object missing from both would go unnoticed there and is caught here.
    void newDatabaseHasTheWholeSchema() {
        AppDatabase store(newPath());
        const auto db = store.database();
        // The current schema version. Raising it means changing this number in the reopening and
        // upgrade tests too, and keeping the "newer release" row, now 15, above it.
        QCOMPARE(db->rawQueryValue("PRAGMA user_version").toInt(), 14);
        // The whole list is compared, so an extra table fails just as a missing one does.
        QCOMPARE(namesOf(*db, "table"), QStringList({"app_settings",
                                                     "appointment_reminders",
                                                     "appointment_services",
                                                     "appointments",
                                                     "commercial_packages",
                                                     "customer_crm",
                                                     "customer_packages",
                                                     "customer_paid",
                                                     "customer_visits",
                                                     "customers",
                                                     "discount_codes",
                                                     "expense_categories",
                                                     "expenses",
                                                     "inventory_items",
                                                     "inventory_moves",
                                                     "inventory_payments",
                                                     "inventory_purchases",
                                                     "loyalty_ledger",
                                                     "money_by_hour",
                                                     "online_booking_imports",
                                                     "open_package_debts",
                                                     "open_service_debts",
                                                     "package_services",
                                                     "package_usage",
                                                     "payments",
                                                     "return_campaign_dispatches",
                                                     "return_campaign_messages",
                                                     "service_categories",
                                                     "service_materials",
                                                     "services",
                                                     "staff",
                                                     "staff_contracts",
                                                     "staff_services",
                                                     "staff_settlements",
                                                     "staff_time_off"}));
        QCOMPARE(namesOf(*db, "index"), QStringList({"idx_appointment_reminders_appointment",
                                                     "idx_appointment_services_appointment",
                                                     "idx_appointments_customer_end",
                                                     "idx_appointments_customer_start_status",
                                                     "idx_appointments_done_customer",
                                                     "idx_appointments_done_staff",
                                                     "idx_appointments_missed_staff",
                                                     "idx_appointments_reserved_end",
                                                     "idx_appointments_staff_end",
                                                     "idx_appointments_staff_time",
                                                     "idx_customer_visits_last",
                                                     "idx_customers_list",
                                                     "idx_customers_name",
                                                     "idx_customers_phone",
                                                     "idx_expenses_expense_at",
                                                     "idx_inventory_appointment",
                                                     "idx_inventory_moves_item_date",
                                                     "idx_inventory_reversal",
                                                     "idx_payments_appointment",
                                                     "idx_payments_customer_amount",
                                                     "idx_payments_package",
                                                     "idx_payments_paid_at",
                                                     "idx_return_campaign_customer_sent",
                                                     "idx_staff_contracts",
                                                     "idx_staff_settlements",
                                                     "idx_staff_settlements_paid_at",
                                                     "idx_staff_time_off_staff_end"}));
        QCOMPARE(namesOf(*db, "view"),
                 QStringList({"customer_paid_change", "customer_visits_check", "money_by_hour_change",
                              "open_package_debts_check", "open_service_debts_check", "salon_expenses",
                              "salon_payments"}));

        // The settings a new file starts with, read as text even where they hold numbers. {name}
        // is stored literally in the messages; seeding does not fill it in. The upgrade test takes
        // these same defaults from its reference database, so this is the place where their
        // wording is pinned.
        const QMap<QString, QString> seeds = {
            {"loyalty_spend_per_point", "100000"},
            {"loyalty_point_value", "1000"},
            {"opening_hour", "9"},
            {"closing_hour", "21"},
            {"closed_weekdays", ""},
            {"return_campaign_message_30",
             "{name} عزیز، مدتی است افتخار دیدارتان را نداشتهایم. برای رزرو مجدد "
             "خوشحال میشویم دوباره میزبان شما باشیم."},
            {"return_campaign_message_60",
             "{name} عزیز، دلمان برای دیدارتان تنگ شده. برای رزرو نوبت جدید خوشحال "
             "میشویم دوباره میزبان شما باشیم."},
            {"return_campaign_message_90",
             "{name} عزیز، مدت زیادی از آخرین مراجعه شما گذشته است. خوشحال میشویم "
             "دوباره در خدمتتان باشیم."},
            {"return_campaign_discount_30", "0"},
            {"return_campaign_discount_60", "0"},
            {"return_campaign_discount_90", "0"},
            {"booking_slug", ""},
            {"booking_salon_name", "ژوک"},
            {"booking_enabled", "0"},
            {"booking_service_ids", ""},
        };
        QCOMPARE(settingsOf(*db), seeds);

        // The column order of a new file follows the table definitions.
        QCOMPARE(rowTexts(*db, "SELECT group_concat(name, ',') AS c FROM pragma_table_info('staff')"),
                 QStringList({"c=id,name,phone,commission_type,commission_value,work_type,monthly_rent,"
                              "fixed_salary,active,note"}));
        // The column names are joined into one text, so a column in another position fails as well
        // as a missing one.
        QCOMPARE(
            rowTexts(*db, "SELECT group_concat(name, ',') AS c FROM pragma_table_info('inventory_moves')"),
            QStringList({"c=id,item_id,type,quantity,unit_cost,moved_at,note,appointment_id,"
                         "appointment_service_id,reason,reverses_move_id"}));
    }

    // The file already has version 14 when it is opened the second time, so no version step is
    // due. The missing indexes must still be created and the redundant ones dropped, which means
    // this work cannot hang on a change of user_version.
    void currentFileGainsTheLookupIndexesOnOpen() {
        // Kept in a variable because the same file is opened twice.
        const QString path = newPath();
        // Serves as both the list to drop and the list to look for afterwards. A name added here
        // must exist in a new file, since DROP INDEX without IF EXISTS is an error for an unknown
        // index.
        const QStringList lookups{"idx_appointment_services_appointment",
                                  "idx_appointments_customer_start_status",
                                  "idx_payments_paid_at",
                                  "idx_payments_appointment",
                                  "idx_appointment_reminders_appointment",
                                  "idx_appointments_staff_end",
                                  "idx_customers_list",
                                  "idx_appointments_customer_end",
                                  "idx_staff_time_off_staff_end",
                                  "idx_expenses_expense_at",
                                  "idx_staff_settlements_paid_at",
                                  "idx_payments_customer_amount",
                                  "idx_payments_package",
                                  "idx_appointments_done_customer",
                                  "idx_appointments_done_staff",
                                  "idx_appointments_missed_staff"};
        {
            // The inner scope ends the life of both the handle and its AppDatabase before the file
            // is opened again below.
            AppDatabase made(path);
            const auto db = made.database();
            for (const QString& index : lookups) {
                // SQL parameters can stand for values but not for object names, so the name is
                // joined into the statement.
                db->execute("DROP INDEX " + index);
            }
            // Indexes of older files that later ones made redundant.
            db->execute("CREATE INDEX idx_payments_customer ON payments(customer_id)");
            db->execute(
                "CREATE INDEX idx_appointments_customer_start ON appointments(customer_id, start_at)");
        }
        AppDatabase store(path);
        const auto db = store.database();
        QCOMPARE(db->rawQueryValue("PRAGMA user_version").toInt(), 14);
        for (const QString& index : lookups) {
            QVERIFY2(namesOf(*db, "index").contains(index), qPrintable(index));
        }
        // QStringList::contains compares whole entries, so idx_payments_customer_amount, which
        // must stay, does not count as a match.
        QVERIFY(!namesOf(*db, "index").contains("idx_payments_customer"));
        QVERIFY(!namesOf(*db, "index").contains("idx_appointments_customer_start"));
    }

    // Each row gives the SQL that builds an old file, the version number stamped on it and the
    // version whose edited settings it holds. The last two are equal in all rows so far.
    void upgradeReachesTheNewSchema_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("editsOf");  // the version whose user edits the file carries

        QTest::newRow("v1 without settings table") << legacy::scriptUpTo(1) << 1 << 1;
        QTest::newRow("v2") << legacy::scriptUpTo(2) << 2 << 2;
        QTest::newRow("v7") << legacy::scriptUpTo(7) << 7 << 7;
        // SQLite refuses to add a column that exists already. This row passes only if the upgrade
        // copes with work_type being there before it starts.
        QTest::newRow("v8 whose staff already has work_type")
            << legacy::scriptUpTo(8) +
                   "ALTER TABLE staff ADD COLUMN work_type TEXT NOT NULL DEFAULT 'percent';"
            << 8 << 8;
        // The list passes over 6 and 9, and only two of the three pay columns are added by hand.
        // The file claims version 10, yet fixed_salary is absent and must exist after the upgrade,
        // so the version number alone does not tell which columns are there.
        QTest::newRow("v10 whose staff lacks fixed_salary")
            << legacy::script({1, 2, 3, 4, 5, 7, 8, 10}) +
                   "ALTER TABLE staff ADD COLUMN work_type TEXT NOT NULL DEFAULT 'percent';"
                   "ALTER TABLE staff ADD COLUMN monthly_rent INTEGER NOT NULL DEFAULT 0;"
            << 10 << 10;
        QTest::newRow("v11") << legacy::scriptUpTo(11) << 11 << 11;
        QTest::newRow("v13") << legacy::scriptUpTo(13) << 13 << 13;
    }

    // Reads the old rows, lets AppDatabase upgrade the file, then compares schema, settings and
    // rows. Old data must survive unchanged, and the columns added to it must hold the expected
    // defaults or links.
    void upgradeReachesTheNewSchema() {
        QFETCH(QString, script);
        QFETCH(int, version);
        QFETCH(int, editsOf);

        // Built in a file of its own and kept open as the model, so a change to the current schema
        // is picked up without editing this test.
        AppDatabase fresh(newPath());
        const auto reference = fresh.database();

        const QString path = newPath();
        writeDatabaseFile(path, script, version);
        QList<QStringList> originalRows;
        {
            DatabaseOpenOptions plain;  // no version: read the file as it is
            // Opened through the factory because AppDatabase would upgrade the file before the old
            // rows could be read.
            const auto before = DatabaseFactory::defaultFactory()->openDatabase(path, plain);
            for (const char* sql : kOriginalRows) {
                originalRows << rowTexts(*before, sql);
            }
            // Closed before AppDatabase opens the same file for the upgrade.
            before->close();
        }

        AppDatabase store(path);
        // Declared outside the try block because the checks below need it. QFAIL returns from the
        // test, so they are not reached with an empty pointer.
        std::shared_ptr<SqlDatabase> db;
        try {
            db = store.database();
        } catch (const AppError& e) {
            QFAIL(qPrintable(e.text()));
        }
        QCOMPARE(db->rawQueryValue("PRAGMA user_version").toInt(), 14);
        // Both sides go through the same helper, so every starting version has to arrive at the
        // same listing.
        QCOMPARE(schemaListing(*db), schemaListing(*reference));

        // Starts from the defaults of a new file and lays the user's edits over them, since
        // insert() replaces an existing key. An edited opening_hour would thus displace the
        // default 9, while an untouched closing_hour stays at 21. An upgrade that overwrote edits
        // or left out defaults would fail.
        QMap<QString, QString> expectedSettings = settingsOf(*reference);
        const QMap<QString, QString> edits = legacy::userSettings(editsOf);
        for (auto it = edits.begin(); it != edits.end(); ++it) {
            expectedSettings.insert(it.key(), it.value());
        }
        QCOMPARE(settingsOf(*db), expectedSettings);

        // Entry i was read with query i, so the two lists must keep the same order.
        for (qsizetype i = 0; i < originalRows.size(); ++i) {
            QCOMPARE(rowTexts(*db, kOriginalRows[i]), originalRows[i]);
        }
        // The old payment has no recorded source, so it must come out as a service payment with a
        // NULL source_id.
        QCOMPARE(rowTexts(*db, "SELECT source_type, source_id FROM payments"),
                 QStringList({"source_type=service|source_id=NULL"}));
        // Staff from before the pay models count as paid by percentage, with no rent or salary.
        QCOMPARE(rowTexts(*db, "SELECT work_type, monthly_rent, fixed_salary FROM staff"),
                 QStringList({"work_type=percent|monthly_rent=0|fixed_salary=0"}));

        // Only exact consumption notes of existing appointments are linked, to the smallest service line.
        QCOMPARE(rowTexts(*db,
                          "SELECT id, appointment_id, appointment_service_id, reason FROM inventory_moves "
                          "ORDER BY id"),
                 QStringList({
                     "id=1|appointment_id=1|appointment_service_id=4|reason=service",
                     "id=2|appointment_id=NULL|appointment_service_id=NULL|reason=legacy",
                     "id=3|appointment_id=NULL|appointment_service_id=NULL|reason=legacy",
                     "id=4|appointment_id=2|appointment_service_id=NULL|reason=service",
                     "id=5|appointment_id=NULL|appointment_service_id=NULL|reason=legacy",
                     "id=6|appointment_id=NULL|appointment_service_id=NULL|reason=legacy",
                 }));
    }

    // The error column holds only the beginning of the expected text, so details that follow it
    // are free to vary.
    void refusedOpeningLeavesTheFileUntouched_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("error");

        // Version 15 is one above the current schema, the closest number that must be refused. The
        // table itself is harmless; the version alone causes the refusal.
        QTest::newRow("newer release") << "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT); "
                                          "INSERT INTO customers VALUES (1, 'x');"
                                       << 15
                                       << "Bad state: این پایگاه داده با نسخه جدیدتری از برنامه ساخته شده "
                                          "است؛ برای باز کردن آن نسخه جدیدتر "
                                          "برنامه را نصب کنید.";
        // A version 13 file is due for an upgrade, but the missing table makes it stop with an
        // error. Anything the upgrade wrote before that point has to be undone, or the byte
        // comparison at the end fails.
        QTest::newRow("failing upgrade") << legacy::scriptUpTo(13) + "DROP TABLE inventory_moves;" << 13
                                         << "DatabaseException(no such table: inventory_moves";
    }

    void refusedOpeningLeavesTheFileUntouched() {
        QFETCH(QString, script);
        QFETCH(int, version);
        QFETCH(QString, error);

        const QString path = newPath();
        writeDatabaseFile(path, script, version);
        // Taken before AppDatabase touches the file, to be compared after both attempts.
        const QByteArray before = fileBytes(path);

        // Stands outside the try block: the refusal is expected from database(), not from the
        // constructor.
        AppDatabase store(path);
        for (int attempt = 0; attempt < 2; ++attempt) {  // the next use tries again and fails alike
            try {
                store.database();
                QFAIL("the file was opened");
            } catch (const AppError& e) {
                QVERIFY2(e.text().startsWith(error), qPrintable(e.text()));
            }
        }
        // Comparing bytes rather than rows also catches a changed user_version, which SQLite keeps
        // in the file header.
        QCOMPARE(fileBytes(path), before);
    }

    // Payments for a renting staff member's appointments are not salon income; the rent she
    // settles is. Settlements of kind 'percent' and 'fixed' appear as salon expenses instead.
    void moneyViewsFollowTheStaffPayModel() {
        AppDatabase store(newPath());
        const auto db = store.database();
        // Parents are inserted before the rows that refer to them. Payment 2 belongs to an
        // appointment of staff 2, who rents, and payment 3 has no appointment, so the two cover
        // the case left out and the case without any staff member.
        db->execute(R"sql(
INSERT INTO customers (id, name, created_at) VALUES (1, 'سارا', '2024-01-01T10:00:00.000');
INSERT INTO staff (id, name, work_type) VALUES (1, 'مینا', 'percent'), (2, 'نگار', 'rent'), (3, 'لیلا', 'fixed');
INSERT INTO appointments (id, customer_id, staff_id, start_at, end_at) VALUES
  (1, 1, 1, '2024-01-02T10:00:00.000', '2024-01-02T11:00:00.000'),
  (2, 1, 2, '2024-01-02T10:00:00.000', '2024-01-02T11:00:00.000');
INSERT INTO payments (id, customer_id, appointment_id, amount, paid_at) VALUES
  (1, 1, 1, 100, '2024-01-02T11:00:00.000'), (2, 1, 2, 200, '2024-01-02T11:00:00.000'),
  (3, 1, NULL, 300, '2024-01-02T12:00:00.000');
INSERT INTO staff_settlements (id, staff_id, kind, amount, paid_at, method, note) VALUES
  (1, 2, 'rent', 500, '2024-01-03T10:00:00.000', 'cash', 'r'),
  (2, 3, 'fixed', 700, '2024-01-03T10:00:00.000', 'bank', 's'),
  (3, 1, 'percent', 300, '2024-01-03T10:00:00.000', 'cash', 'c');
INSERT INTO expenses (id, title, amount, expense_at) VALUES (1, 'اجاره', 900, '2024-01-03T09:00:00.000');
)sql");
        // Payment 2, amount 200, is absent. Settlement 1 appears as id -1, its sign keeping it
        // apart from payment 1, and its source_id 2 is the staff member, not the settlement. The
        // listed income is 500 + 100 + 300 = 900.
        QCOMPARE(rowTexts(*db, "SELECT * FROM salon_payments ORDER BY id"),
                 QStringList({"id=-1|customer_id=NULL|appointment_id=NULL|amount=500|method=cash|"
                              "paid_at=2024-01-03T10:00:00.000|note=r|source_type=staff_rent|source_id=2",
                              "id=1|customer_id=1|appointment_id=1|amount=100|method=cash|"
                              "paid_at=2024-01-02T11:00:00.000|note=|source_type=service|source_id=NULL",
                              "id=3|customer_id=1|appointment_id=NULL|amount=300|method=cash|"
                              "paid_at=2024-01-02T12:00:00.000|note=|source_type=service|source_id=NULL"}));
        // Settlements 2 and 3 become ids -2 and -3, which sort ahead of the real expense 1. Their
        // titles join a label chosen by kind with the staff member's name, while the settlement's
        // note is carried over.
        QCOMPARE(
            rowTexts(*db, "SELECT * FROM salon_expenses ORDER BY id"),
            QStringList({"id=-3|category_id=NULL|title=پرداخت پورسانت: مینا|amount=300|"
                         "expense_at=2024-01-03T10:00:00.000|note=c",
                         "id=-2|category_id=NULL|title=پرداخت حقوق: لیلا|amount=700|"
                         "expense_at=2024-01-03T10:00:00.000|note=s",
                         "id=1|category_id=NULL|title=اجاره|amount=900|expense_at=2024-01-03T09:00:00.000|"
                         "note="}));

        // The view looks at the present work_type, not the one in force when the payment was made.
        // Changing staff 2 to 'percent' brings the old payment 2 into the income without touching
        // the payment. The id > 0 filter leaves settlements out of this check.
        db->execute("UPDATE staff SET work_type = 'percent' WHERE id = 2");
        QCOMPARE(rowTexts(*db, "SELECT id FROM salon_payments WHERE id > 0 ORDER BY id"),
                 QStringList({"id=1", "id=2", "id=3"}));
    }

    // Each statement relies on the rows the test inserts first, where the customer, the staff
    // member, the item and the first move all have id 1.
    void constraintsRefuseBrokenRows_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("customer with appointments") << "DELETE FROM customers WHERE id = 1";
        // The prepared rows already hold one reversal of move 1, so this one would return the same
        // stock twice.
        QTest::newRow("second reversal of a move")
            << "INSERT INTO inventory_moves (item_id, type, quantity, moved_at, reverses_move_id) "
               "VALUES (1, 'in', 1, '2024-01-02T00:00:00.000', 1)";
        // The end lies a month before the start; the other values are ordinary, so the dates are
        // what must be refused.
        QTest::newRow("contract ending before its start")
            << "INSERT INTO staff_contracts (staff_id, kind, monthly_amount, start_at, end_at) "
               "VALUES (1, 'fixed', 10, '2024-02-01', '2024-01-01')";
        // Zero is the boundary case: the money view test stores settlements with positive amounts
        // without trouble.
        QTest::newRow("settlement of nothing")
            << "INSERT INTO staff_settlements (staff_id, kind, amount, paid_at, "
               "method) VALUES (1, 'fixed', 0, '2024-01-01', 'cash')";
    }

    // Every row gets a new database with the same valid content, so one refused statement cannot
    // influence the next.
    void constraintsRefuseBrokenRows() {
        QFETCH(QString, sql);
        AppDatabase store(newPath());
        const auto db = store.database();
        // Runs outside the exception check, so an error in the preparation fails the test instead
        // of passing for the expected refusal.
        db->execute(R"sql(
INSERT INTO customers (id, name, created_at) VALUES (1, 'سارا', '2024-01-01T10:00:00.000');
INSERT INTO customer_crm (customer_id) VALUES (1);
INSERT INTO staff (id, name) VALUES (1, 'مینا');
INSERT INTO appointments (customer_id, staff_id, start_at, end_at) VALUES (1, 1, '2024-01-02', '2024-01-02');
INSERT INTO inventory_items (id, title) VALUES (1, 'رنگ');
INSERT INTO inventory_moves (id, item_id, type, quantity, moved_at) VALUES (1, 1, 'out', 1, '2024-01-01');
INSERT INTO inventory_moves (item_id, type, quantity, moved_at, reverses_move_id) VALUES (1, 'in', 1, '2024-01-01', 1);
)sql");
        // Only the exception type is checked, not its text. A new data row should therefore be
        // valid SQL that breaks a single rule, or it could pass for another reason.
        QVERIFY_THROWS_EXCEPTION(AppError, db->rawUpdate(sql));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included below,
// after the class definition.
VYR_TEST_MAIN(TestSchemaUpgrades)
#include "tst_schema_upgrades.moc"
