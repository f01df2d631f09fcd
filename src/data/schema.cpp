/*
 * Holds the SQLite schema of a salon's books as tables of SQL text, and the functions that turn
 * those texts into tables, indexes, views and triggers, for a new file or for bringing an older
 * one up to date. The schema functions name the objects they want, lookups in kObjects,
 * kAddedColumns and kSeeds supply the text, and an unknown name throws. Base tables and the salon
 * views must exist before the kept figures are built. From then on, triggers on the base tables
 * insert into a small view, whose INSTEAD OF trigger brings the kept table up to date.
 */
#include "data/schema.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <span>

#include "core/app_error.h"
#include "data/sql/sql_database.h"
#include "data/sql/sql_executor.h"

namespace {

// One table, index or view: "CREATE <kind> <name> <body>".
struct SchemaObject {
    // The key object() searches by. It has to be unique within kObjects, because the first match
    // is returned and a second entry of the same name would be unreachable.
    std::string_view name;
    // Goes unchanged between CREATE or DROP and the name. "UNIQUE INDEX" works for CREATE, but
    // SQLite has no DROP UNIQUE INDEX, so an object of that kind can't join a KeptFigures list,
    // whose members rebuild() drops by this text.
    std::string_view kind;
    // Everything after the name: a column list for a table, "ON table(columns)" for an index, "AS
    // SELECT" for a view, and for a trigger its timing, event, condition and statements.
    std::string_view body;
};

// The position of an entry here doesn't decide when it is made: the functions in namespace schema
// and the KeptFigures lists name the objects in the order they need. An entry that none of them
// names is not created. Editing a body changes new files, but not by itself a file that already
// has the object, since createObjects uses IF NOT EXISTS and complete() compares names alone. Some
// bodies lean on columns that come later; idx_inventory_reversal, for instance, needs
// reverses_move_id from kAddedColumns.
constexpr SchemaObject kObjects[] = {
    {"customers", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    phone TEXT NOT NULL DEFAULT '',
    note TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL
))sql"},
    {"idx_customers_name", "INDEX", "ON customers(name)"},
    {"idx_customers_phone", "INDEX", "ON customers(phone)"},
    {"customer_crm", "TABLE", R"sql((
    customer_id INTEGER PRIMARY KEY REFERENCES customers(id) ON DELETE CASCADE,
    allergy_notes TEXT NOT NULL DEFAULT '',
    service_notes TEXT NOT NULL DEFAULT '',
    followup_days INTEGER NOT NULL DEFAULT 45
))sql"},
    {"service_categories", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    title TEXT NOT NULL UNIQUE,
    active INTEGER NOT NULL DEFAULT 1
))sql"},
    {"services", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    title TEXT NOT NULL,
    category TEXT NOT NULL,
    price INTEGER NOT NULL DEFAULT 0,
    duration_minutes INTEGER NOT NULL DEFAULT 60,
    description TEXT NOT NULL DEFAULT '',
    active INTEGER NOT NULL DEFAULT 1
))sql"},
    {"staff", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    phone TEXT NOT NULL DEFAULT '',
    commission_type TEXT NOT NULL DEFAULT 'percent',
    commission_value REAL NOT NULL DEFAULT 0,
    work_type TEXT NOT NULL DEFAULT 'percent',
    monthly_rent INTEGER NOT NULL DEFAULT 0,
    fixed_salary INTEGER NOT NULL DEFAULT 0,
    active INTEGER NOT NULL DEFAULT 1,
    note TEXT NOT NULL DEFAULT ''
))sql"},
    {"staff_services", "TABLE", R"sql((
    staff_id INTEGER NOT NULL,
    service_id INTEGER NOT NULL,
    commission_type TEXT,
    commission_value REAL,
    PRIMARY KEY (staff_id, service_id),
    FOREIGN KEY (staff_id) REFERENCES staff(id) ON DELETE CASCADE,
    FOREIGN KEY (service_id) REFERENCES services(id) ON DELETE CASCADE
))sql"},
    {"appointments", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    customer_id INTEGER NOT NULL REFERENCES customers(id),
    staff_id INTEGER NOT NULL REFERENCES staff(id),
    start_at TEXT NOT NULL,
    end_at TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'reserved',
    note TEXT NOT NULL DEFAULT '',
    total_amount INTEGER NOT NULL DEFAULT 0,
    discount_amount INTEGER NOT NULL DEFAULT 0,
    discount_code TEXT NOT NULL DEFAULT ''
))sql"},
    {"idx_appointments_staff_time", "INDEX", "ON appointments(staff_id, start_at, end_at)"},
    {"appointment_services", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    appointment_id INTEGER NOT NULL REFERENCES appointments(id) ON DELETE CASCADE,
    service_id INTEGER NOT NULL REFERENCES services(id),
    title_snapshot TEXT NOT NULL,
    price INTEGER NOT NULL,
    commission_amount INTEGER NOT NULL DEFAULT 0
))sql"},
    {"payments", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    customer_id INTEGER REFERENCES customers(id),
    appointment_id INTEGER REFERENCES appointments(id),
    amount INTEGER NOT NULL,
    method TEXT NOT NULL DEFAULT 'cash',
    paid_at TEXT NOT NULL,
    note TEXT NOT NULL DEFAULT '',
    source_type TEXT NOT NULL DEFAULT 'service',
    source_id INTEGER
))sql"},
    {"expense_categories", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    title TEXT NOT NULL UNIQUE,
    active INTEGER NOT NULL DEFAULT 1
))sql"},
    {"expenses", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    category_id INTEGER REFERENCES expense_categories(id),
    title TEXT NOT NULL,
    amount INTEGER NOT NULL,
    expense_at TEXT NOT NULL,
    note TEXT NOT NULL DEFAULT ''
))sql"},
    {"inventory_items", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    title TEXT NOT NULL,
    unit TEXT NOT NULL DEFAULT 'عدد',
    stock REAL NOT NULL DEFAULT 0,
    min_stock REAL NOT NULL DEFAULT 0,
    buy_price INTEGER NOT NULL DEFAULT 0,
    active INTEGER NOT NULL DEFAULT 1
))sql"},
    // The later columns of inventory_moves come from createInventoryAccounting.
    {"inventory_moves", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    item_id INTEGER NOT NULL REFERENCES inventory_items(id),
    type TEXT NOT NULL,
    quantity REAL NOT NULL,
    unit_cost INTEGER NOT NULL DEFAULT 0,
    moved_at TEXT NOT NULL,
    note TEXT NOT NULL DEFAULT ''
))sql"},
    {"idx_inventory_moves_item_date", "INDEX", "ON inventory_moves(item_id, moved_at)"},
    {"staff_time_off", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    staff_id INTEGER NOT NULL REFERENCES staff(id) ON DELETE CASCADE,
    start_at TEXT NOT NULL,
    end_at TEXT NOT NULL,
    note TEXT NOT NULL DEFAULT ''
))sql"},
    {"service_materials", "TABLE", R"sql((
    service_id INTEGER NOT NULL,
    item_id INTEGER NOT NULL,
    quantity REAL NOT NULL DEFAULT 0,
    PRIMARY KEY (service_id, item_id),
    FOREIGN KEY (service_id) REFERENCES services(id) ON DELETE CASCADE,
    FOREIGN KEY (item_id) REFERENCES inventory_items(id) ON DELETE CASCADE
))sql"},
    {"commercial_packages", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    title TEXT NOT NULL,
    price INTEGER NOT NULL DEFAULT 0,
    validity_days INTEGER NOT NULL DEFAULT 30,
    active INTEGER NOT NULL DEFAULT 1
))sql"},
    {"package_services", "TABLE", R"sql((
    package_id INTEGER NOT NULL,
    service_id INTEGER NOT NULL,
    quantity INTEGER NOT NULL DEFAULT 1,
    PRIMARY KEY (package_id, service_id)
))sql"},
    {"customer_packages", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    customer_id INTEGER NOT NULL,
    package_id INTEGER NOT NULL,
    bought_at TEXT NOT NULL,
    expires_at TEXT NOT NULL,
    price_paid INTEGER NOT NULL DEFAULT 0,
    active INTEGER NOT NULL DEFAULT 1
))sql"},
    {"discount_codes", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    code TEXT NOT NULL UNIQUE,
    type TEXT NOT NULL DEFAULT 'percent',
    value REAL NOT NULL DEFAULT 0,
    max_discount INTEGER NOT NULL DEFAULT 0,
    expires_at TEXT,
    active INTEGER NOT NULL DEFAULT 1
))sql"},
    {"loyalty_ledger", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    customer_id INTEGER NOT NULL,
    points INTEGER NOT NULL,
    created_at TEXT NOT NULL,
    note TEXT NOT NULL DEFAULT ''
))sql"},
    {"appointment_reminders", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    appointment_id INTEGER NOT NULL,
    remind_at TEXT NOT NULL,
    channel TEXT NOT NULL DEFAULT 'manual',
    sent INTEGER NOT NULL DEFAULT 0
))sql"},
    {"package_usage", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    customer_package_id INTEGER NOT NULL,
    service_id INTEGER NOT NULL,
    appointment_id INTEGER,
    used_at TEXT NOT NULL
))sql"},
    {"app_settings", "TABLE", R"sql((
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
))sql"},
    {"online_booking_imports", "TABLE", R"sql((
    remote_id TEXT PRIMARY KEY,
    appointment_id INTEGER NOT NULL,
    imported_at TEXT NOT NULL
))sql"},
    {"return_campaign_messages", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    customer_id INTEGER NOT NULL REFERENCES customers(id),
    inactive_days INTEGER NOT NULL,
    sent_at TEXT NOT NULL,
    discount_percent INTEGER NOT NULL DEFAULT 0,
    message_text TEXT NOT NULL DEFAULT ''
))sql"},
    {"idx_return_campaign_customer_sent", "INDEX", "ON return_campaign_messages(customer_id, sent_at)"},
    {"staff_contracts", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    staff_id INTEGER NOT NULL REFERENCES staff(id),
    kind TEXT NOT NULL CHECK(kind IN ('fixed','rent')),
    monthly_amount INTEGER NOT NULL CHECK(monthly_amount>=0),
    start_at TEXT NOT NULL,
    end_at TEXT,
    CHECK(end_at IS NULL OR end_at>=start_at)
))sql"},
    {"idx_staff_contracts", "INDEX", "ON staff_contracts(staff_id, start_at)"},
    {"staff_settlements", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    staff_id INTEGER NOT NULL REFERENCES staff(id),
    kind TEXT NOT NULL CHECK(kind IN ('percent','fixed','rent')),
    amount INTEGER NOT NULL CHECK(amount>0),
    paid_at TEXT NOT NULL,
    method TEXT NOT NULL,
    note TEXT NOT NULL DEFAULT ''
))sql"},
    {"idx_staff_settlements", "INDEX", "ON staff_settlements(staff_id, paid_at)"},
    // Payments of appointments with chair-rent staff belong to the renter; the rent itself is income.
    {"salon_payments", "VIEW", R"sql(AS
SELECT p.id, p.customer_id, p.appointment_id, p.amount, p.method, p.paid_at, p.note,
       p.source_type, p.source_id
FROM payments p
WHERE NOT EXISTS (
    SELECT 1 FROM appointments a JOIN staff s ON s.id = a.staff_id
    WHERE a.id = p.appointment_id AND s.work_type = 'rent')
UNION ALL
SELECT -ss.id, NULL, NULL, ss.amount, ss.method, ss.paid_at, ss.note, 'staff_rent', ss.staff_id
FROM staff_settlements ss
WHERE ss.kind = 'rent')sql"},
    {"salon_expenses", "VIEW", R"sql(AS
SELECT e.id, e.category_id, e.title, e.amount, e.expense_at, e.note
FROM expenses e
UNION ALL
SELECT -ss.id, NULL,
       CASE WHEN ss.kind = 'fixed' THEN 'پرداخت حقوق: ' ELSE 'پرداخت پورسانت: ' END || s.name,
       ss.amount, ss.paid_at, ss.note
FROM staff_settlements ss JOIN staff s ON s.id = ss.staff_id
WHERE ss.kind <> 'rent')sql"},
    {"return_campaign_dispatches", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    customer_id INTEGER NOT NULL REFERENCES customers(id),
    inactive_days INTEGER NOT NULL,
    discount_percent INTEGER NOT NULL,
    phone TEXT NOT NULL,
    message_text TEXT NOT NULL,
    coupon_code TEXT UNIQUE REFERENCES discount_codes(code),
    created_at TEXT NOT NULL,
    opened_at TEXT,
    status TEXT NOT NULL DEFAULT 'draft',
    message_id INTEGER REFERENCES return_campaign_messages(id),
    used_appointment_id INTEGER REFERENCES appointments(id)
))sql"},
    // A move is reversed at most once.
    {"idx_inventory_reversal", "UNIQUE INDEX",
     "ON inventory_moves(reverses_move_id) WHERE reverses_move_id IS NOT NULL"},
    {"idx_inventory_appointment", "INDEX", "ON inventory_moves(appointment_id, appointment_service_id)"},
    {"inventory_purchases", "TABLE", R"sql((
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    item_id INTEGER NOT NULL REFERENCES inventory_items(id),
    move_id INTEGER NOT NULL UNIQUE REFERENCES inventory_moves(id),
    quantity REAL NOT NULL,
    unit_cost INTEGER NOT NULL,
    total_amount INTEGER NOT NULL,
    bought_at TEXT NOT NULL,
    supplier TEXT NOT NULL DEFAULT '',
    note TEXT NOT NULL DEFAULT ''
))sql"},
    {"inventory_payments", "TABLE", R"sql((
    expense_id INTEGER PRIMARY KEY REFERENCES expenses(id),
    purchase_id INTEGER REFERENCES inventory_purchases(id)
))sql"},
    // Lookups that large salons need: the service lines of given appointments, a customer's
    // appointments by time, the money received in a period, for an appointment or from a customer,
    // and an appointment's reminders.
    {"idx_appointment_services_appointment", "INDEX", "ON appointment_services(appointment_id)"},
    // The status rides along so that a customer's done visits before a moment are found without
    // reading the rows.
    {"idx_appointments_customer_start_status", "INDEX", "ON appointments(customer_id, start_at, status)"},
    {"idx_payments_paid_at", "INDEX", "ON payments(paid_at)"},
    {"idx_payments_appointment", "INDEX", "ON payments(appointment_id)"},
    // A customer's payments, and their sum from the index alone.
    {"idx_payments_customer_amount", "INDEX", "ON payments(customer_id, amount)"},
    {"idx_appointment_reminders_appointment", "INDEX", "ON appointment_reminders(appointment_id)"},
    // What overlaps a day (appointments of a staff member or customer, time off) is found from the
    // end: starting before the day's end alone would walk the whole history. Expenses and
    // settlements by their time keep a day's figures off the history too.
    {"idx_appointments_staff_end", "INDEX", "ON appointments(staff_id, end_at)"},
    // The customer list in its order (name, then id) with every column it shows: read and searched
    // without a sort or a table lookup.
    {"idx_customers_list", "INDEX", "ON customers(name, id, phone, note, created_at)"},
    {"idx_appointments_customer_end", "INDEX", "ON appointments(customer_id, end_at)"},
    // Each customer's done visits with what their kept figures sum, read without the table.
    {"idx_appointments_done_customer", "INDEX",
     "ON appointments(customer_id, start_at, staff_id, total_amount) WHERE status = 'done'"},
    {"idx_staff_time_off_staff_end", "INDEX", "ON staff_time_off(staff_id, end_at)"},
    // The reservations still to come, without walking the history.
    {"idx_appointments_reserved_end", "INDEX",
     "ON appointments(end_at, customer_id) WHERE status = 'reserved'"},
    // Each staff member's done visits of a period with what the figures read, without the table.
    // Its key starts with the staff-time index's columns and the id, so the visits come in that
    // index's order and sums of reals over them stay the same to the last digit.
    {"idx_appointments_done_staff", "INDEX",
     "ON appointments(staff_id, start_at, end_at, id, customer_id, total_amount) WHERE status = 'done'"},
    // The cancelled and missed appointments of each staff member by time, so the period's counts read
    // no appointment row.
    {"idx_appointments_missed_staff", "INDEX",
     "ON appointments(staff_id, start_at) WHERE status IN ('cancelled','no_show')"},
    {"idx_expenses_expense_at", "INDEX", "ON expenses(expense_at)"},
    {"idx_staff_settlements_paid_at", "INDEX", "ON staff_settlements(paid_at)"},
    // What each sold package was paid, from the index alone.
    {"idx_payments_package", "INDEX", "ON payments(source_id, amount) WHERE source_type = 'package'"},
    // The money of the two views summed per hour of its time text (the first 13 characters), kept
    // up to date by triggers on every table the views read, so a long period's trend reads a few
    // thousand hours instead of every payment. "entries" counts the rows behind an hour.
    {"money_by_hour", "TABLE", R"sql((
    hour TEXT PRIMARY KEY,
    income INTEGER NOT NULL DEFAULT 0,
    expense INTEGER NOT NULL DEFAULT 0,
    entries INTEGER NOT NULL DEFAULT 0
) WITHOUT ROWID)sql"},
    // Rows inserted here are added to their hour.
    {"money_by_hour_change", "VIEW", "AS SELECT hour, income, expense, entries FROM money_by_hour WHERE 0"},
    {"money_by_hour_apply", "TRIGGER", R"sql(INSTEAD OF INSERT ON money_by_hour_change BEGIN
    INSERT OR IGNORE INTO money_by_hour(hour) VALUES (NEW.hour);
    UPDATE money_by_hour SET income = income + NEW.income, expense = expense + NEW.expense,
        entries = entries + NEW.entries WHERE hour = NEW.hour;
END)sql"},
    // A payment is income unless its appointment's staff member pays chair rent.
    {"money_payment_insert", "TRIGGER", R"sql(AFTER INSERT ON payments
WHEN NOT EXISTS (SELECT 1 FROM appointments a JOIN staff s ON s.id = a.staff_id
                 WHERE a.id = NEW.appointment_id AND s.work_type = 'rent')
BEGIN
    INSERT INTO money_by_hour_change VALUES (substr(NEW.paid_at, 1, 13), NEW.amount, 0, 1);
END)sql"},
    {"money_payment_delete", "TRIGGER", R"sql(AFTER DELETE ON payments
WHEN NOT EXISTS (SELECT 1 FROM appointments a JOIN staff s ON s.id = a.staff_id
                 WHERE a.id = OLD.appointment_id AND s.work_type = 'rent')
BEGIN
    INSERT INTO money_by_hour_change VALUES (substr(OLD.paid_at, 1, 13), -OLD.amount, 0, -1);
END)sql"},
    {"money_payment_update_old", "TRIGGER", R"sql(AFTER UPDATE OF appointment_id, amount, paid_at ON payments
WHEN NOT EXISTS (SELECT 1 FROM appointments a JOIN staff s ON s.id = a.staff_id
                 WHERE a.id = OLD.appointment_id AND s.work_type = 'rent')
BEGIN
    INSERT INTO money_by_hour_change VALUES (substr(OLD.paid_at, 1, 13), -OLD.amount, 0, -1);
END)sql"},
    {"money_payment_update_new", "TRIGGER", R"sql(AFTER UPDATE OF appointment_id, amount, paid_at ON payments
WHEN NOT EXISTS (SELECT 1 FROM appointments a JOIN staff s ON s.id = a.staff_id
                 WHERE a.id = NEW.appointment_id AND s.work_type = 'rent')
BEGIN
    INSERT INTO money_by_hour_change VALUES (substr(NEW.paid_at, 1, 13), NEW.amount, 0, 1);
END)sql"},
    // An appointment that comes to or leaves a renter takes its payments out of income or back.
    {"money_appointment_insert", "TRIGGER", R"sql(AFTER INSERT ON appointments
WHEN EXISTS (SELECT 1 FROM staff WHERE id = NEW.staff_id AND work_type = 'rent')
BEGIN
    INSERT INTO money_by_hour_change SELECT substr(paid_at, 1, 13), -SUM(amount), 0, -COUNT(*)
        FROM payments WHERE appointment_id = NEW.id GROUP BY 1;
END)sql"},
    {"money_appointment_delete", "TRIGGER", R"sql(AFTER DELETE ON appointments
WHEN EXISTS (SELECT 1 FROM staff WHERE id = OLD.staff_id AND work_type = 'rent')
BEGIN
    INSERT INTO money_by_hour_change SELECT substr(paid_at, 1, 13), SUM(amount), 0, COUNT(*)
        FROM payments WHERE appointment_id = OLD.id GROUP BY 1;
END)sql"},
    {"money_appointment_update_old", "TRIGGER", R"sql(AFTER UPDATE OF id, staff_id ON appointments
WHEN (NEW.id IS NOT OLD.id OR NEW.staff_id IS NOT OLD.staff_id)
    AND EXISTS (SELECT 1 FROM staff WHERE id = OLD.staff_id AND work_type = 'rent')
BEGIN
    INSERT INTO money_by_hour_change SELECT substr(paid_at, 1, 13), SUM(amount), 0, COUNT(*)
        FROM payments WHERE appointment_id = OLD.id GROUP BY 1;
END)sql"},
    {"money_appointment_update_new", "TRIGGER", R"sql(AFTER UPDATE OF id, staff_id ON appointments
WHEN (NEW.id IS NOT OLD.id OR NEW.staff_id IS NOT OLD.staff_id)
    AND EXISTS (SELECT 1 FROM staff WHERE id = NEW.staff_id AND work_type = 'rent')
BEGIN
    INSERT INTO money_by_hour_change SELECT substr(paid_at, 1, 13), -SUM(amount), 0, -COUNT(*)
        FROM payments WHERE appointment_id = NEW.id GROUP BY 1;
END)sql"},
    // A staff member's work type decides over the payments of their appointments, and their being
    // there over their salary and commission settlements.
    {"money_staff_insert", "TRIGGER", R"sql(AFTER INSERT ON staff BEGIN
    INSERT INTO money_by_hour_change SELECT substr(p.paid_at, 1, 13), -SUM(p.amount), 0, -COUNT(*)
        FROM appointments a JOIN payments p ON p.appointment_id = a.id
        WHERE NEW.work_type = 'rent' AND a.staff_id = NEW.id GROUP BY 1;
    INSERT INTO money_by_hour_change SELECT substr(paid_at, 1, 13), 0, SUM(amount), COUNT(*)
        FROM staff_settlements WHERE staff_id = NEW.id AND kind <> 'rent' GROUP BY 1;
END)sql"},
    {"money_staff_delete", "TRIGGER", R"sql(AFTER DELETE ON staff BEGIN
    INSERT INTO money_by_hour_change SELECT substr(p.paid_at, 1, 13), SUM(p.amount), 0, COUNT(*)
        FROM appointments a JOIN payments p ON p.appointment_id = a.id
        WHERE OLD.work_type = 'rent' AND a.staff_id = OLD.id GROUP BY 1;
    INSERT INTO money_by_hour_change SELECT substr(paid_at, 1, 13), 0, -SUM(amount), -COUNT(*)
        FROM staff_settlements WHERE staff_id = OLD.id AND kind <> 'rent' GROUP BY 1;
END)sql"},
    {"money_staff_update", "TRIGGER", R"sql(AFTER UPDATE OF id, work_type ON staff
WHEN NEW.id IS NOT OLD.id OR NEW.work_type IS NOT OLD.work_type
BEGIN
    INSERT INTO money_by_hour_change SELECT substr(p.paid_at, 1, 13), SUM(p.amount), 0, COUNT(*)
        FROM appointments a JOIN payments p ON p.appointment_id = a.id
        WHERE OLD.work_type = 'rent' AND a.staff_id = OLD.id GROUP BY 1;
    INSERT INTO money_by_hour_change SELECT substr(p.paid_at, 1, 13), -SUM(p.amount), 0, -COUNT(*)
        FROM appointments a JOIN payments p ON p.appointment_id = a.id
        WHERE NEW.work_type = 'rent' AND a.staff_id = NEW.id GROUP BY 1;
    INSERT INTO money_by_hour_change SELECT substr(paid_at, 1, 13), 0, -SUM(amount), -COUNT(*)
        FROM staff_settlements WHERE NEW.id IS NOT OLD.id AND staff_id = OLD.id AND kind <> 'rent'
        GROUP BY 1;
    INSERT INTO money_by_hour_change SELECT substr(paid_at, 1, 13), 0, SUM(amount), COUNT(*)
        FROM staff_settlements WHERE NEW.id IS NOT OLD.id AND staff_id = NEW.id AND kind <> 'rent'
        GROUP BY 1;
END)sql"},
    // A chair-rent settlement is income; any other is an expense while its staff member exists.
    {"money_settlement_insert", "TRIGGER", R"sql(AFTER INSERT ON staff_settlements BEGIN
    INSERT INTO money_by_hour_change SELECT substr(NEW.paid_at, 1, 13),
        CASE WHEN NEW.kind = 'rent' THEN NEW.amount ELSE 0 END,
        CASE WHEN NEW.kind = 'rent' THEN 0 ELSE NEW.amount END, 1
        WHERE NEW.kind = 'rent' OR EXISTS (SELECT 1 FROM staff WHERE id = NEW.staff_id);
END)sql"},
    {"money_settlement_delete", "TRIGGER", R"sql(AFTER DELETE ON staff_settlements BEGIN
    INSERT INTO money_by_hour_change SELECT substr(OLD.paid_at, 1, 13),
        CASE WHEN OLD.kind = 'rent' THEN -OLD.amount ELSE 0 END,
        CASE WHEN OLD.kind = 'rent' THEN 0 ELSE -OLD.amount END, -1
        WHERE OLD.kind = 'rent' OR EXISTS (SELECT 1 FROM staff WHERE id = OLD.staff_id);
END)sql"},
    {"money_settlement_update", "TRIGGER", R"sql(AFTER UPDATE OF staff_id, kind, amount, paid_at
ON staff_settlements BEGIN
    INSERT INTO money_by_hour_change SELECT substr(OLD.paid_at, 1, 13),
        CASE WHEN OLD.kind = 'rent' THEN -OLD.amount ELSE 0 END,
        CASE WHEN OLD.kind = 'rent' THEN 0 ELSE -OLD.amount END, -1
        WHERE OLD.kind = 'rent' OR EXISTS (SELECT 1 FROM staff WHERE id = OLD.staff_id);
    INSERT INTO money_by_hour_change SELECT substr(NEW.paid_at, 1, 13),
        CASE WHEN NEW.kind = 'rent' THEN NEW.amount ELSE 0 END,
        CASE WHEN NEW.kind = 'rent' THEN 0 ELSE NEW.amount END, 1
        WHERE NEW.kind = 'rent' OR EXISTS (SELECT 1 FROM staff WHERE id = NEW.staff_id);
END)sql"},
    {"money_expense_insert", "TRIGGER", R"sql(AFTER INSERT ON expenses BEGIN
    INSERT INTO money_by_hour_change VALUES (substr(NEW.expense_at, 1, 13), 0, NEW.amount, 1);
END)sql"},
    {"money_expense_delete", "TRIGGER", R"sql(AFTER DELETE ON expenses BEGIN
    INSERT INTO money_by_hour_change VALUES (substr(OLD.expense_at, 1, 13), 0, -OLD.amount, -1);
END)sql"},
    {"money_expense_update", "TRIGGER", R"sql(AFTER UPDATE OF amount, expense_at ON expenses BEGIN
    INSERT INTO money_by_hour_change VALUES (substr(OLD.expense_at, 1, 13), 0, -OLD.amount, -1);
    INSERT INTO money_by_hour_change VALUES (substr(NEW.expense_at, 1, 13), 0, NEW.amount, 1);
END)sql"},
    // What each customer paid the salon (salon_payments' rows of the customer), kept up to date by
    // triggers like money_by_hour, so the club list reads one row per customer instead of every
    // payment. A customer whose payments are all gone keeps a row of 0.
    {"customer_paid", "TABLE", R"sql((
    customer_id INTEGER PRIMARY KEY,
    paid INTEGER NOT NULL DEFAULT 0
))sql"},
    // Rows inserted here are added to their customer; a row without a customer is passed over.
    {"customer_paid_change", "VIEW", "AS SELECT customer_id, paid FROM customer_paid WHERE 0"},
    {"customer_paid_apply", "TRIGGER", R"sql(INSTEAD OF INSERT ON customer_paid_change
WHEN NEW.customer_id IS NOT NULL
BEGIN
    INSERT OR IGNORE INTO customer_paid(customer_id) VALUES (NEW.customer_id);
    UPDATE customer_paid SET paid = paid + NEW.paid WHERE customer_id = NEW.customer_id;
END)sql"},
    // A payment counts unless its appointment's staff member pays chair rent.
    {"customer_paid_payment_insert", "TRIGGER", R"sql(AFTER INSERT ON payments
WHEN NEW.customer_id IS NOT NULL
    AND NOT EXISTS (SELECT 1 FROM appointments a JOIN staff s ON s.id = a.staff_id
                    WHERE a.id = NEW.appointment_id AND s.work_type = 'rent')
BEGIN
    INSERT INTO customer_paid_change VALUES (NEW.customer_id, NEW.amount);
END)sql"},
    {"customer_paid_payment_delete", "TRIGGER", R"sql(AFTER DELETE ON payments
WHEN OLD.customer_id IS NOT NULL
    AND NOT EXISTS (SELECT 1 FROM appointments a JOIN staff s ON s.id = a.staff_id
                    WHERE a.id = OLD.appointment_id AND s.work_type = 'rent')
BEGIN
    INSERT INTO customer_paid_change VALUES (OLD.customer_id, -OLD.amount);
END)sql"},
    {"customer_paid_payment_update_old", "TRIGGER", R"sql(AFTER UPDATE OF customer_id, appointment_id, amount
ON payments
WHEN OLD.customer_id IS NOT NULL
    AND NOT EXISTS (SELECT 1 FROM appointments a JOIN staff s ON s.id = a.staff_id
                    WHERE a.id = OLD.appointment_id AND s.work_type = 'rent')
BEGIN
    INSERT INTO customer_paid_change VALUES (OLD.customer_id, -OLD.amount);
END)sql"},
    {"customer_paid_payment_update_new", "TRIGGER", R"sql(AFTER UPDATE OF customer_id, appointment_id, amount
ON payments
WHEN NEW.customer_id IS NOT NULL
    AND NOT EXISTS (SELECT 1 FROM appointments a JOIN staff s ON s.id = a.staff_id
                    WHERE a.id = NEW.appointment_id AND s.work_type = 'rent')
BEGIN
    INSERT INTO customer_paid_change VALUES (NEW.customer_id, NEW.amount);
END)sql"},
    // An appointment that comes to or leaves a renter takes its payments out of the totals or back.
    {"customer_paid_appointment_insert", "TRIGGER", R"sql(AFTER INSERT ON appointments
WHEN EXISTS (SELECT 1 FROM staff WHERE id = NEW.staff_id AND work_type = 'rent')
BEGIN
    INSERT INTO customer_paid_change SELECT customer_id, -SUM(amount)
        FROM payments WHERE appointment_id = NEW.id GROUP BY customer_id;
END)sql"},
    {"customer_paid_appointment_delete", "TRIGGER", R"sql(AFTER DELETE ON appointments
WHEN EXISTS (SELECT 1 FROM staff WHERE id = OLD.staff_id AND work_type = 'rent')
BEGIN
    INSERT INTO customer_paid_change SELECT customer_id, SUM(amount)
        FROM payments WHERE appointment_id = OLD.id GROUP BY customer_id;
END)sql"},
    {"customer_paid_appointment_update_old", "TRIGGER", R"sql(AFTER UPDATE OF id, staff_id ON appointments
WHEN (NEW.id IS NOT OLD.id OR NEW.staff_id IS NOT OLD.staff_id)
    AND EXISTS (SELECT 1 FROM staff WHERE id = OLD.staff_id AND work_type = 'rent')
BEGIN
    INSERT INTO customer_paid_change SELECT customer_id, SUM(amount)
        FROM payments WHERE appointment_id = OLD.id GROUP BY customer_id;
END)sql"},
    {"customer_paid_appointment_update_new", "TRIGGER", R"sql(AFTER UPDATE OF id, staff_id ON appointments
WHEN (NEW.id IS NOT OLD.id OR NEW.staff_id IS NOT OLD.staff_id)
    AND EXISTS (SELECT 1 FROM staff WHERE id = NEW.staff_id AND work_type = 'rent')
BEGIN
    INSERT INTO customer_paid_change SELECT customer_id, -SUM(amount)
        FROM payments WHERE appointment_id = NEW.id GROUP BY customer_id;
END)sql"},
    // A staff member's work type decides over the payments of their appointments.
    {"customer_paid_staff_insert", "TRIGGER", R"sql(AFTER INSERT ON staff WHEN NEW.work_type = 'rent' BEGIN
    INSERT INTO customer_paid_change SELECT p.customer_id, -SUM(p.amount)
        FROM appointments a JOIN payments p ON p.appointment_id = a.id
        WHERE a.staff_id = NEW.id GROUP BY p.customer_id;
END)sql"},
    {"customer_paid_staff_delete", "TRIGGER", R"sql(AFTER DELETE ON staff WHEN OLD.work_type = 'rent' BEGIN
    INSERT INTO customer_paid_change SELECT p.customer_id, SUM(p.amount)
        FROM appointments a JOIN payments p ON p.appointment_id = a.id
        WHERE a.staff_id = OLD.id GROUP BY p.customer_id;
END)sql"},
    {"customer_paid_staff_update", "TRIGGER", R"sql(AFTER UPDATE OF id, work_type ON staff
WHEN NEW.id IS NOT OLD.id OR NEW.work_type IS NOT OLD.work_type
BEGIN
    INSERT INTO customer_paid_change SELECT p.customer_id, SUM(p.amount)
        FROM appointments a JOIN payments p ON p.appointment_id = a.id
        WHERE OLD.work_type = 'rent' AND a.staff_id = OLD.id GROUP BY p.customer_id;
    INSERT INTO customer_paid_change SELECT p.customer_id, -SUM(p.amount)
        FROM appointments a JOIN payments p ON p.appointment_id = a.id
        WHERE NEW.work_type = 'rent' AND a.staff_id = NEW.id GROUP BY p.customer_id;
END)sql"},
    // The open package debts: each sold package whose catalogue price its package payments have not
    // reached, with what they came to, kept up to date by triggers like the open service debts below.
    {"open_package_debts", "TABLE", R"sql((
    package_id INTEGER PRIMARY KEY,
    paid INTEGER NOT NULL
))sql"},
    // A sold package's id inserted here is looked at afresh, as with the service debts.
    {"open_package_debts_check", "VIEW", "AS SELECT package_id FROM open_package_debts WHERE 0"},
    {"open_package_debts_apply", "TRIGGER", R"sql(INSTEAD OF INSERT ON open_package_debts_check
WHEN NEW.package_id IS NOT NULL
BEGIN
    DELETE FROM open_package_debts WHERE package_id = NEW.package_id;
    INSERT INTO open_package_debts(package_id, paid)
    SELECT cp.id, p.paid FROM customer_packages cp JOIN commercial_packages pk ON pk.id = cp.package_id,
        (SELECT COALESCE(SUM(amount), 0) AS paid FROM payments
         WHERE source_type = 'package' AND source_id = NEW.package_id) p
    WHERE cp.id = NEW.package_id AND pk.price > p.paid;
END)sql"},
    {"open_package_debts_payment_insert", "TRIGGER", R"sql(AFTER INSERT ON payments
WHEN NEW.source_type = 'package'
BEGIN
    INSERT INTO open_package_debts_check VALUES (NEW.source_id);
END)sql"},
    {"open_package_debts_payment_delete", "TRIGGER", R"sql(AFTER DELETE ON payments
WHEN OLD.source_type = 'package'
BEGIN
    INSERT INTO open_package_debts_check VALUES (OLD.source_id);
END)sql"},
    {"open_package_debts_payment_update", "TRIGGER", R"sql(AFTER UPDATE OF source_type, source_id, amount
ON payments BEGIN
    INSERT INTO open_package_debts_check SELECT OLD.source_id WHERE OLD.source_type = 'package';
    INSERT INTO open_package_debts_check SELECT NEW.source_id WHERE NEW.source_type = 'package';
END)sql"},
    {"open_package_debts_sale_insert", "TRIGGER", R"sql(AFTER INSERT ON customer_packages BEGIN
    INSERT INTO open_package_debts_check VALUES (NEW.id);
END)sql"},
    {"open_package_debts_sale_delete", "TRIGGER", R"sql(AFTER DELETE ON customer_packages BEGIN
    DELETE FROM open_package_debts WHERE package_id = OLD.id;
END)sql"},
    {"open_package_debts_sale_update", "TRIGGER", R"sql(AFTER UPDATE OF id, package_id
ON customer_packages BEGIN
    INSERT INTO open_package_debts_check VALUES (OLD.id);
    INSERT INTO open_package_debts_check SELECT NEW.id WHERE NEW.id IS NOT OLD.id;
END)sql"},
    // A catalogue package that comes, goes or changes its price takes its sales with it.
    {"open_package_debts_catalogue_insert", "TRIGGER", R"sql(AFTER INSERT ON commercial_packages BEGIN
    INSERT INTO open_package_debts_check SELECT id FROM customer_packages WHERE package_id = NEW.id;
END)sql"},
    {"open_package_debts_catalogue_delete", "TRIGGER", R"sql(AFTER DELETE ON commercial_packages BEGIN
    INSERT INTO open_package_debts_check SELECT id FROM customer_packages WHERE package_id = OLD.id;
END)sql"},
    {"open_package_debts_catalogue_update", "TRIGGER", R"sql(AFTER UPDATE OF id, price
ON commercial_packages BEGIN
    INSERT INTO open_package_debts_check SELECT id FROM customer_packages
        WHERE package_id IN (OLD.id, NEW.id);
END)sql"},
    // The open service debts: each done appointment not yet paid in full, with what its service
    // payments came to, kept up to date by triggers like money_by_hour, so the open debts read a few
    // rows instead of every appointment and payment. An appointment of chair-rent staff owes the
    // salon nothing.
    {"open_service_debts", "TABLE", R"sql((
    appointment_id INTEGER PRIMARY KEY,
    paid INTEGER NOT NULL
))sql"},
    // An appointment id inserted here is looked at afresh: its row is dropped, then made again
    // while it is still open.
    {"open_service_debts_check", "VIEW", "AS SELECT appointment_id FROM open_service_debts WHERE 0"},
    {"open_service_debts_apply", "TRIGGER", R"sql(INSTEAD OF INSERT ON open_service_debts_check
WHEN NEW.appointment_id IS NOT NULL
BEGIN
    DELETE FROM open_service_debts WHERE appointment_id = NEW.appointment_id;
    INSERT INTO open_service_debts(appointment_id, paid)
    SELECT a.id, p.paid FROM appointments a,
        (SELECT COALESCE(SUM(amount), 0) AS paid FROM payments
         WHERE source_type = 'service' AND appointment_id = NEW.appointment_id) p
    WHERE a.id = NEW.appointment_id AND a.status = 'done' AND a.total_amount > p.paid
        AND NOT EXISTS (SELECT 1 FROM staff rs WHERE rs.id = a.staff_id AND rs.work_type = 'rent');
END)sql"},
    {"open_debts_payment_insert", "TRIGGER", R"sql(AFTER INSERT ON payments BEGIN
    INSERT INTO open_service_debts_check VALUES (NEW.appointment_id);
END)sql"},
    {"open_debts_payment_delete", "TRIGGER", R"sql(AFTER DELETE ON payments BEGIN
    INSERT INTO open_service_debts_check VALUES (OLD.appointment_id);
END)sql"},
    {"open_debts_payment_update", "TRIGGER", R"sql(AFTER UPDATE OF appointment_id, source_type, amount
ON payments BEGIN
    INSERT INTO open_service_debts_check VALUES (OLD.appointment_id);
    INSERT INTO open_service_debts_check SELECT NEW.appointment_id
        WHERE NEW.appointment_id IS NOT OLD.appointment_id;
END)sql"},
    {"open_debts_appointment_insert", "TRIGGER", R"sql(AFTER INSERT ON appointments
WHEN NEW.status = 'done'
BEGIN
    INSERT INTO open_service_debts_check VALUES (NEW.id);
END)sql"},
    {"open_debts_appointment_delete", "TRIGGER", R"sql(AFTER DELETE ON appointments BEGIN
    DELETE FROM open_service_debts WHERE appointment_id = OLD.id;
END)sql"},
    {"open_debts_appointment_update", "TRIGGER", R"sql(AFTER UPDATE OF id, status, total_amount, staff_id
ON appointments BEGIN
    INSERT INTO open_service_debts_check VALUES (OLD.id);
    INSERT INTO open_service_debts_check SELECT NEW.id WHERE NEW.id IS NOT OLD.id;
END)sql"},
    // A staff member who comes to or leaves chair rent takes their done appointments out of the
    // debts or back.
    {"open_debts_staff_insert", "TRIGGER", R"sql(AFTER INSERT ON staff WHEN NEW.work_type = 'rent' BEGIN
    INSERT INTO open_service_debts_check SELECT id FROM appointments
        WHERE staff_id = NEW.id AND status = 'done';
END)sql"},
    {"open_debts_staff_delete", "TRIGGER", R"sql(AFTER DELETE ON staff WHEN OLD.work_type = 'rent' BEGIN
    INSERT INTO open_service_debts_check SELECT id FROM appointments
        WHERE staff_id = OLD.id AND status = 'done';
END)sql"},
    {"open_debts_staff_update", "TRIGGER", R"sql(AFTER UPDATE OF id, work_type ON staff
WHEN NEW.id IS NOT OLD.id OR (NEW.work_type = 'rent') IS NOT (OLD.work_type = 'rent')
BEGIN
    INSERT INTO open_service_debts_check SELECT id FROM appointments
        WHERE staff_id IN (OLD.id, NEW.id) AND status = 'done';
END)sql"},
    // Each customer's done visits: how many, the last one's time and the title of its last service
    // line (of visits at the same moment, the later made; none without a line), and what they came
    // to, in all and without chair-rent staff's. Kept up to date by triggers, so the follow-up list
    // and the return campaign read one row per customer instead of every visit. A customer without a
    // done visit has no row.
    {"customer_visits", "TABLE", R"sql((
    customer_id INTEGER PRIMARY KEY,
    visits INTEGER NOT NULL,
    last_visit TEXT NOT NULL,
    last_service TEXT,
    total_value INTEGER NOT NULL,
    service_total INTEGER NOT NULL
))sql"},
    {"idx_customer_visits_last", "INDEX", "ON customer_visits(last_visit)"},
    // A customer id inserted here has their row made afresh from their done visits.
    {"customer_visits_check", "VIEW", "AS SELECT customer_id FROM customer_visits WHERE 0"},
    {"customer_visits_apply", "TRIGGER", R"sql(INSTEAD OF INSERT ON customer_visits_check
WHEN NEW.customer_id IS NOT NULL
BEGIN
    DELETE FROM customer_visits WHERE customer_id = NEW.customer_id;
    INSERT INTO customer_visits(customer_id, visits, last_visit, last_service, total_value, service_total)
    SELECT a.customer_id, COUNT(*), MAX(a.start_at),
        (SELECT s.title_snapshot FROM appointment_services s
         WHERE s.appointment_id = (SELECT l.id FROM appointments l
                                   WHERE l.customer_id = NEW.customer_id AND l.status = 'done'
                                   ORDER BY l.start_at DESC, l.id DESC LIMIT 1)
         ORDER BY s.id DESC LIMIT 1),
        SUM(a.total_amount), SUM(CASE WHEN s.work_type = 'rent' THEN 0 ELSE a.total_amount END)
    FROM appointments a LEFT JOIN staff s ON s.id = a.staff_id
    WHERE a.customer_id = NEW.customer_id AND a.status = 'done'
    GROUP BY a.customer_id;
END)sql"},
    {"customer_visits_appointment_insert", "TRIGGER", R"sql(AFTER INSERT ON appointments
WHEN NEW.status = 'done'
BEGIN
    INSERT INTO customer_visits_check VALUES (NEW.customer_id);
END)sql"},
    {"customer_visits_appointment_delete", "TRIGGER", R"sql(AFTER DELETE ON appointments
WHEN OLD.status = 'done'
BEGIN
    INSERT INTO customer_visits_check VALUES (OLD.customer_id);
END)sql"},
    {"customer_visits_appointment_update", "TRIGGER", R"sql(AFTER UPDATE OF id, customer_id, status, start_at,
total_amount, staff_id ON appointments
WHEN OLD.status = 'done' OR NEW.status = 'done'
BEGIN
    INSERT INTO customer_visits_check VALUES (OLD.customer_id);
    INSERT INTO customer_visits_check SELECT NEW.customer_id WHERE NEW.customer_id IS NOT OLD.customer_id;
END)sql"},
    // A service line of a done visit may be its customer's last service.
    {"customer_visits_line_insert", "TRIGGER", R"sql(AFTER INSERT ON appointment_services BEGIN
    INSERT INTO customer_visits_check SELECT customer_id FROM appointments
        WHERE id = NEW.appointment_id AND status = 'done';
END)sql"},
    {"customer_visits_line_delete", "TRIGGER", R"sql(AFTER DELETE ON appointment_services BEGIN
    INSERT INTO customer_visits_check SELECT customer_id FROM appointments
        WHERE id = OLD.appointment_id AND status = 'done';
END)sql"},
    {"customer_visits_line_update", "TRIGGER", R"sql(AFTER UPDATE OF id, appointment_id, title_snapshot
ON appointment_services BEGIN
    INSERT INTO customer_visits_check SELECT DISTINCT customer_id FROM appointments
        WHERE id IN (OLD.appointment_id, NEW.appointment_id) AND status = 'done';
END)sql"},
    // A staff member who comes to or leaves chair rent changes their customers' sums without rent.
    {"customer_visits_staff_insert", "TRIGGER", R"sql(AFTER INSERT ON staff WHEN NEW.work_type = 'rent' BEGIN
    INSERT INTO customer_visits_check SELECT DISTINCT customer_id FROM appointments
        WHERE staff_id = NEW.id AND status = 'done';
END)sql"},
    {"customer_visits_staff_delete", "TRIGGER", R"sql(AFTER DELETE ON staff WHEN OLD.work_type = 'rent' BEGIN
    INSERT INTO customer_visits_check SELECT DISTINCT customer_id FROM appointments
        WHERE staff_id = OLD.id AND status = 'done';
END)sql"},
    {"customer_visits_staff_update", "TRIGGER", R"sql(AFTER UPDATE OF id, work_type ON staff
WHEN NEW.id IS NOT OLD.id OR (NEW.work_type = 'rent') IS NOT (OLD.work_type = 'rent')
BEGIN
    INSERT INTO customer_visits_check SELECT DISTINCT customer_id FROM appointments
        WHERE staff_id IN (OLD.id, NEW.id) AND status = 'done';
END)sql"},
};

// Columns that reach older files by "ALTER TABLE ... ADD COLUMN".
struct AddedColumn {
    // Together with column it forms the key that addedColumn() looks for. The same column name may
    // therefore stand under several tables.
    std::string_view table;
    std::string_view column;
    // The type and constraints put after the column's name. SQLite fills existing rows with the
    // default, so a NOT NULL column needs a default that isn't null, and a column with REFERENCES
    // has to default to NULL while foreign keys are enforced.
    std::string_view definition;
};

// The payments, appointments and staff columns also stand in their tables' bodies in kObjects, so
// both definitions have to change together. The inventory_moves columns stand here alone, and a
// new file gets them through createInventoryAccounting as well. ADD COLUMN can't carry UNIQUE,
// which is why the rule of one reversal per move is kept by the index idx_inventory_reversal
// rather than by the definition of reverses_move_id.
constexpr AddedColumn kAddedColumns[] = {
    {"payments", "source_type", "TEXT NOT NULL DEFAULT 'service'"},
    {"payments", "source_id", "INTEGER"},
    {"appointments", "discount_amount", "INTEGER NOT NULL DEFAULT 0"},
    {"appointments", "discount_code", "TEXT NOT NULL DEFAULT ''"},
    {"staff", "work_type", "TEXT NOT NULL DEFAULT 'percent'"},
    {"staff", "monthly_rent", "INTEGER NOT NULL DEFAULT 0"},
    {"staff", "fixed_salary", "INTEGER NOT NULL DEFAULT 0"},
    {"inventory_moves", "appointment_id", "INTEGER REFERENCES appointments(id)"},
    {"inventory_moves", "appointment_service_id", "INTEGER REFERENCES appointment_services(id)"},
    {"inventory_moves", "reason", "TEXT NOT NULL DEFAULT 'legacy'"},
    {"inventory_moves", "reverses_move_id", "INTEGER REFERENCES inventory_moves(id)"},
};

// A first value for one row of app_settings. seedSettings writes it while the key is absent, so it
// acts as a default and not as a value that is enforced later.
struct SeedSetting {
    std::string_view key;
    // Numbers and switches are held as text too, because the value column of app_settings is TEXT:
    // the opening hour is stored as "9".
    std::string_view value;
};

// Listing a key here does not write it; a caller of seedSettings has to name it, as createSchema
// does. Changing a value here affects files that don't have the key yet, while a stored setting
// keeps what it has. The campaign keys end in the stage's number of days (30, 60 or 90), one
// template and one discount for each stage, and "{name}" is stored as plain text within the
// template.
constexpr SeedSetting kSeeds[] = {
    {"loyalty_spend_per_point", "100000"},
    {"loyalty_point_value", "1000"},
    {"opening_hour", "9"},
    {"closing_hour", "21"},
    {"closed_weekdays", ""},
    {"return_campaign_message_30",
     "{name} عزیز، مدتی است افتخار دیدارتان را نداشتهایم. برای رزرو مجدد خوشحال میشویم دوباره میزبان شما "
     "باشیم."},
    {"return_campaign_message_60",
     "{name} عزیز، دلمان برای دیدارتان تنگ شده. برای رزرو نوبت جدید خوشحال میشویم دوباره میزبان شما باشیم."},
    {"return_campaign_message_90",
     "{name} عزیز، مدت زیادی از آخرین مراجعه شما گذشته است. خوشحال میشویم دوباره در خدمتتان باشیم."},
    {"return_campaign_discount_30", "0"},
    {"return_campaign_discount_60", "0"},
    {"return_campaign_discount_90", "0"},
    {"booking_slug", ""},
    {"booking_salon_name", "ژوک"},
    {"booking_enabled", "0"},
    {"booking_service_ids", ""},
};

// The note under which consumption moves were recorded before they carried an appointment link.
constexpr std::string_view kLegacyConsumptionNote = "مصرف خودکار برای نوبت #";

// Turns the schema's literals into the QString form that the executor takes. They are read as
// UTF-8 because several hold Persian words, in default values, in the salon_expenses view and in
// the templates.
QString text(std::string_view utf8) {
    // The length is passed on because a string_view carries its own end and does not promise a
    // closing zero byte.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Finds the entry by a linear search, which is short enough for the few calls made while a file is
// set up. The reference points into the constexpr table, so it stays valid for the program's whole
// run.
const SchemaObject& object(std::string_view name) {
    for (const SchemaObject& entry : kObjects) {
        if (entry.name == name) {
            return entry;
        }
    }
    // An unknown name is a slip in the lists of this code, not bad data in the file. Throwing here
    // stops the work before any SQL is sent for that name, though the objects made earlier in the
    // same call have already been created.
    throw AppError::argument(QStringLiteral("نام ناشناخته در طرح پایگاه داده: %1").arg(text(name)));
}

// With ifNotExists an object of that name that is already there is left as it is, even when its
// body differs. Without it SQLite reports an error for an existing name, which suits callers that
// expect a clean place. Within this function the parameter hides the lookup function object().
void create(SqlExecutor& db, const SchemaObject& object, bool ifNotExists) {
    // The four parts go in with one arg() call, which replaces the markers in a single pass, so a
    // percent sign and digit inside a body could not be taken for a marker. The optional part
    // brings its own trailing space: idx_customers_name becomes "CREATE INDEX IF NOT EXISTS
    // idx_customers_name ON customers(name)".
    db.execute(QStringLiteral("CREATE %1 %2%3 %4")
                   .arg(text(object.kind), ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString(),
                        text(object.name), text(object.body)));
}

// Both parts have to match: ("staff", "monthly_rent") is found, while ("payments", "monthly_rent")
// goes through the whole list and throws.
const AddedColumn& addedColumn(std::string_view table, std::string_view column) {
    for (const AddedColumn& entry : kAddedColumns) {
        if (entry.table == table && entry.column == column) {
            return entry;
        }
    }
    // Reached for a pair that is not in kAddedColumns, even if the file's table already has such a
    // column, because addMissingColumns looks the definition up before it checks what is present.
    throw AppError::argument(
        QStringLiteral("ستون ناشناخته در طرح پایگاه داده: %1.%2").arg(text(table), text(column)));
}

// Gives the default of one setting. The stored value is not consulted; keeping a value that exists
// is left to the INSERT OR IGNORE in seedSettings.
const SeedSetting& seed(std::string_view key) {
    for (const SeedSetting& entry : kSeeds) {
        if (entry.key == key) {
            return entry;
        }
    }
    // Stops a caller that names a key without a default, rather than storing an empty one. Keys
    // seeded earlier in the same call have been inserted by then, and whether they stay depends on
    // the caller's transaction.
    throw AppError::argument(QStringLiteral("تنظیم ناشناخته در طرح پایگاه داده: %1").arg(text(key)));
}

// Consumption moves from before the appointment links: the appointment comes from the note, which
// must be exactly the note text followed by an existing appointment's id.
void linkLegacyConsumptionMoves(SqlExecutor& db) {
    const QString note = text(kLegacyConsumptionNote);
    // substr() counts from 1, so the id begins one place after the note text. The text has 23
    // characters including the final "#", which gives 24: from a note ending in "#57",
    // substr(note, 24) yields "57".
    const qint64 idStart = note.toUcs4().size() + 1;  // SQLite counts characters, not UTF-16 units
    // The three idStart values fill the substr() calls in order and the note text fills the
    // comparison. CAST accepts a number with something after it, so "57x" would read as 57;
    // comparing the whole note with the text joined to a.id rejects that, and "057" as well. The
    // inner queries write inventory_moves.note in full because appointments has a note column of
    // its own. An appointment without service lines leaves appointment_service_id NULL. Linked
    // moves get the reason 'service', so a second run passes them over.
    db.rawUpdate(QStringLiteral(R"sql(UPDATE inventory_moves SET
    appointment_id = CAST(substr(note, ?) AS INTEGER),
    appointment_service_id = (
        SELECT MIN(s.id) FROM appointment_services s
        WHERE s.appointment_id = CAST(substr(inventory_moves.note, ?) AS INTEGER)),
    reason = 'service'
WHERE type = 'out' AND reason = 'legacy'
  AND EXISTS (
        SELECT 1 FROM appointments a
        WHERE a.id = CAST(substr(inventory_moves.note, ?) AS INTEGER)
          AND inventory_moves.note = ? || a.id))sql"),
                 {idStart, idStart, idStart, note});
}

// A table of figures kept up to date by triggers: its objects in creation order (the table first,
// then the view its triggers insert changes into, then the triggers) and the statement that fills
// the table afresh from the base tables once they all exist.
struct KeptFigures {
    // A view of one of the constexpr arrays below, which live as long as the program. rebuild()
    // creates in this order and drops in the reverse, and complete() expects to find as many
    // objects as there are names, so a name may stand here once only.
    std::span<const std::string_view> objects;
    // Expects an empty table and its finished triggers. It either inserts the rows directly or
    // inserts ids into the check view, which lets the INSTEAD OF trigger work out each row.
    std::string_view fill;
};

// These triggers apply differences. Changing a payment from 500 to 700 within one hour adds -500
// with -1 entry, then 700 with +1, so income rises by 200 and entries stays the same. The old and
// new halves test chair rent separately, so a payment moved away from a renter's appointment is
// added without having been subtracted. GROUP BY in the triggers' sums makes an appointment
// without payments yield no row instead of one with a NULL hour. An hour whose rows are all gone
// stays with 0 entries until the next rebuild.
constexpr std::string_view kMoneyByHourObjects[] = {"money_by_hour",
                                                    "money_by_hour_change",
                                                    "money_by_hour_apply",
                                                    "money_payment_insert",
                                                    "money_payment_delete",
                                                    "money_payment_update_old",
                                                    "money_payment_update_new",
                                                    "money_appointment_insert",
                                                    "money_appointment_delete",
                                                    "money_appointment_update_old",
                                                    "money_appointment_update_new",
                                                    "money_staff_insert",
                                                    "money_staff_delete",
                                                    "money_staff_update",
                                                    "money_settlement_insert",
                                                    "money_settlement_delete",
                                                    "money_settlement_update",
                                                    "money_expense_insert",
                                                    "money_expense_delete",
                                                    "money_expense_update"};

// The money of the two views per hour.
constexpr KeptFigures kMoneyByHour{kMoneyByHourObjects,
                                   R"sql(INSERT INTO money_by_hour(hour, income, expense, entries)
SELECT hour, SUM(income), SUM(expense), COUNT(*) FROM (
    SELECT substr(paid_at, 1, 13) AS hour, amount AS income, 0 AS expense FROM salon_payments
    UNION ALL
    SELECT substr(expense_at, 1, 13), 0, amount FROM salon_expenses)
WHERE hour IS NOT NULL GROUP BY hour)sql"};

// Works by differences like the hourly money, but keyed by customer, so a change of paid_at alone
// needs no trigger. If a payment of 300 moves from customer 4 to customer 9, the old half adds
// -300 to customer 4 and the new half 300 to customer 9. Chair-rent settlements have a NULL
// customer in salon_payments, which the fill leaves out, just as the apply trigger passes over a
// NULL customer. The rent condition in the payment triggers has to agree with the one in
// salon_payments, or kept and rebuilt totals would drift apart.
constexpr std::string_view kCustomerPaidObjects[] = {"customer_paid",
                                                     "customer_paid_change",
                                                     "customer_paid_apply",
                                                     "customer_paid_payment_insert",
                                                     "customer_paid_payment_delete",
                                                     "customer_paid_payment_update_old",
                                                     "customer_paid_payment_update_new",
                                                     "customer_paid_appointment_insert",
                                                     "customer_paid_appointment_delete",
                                                     "customer_paid_appointment_update_old",
                                                     "customer_paid_appointment_update_new",
                                                     "customer_paid_staff_insert",
                                                     "customer_paid_staff_delete",
                                                     "customer_paid_staff_update"};

// What each customer paid the salon.
constexpr KeptFigures kCustomerPaid{kCustomerPaidObjects, R"sql(INSERT INTO customer_paid(customer_id, paid)
SELECT customer_id, SUM(amount) FROM salon_payments WHERE customer_id IS NOT NULL
GROUP BY customer_id)sql"};

// These triggers send ids rather than differences, and the apply trigger works the row out again,
// so checking an id twice does no harm. With a price of 1000 and 400 paid the row holds 400; a
// further 600 makes 1000 > 1000 false, and the row is not made again. Since the sale is joined to
// its catalogue entry, a sale whose catalogue package was deleted has no row, and a price change
// has all sales of that package checked.
constexpr std::string_view kOpenPackageDebtsObjects[] = {"open_package_debts",
                                                         "open_package_debts_check",
                                                         "open_package_debts_apply",
                                                         "open_package_debts_payment_insert",
                                                         "open_package_debts_payment_delete",
                                                         "open_package_debts_payment_update",
                                                         "open_package_debts_sale_insert",
                                                         "open_package_debts_sale_delete",
                                                         "open_package_debts_sale_update",
                                                         "open_package_debts_catalogue_insert",
                                                         "open_package_debts_catalogue_delete",
                                                         "open_package_debts_catalogue_update"};

// The sold packages not yet paid up to their catalogue price, made by the rule that keeps them.
constexpr KeptFigures kOpenPackageDebts{
    kOpenPackageDebtsObjects, "INSERT INTO open_package_debts_check SELECT id FROM customer_packages"};

// The payment triggers check the appointment whatever the payment's source type is, because the
// apply trigger sums the 'service' payments itself. A done appointment of 500 with 200 paid has a
// row holding 200; once payments reach 500 the row is gone, and a total of 0 without payments
// makes none. The condition stands both in open_service_debts_apply and in the fill below (done,
// total above paid, no chair rent), so a change to one has to be made in the other.
constexpr std::string_view kOpenServiceDebtsObjects[] = {"open_service_debts",
                                                         "open_service_debts_check",
                                                         "open_service_debts_apply",
                                                         "open_debts_payment_insert",
                                                         "open_debts_payment_delete",
                                                         "open_debts_payment_update",
                                                         "open_debts_appointment_insert",
                                                         "open_debts_appointment_delete",
                                                         "open_debts_appointment_update",
                                                         "open_debts_staff_insert",
                                                         "open_debts_staff_delete",
                                                         "open_debts_staff_update"};

// The done appointments not yet paid in full, in one pass: checked one by one, the many done visits
// of a large salon would hold its first opening for seconds.
constexpr KeptFigures kOpenServiceDebts{kOpenServiceDebtsObjects,
                                        R"sql(INSERT INTO open_service_debts(appointment_id, paid)
SELECT a.id, COALESCE(sp.paid, 0) FROM appointments a
LEFT JOIN (SELECT appointment_id, SUM(amount) AS paid FROM payments
           WHERE source_type = 'service' AND appointment_id IS NOT NULL GROUP BY appointment_id) sp
    ON sp.appointment_id = a.id
WHERE a.status = 'done' AND a.total_amount > COALESCE(sp.paid, 0)
    AND NOT EXISTS (SELECT 1 FROM staff rs WHERE rs.id = a.staff_id AND rs.work_type = 'rent'))sql"};

// A customer's row is worked out anew at each check, since a difference could not tell which visit
// becomes the last one when the latest is deleted. Two done visits, 300 with a commission-paid
// staff member and 200 with a chair-rent one, give visits 2, total_value 500 and service_total
// 300. The index on last_visit belongs to the list because it disappears with its table; standing
// after the table, it is made again by each rebuild.
constexpr std::string_view kCustomerVisitsObjects[] = {"customer_visits",
                                                       "idx_customer_visits_last",
                                                       "customer_visits_check",
                                                       "customer_visits_apply",
                                                       "customer_visits_appointment_insert",
                                                       "customer_visits_appointment_delete",
                                                       "customer_visits_appointment_update",
                                                       "customer_visits_line_insert",
                                                       "customer_visits_line_delete",
                                                       "customer_visits_line_update",
                                                       "customer_visits_staff_insert",
                                                       "customer_visits_staff_delete",
                                                       "customer_visits_staff_update"};

// Each customer's done visits, made by the rule that keeps them.
constexpr KeptFigures kCustomerVisits{
    kCustomerVisitsObjects,
    "INSERT INTO customer_visits_check SELECT DISTINCT customer_id FROM appointments WHERE status = 'done'"};

// Both ensureKeptFigures and rebuildKeptFigures walk this list, so a new kept table has to be
// added here as well as to kObjects. The order is free: no fill reads another kept table, and the
// fills write to kept tables or their views, not to the base tables the triggers watch.
constexpr const KeptFigures* kKeptFigures[] = {&kMoneyByHour, &kCustomerPaid, &kOpenServiceDebts,
                                               &kOpenPackageDebts, &kCustomerVisits};

// Makes the figures afresh from the base tables, with the triggers that keep them.
void rebuild(SqlExecutor& db, const KeptFigures& figures) {
    // Last made, first dropped: the triggers, the view, then the table.
    for (auto name = figures.objects.rbegin(); name != figures.objects.rend(); ++name) {
        // Looked up for its kind, which the DROP statement has to state. A name that is not in
        // kObjects throws here, before that object is dropped.
        const SchemaObject& entry = object(*name);
        // IF EXISTS lets this run on a file that has none of the objects or just some of them.
        // SQLite also removes the triggers and indexes of a table or view it drops, so some of
        // these statements may find nothing left to do.
        db.execute(QStringLiteral("DROP %1 IF EXISTS %2").arg(text(entry.kind), text(*name)));
    }
    // Forward order, because SQLite refuses a trigger on a view that doesn't exist yet: the change
    // or check view has to be there before the apply trigger that is attached to it.
    for (const std::string_view name : figures.objects) {
        // A plain CREATE, since the loop above has just removed the name. Anything still holding
        // it would cause an error instead of leaving an outdated body in use.
        create(db, object(name), false);
    }
    // Comes last because two of the fills insert into a check view, which SQLite allows only once
    // its INSTEAD OF trigger exists. Between the first drop and this statement the table is absent
    // or empty, so the whole rebuild belongs in one transaction, as ensureKeptFigures runs it.
    db.execute(text(figures.fill));
}

// Whether every object of the figures exists.
bool complete(SqlExecutor& db, const KeptFigures& figures) {
    // One "?" and one bound value are gathered for each name, so both lists have the same length
    // and order; three names would give "IN (?,?,?)".
    QStringList marks;
    QVariantList names;
    for (const std::string_view name : figures.objects) {
        marks << QStringLiteral("?");
        names << text(name);
    }
    // sqlite_master lists tables, indexes, views and triggers alike, so one count covers them all.
    // It matches names and not their SQL: an object with an older body counts as present, and a
    // changed trigger or fill reaches such a file through rebuildKeptFigures.
    const QString count = QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN (%1)")
                              .arg(marks.join(QLatin1Char(',')));
    // The 14 objects of the customer totals need a count of 14; a single lost trigger gives 13 and
    // false. Part of a set is treated like none, because a table that was without one of its
    // triggers for a while may hold wrong figures.
    return db.rawQueryValue(count, names).toLongLong() == names.size();
}

// Lookup indexes that a later one made redundant.
constexpr std::string_view kRetiredIndexes[] = {
    "idx_payments_customer",            // idx_payments_customer_amount starts with the same column
    "idx_appointments_customer_start",  // idx_appointments_customer_start_status starts with its columns
};

}  // namespace

namespace schema {

// Builds a new file from nothing in one pass. It is not made to be repeated: most steps tolerate
// existing objects, but createStaffAccounting creates without IF NOT EXISTS and would be refused
// on a second run. Older files are served by the separate functions below, which can be called one
// at a time.
void createSchema(SqlExecutor& db) {
    // Within each list a table stands before its indexes, because SQLite can't index a table that
    // isn't there.
    createObjects(db, {"customers", "idx_customers_name", "idx_customers_phone"});
    createObjects(db, {"customer_crm", "service_categories", "services"});
    createObjects(db, {"staff", "staff_services", "appointments"});
    // This index belongs to appointments, made by the line before, so the two lines can't be
    // swapped.
    createObjects(db, {"idx_appointments_staff_time", "appointment_services", "payments"});
    createObjects(db, {"expense_categories", "expenses", "inventory_items"});
    // inventory_moves starts with its basic columns here. The links, the reason and the reversal
    // are added by createInventoryAccounting further down, so an index that uses them can't be
    // created at this point.
    createObjects(
        db, {"inventory_moves", "idx_inventory_moves_item_date", "staff_time_off", "service_materials"});
    // discount_codes has to declare code UNIQUE, because return_campaign_dispatches refers to that
    // column and SQLite accepts only a unique or primary key column as the target of a foreign key
    // once rows are written.
    createObjects(db, {"commercial_packages", "package_services", "customer_packages", "discount_codes",
                       "loyalty_ledger", "appointment_reminders", "package_usage", "app_settings"});
    seedSettings(db, {"loyalty_spend_per_point", "loyalty_point_value", "opening_hour", "closing_hour",
                      "closed_weekdays"});
    createObjects(
        db, {"online_booking_imports", "return_campaign_messages", "idx_return_campaign_customer_sent"});
    seedSettings(db,
                 {"return_campaign_message_30", "return_campaign_message_60", "return_campaign_message_90",
                  "return_campaign_discount_30", "return_campaign_discount_60", "return_campaign_discount_90",
                  "booking_slug", "booking_salon_name", "booking_enabled", "booking_service_ids"});
    // Has to come before the lookup indexes, one of which is on staff_settlements, and before the
    // kept figures, whose money fills read salon_payments and salon_expenses.
    createStaffAccounting(db);
    createReturnCampaign(db);
    // False because a file made in this call has no moves from before the appointment links, so
    // there are no notes to read.
    createInventoryAccounting(db, false);
    // Placed after the steps that create tables, since its indexes reach over many of them, among
    // them staff_settlements from createStaffAccounting.
    createLookupIndexes(db);
    // Last, because the triggers attach to payments, appointments, staff, settlements, expenses,
    // packages and service lines, and CREATE TRIGGER fails when its table is absent. On a new file
    // the fills find no rows and leave the kept tables empty.
    rebuildKeptFigures(db);
}

// Creates the named objects in the order given, so the caller has to put a table before its
// indexes. Repeating a call changes nothing, which lets both a new file and an upgrade use it. An
// object that exists with other columns is not altered; that takes addMissingColumns.
void createObjects(SqlExecutor& db, std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) {
        // The lookup runs before the statement is sent, so a misspelled name throws without
        // touching the database for that entry.
        create(db, object(name), true);
    }
}

// Puts in the defaults of the named settings and leaves stored values alone. If the salon has set
// opening_hour to "10", seeding it again with "9" keeps "10".
void seedSettings(SqlExecutor& db, std::initializer_list<std::string_view> keys) {
    // Makes the table when it isn't there, so a caller working on an older file can seed settings
    // without creating app_settings first.
    createObjects(db, {"app_settings"});
    for (const std::string_view key : keys) {
        const SeedSetting& entry = seed(key);
        // key is the primary key, so OR IGNORE turns the conflict with a stored key into no
        // change. The values are bound rather than joined into the SQL, so quotes in a template
        // need no escaping.
        db.rawInsert(QStringLiteral("INSERT OR IGNORE INTO app_settings(key, value) VALUES (?, ?)"),
                     {text(entry.key), text(entry.value)});
    }
}

void addMissingColumns(SqlExecutor& db, std::string_view table,
                       std::initializer_list<std::string_view> columns) {
    QSet<QString> present;
    for (const Row& row : db.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(text(table)))) {
        present.insert(rowText(row, u"name"));
    }
    for (const std::string_view column : columns) {
        // Looked up before the check for presence, so a column without a definition is reported on
        // each file and not just on those that lack it.
        const AddedColumn& entry = addedColumn(table, column);
        if (present.contains(text(column))) {
            continue;
        }
        // SQLite appends the column at the end, so its position may differ from that in the CREATE
        // TABLE body. Code that relies on column order rather than names would see a difference
        // between new and upgraded files.
        db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                       .arg(text(entry.table), text(entry.column), text(entry.definition)));
        // Remembered so that a column named twice in the list is added once; a second ALTER TABLE
        // for it would fail with a duplicate column name.
        present.insert(text(column));
    }
}

// Makes the contracts and settlements and the two views that combine them with payments and
// expenses. The views give settlements negative ids, so settlement 7 appears as -7 beside payment
// 7 and the two can't be confused. A payment without an appointment stays in salon_payments,
// because its NOT EXISTS test finds no chair-rent staff member.
void createStaffAccounting(SqlExecutor& db) {
    for (const std::string_view name : {"staff_contracts", "idx_staff_contracts", "staff_settlements",
                                        "idx_staff_settlements", "salon_payments", "salon_expenses"}) {
        // Without IF NOT EXISTS, so this step runs once per file. An existing table or view of one
        // of these names is an error here and is not quietly kept with a different body.
        create(db, object(name), false);
    }
}

// Needs no separate index for coupons: UNIQUE on coupon_code gives one, and it still allows many
// dispatches without a coupon, since SQLite treats NULLs as different from each other. A coupon
// code that is set has to match a row of discount_codes while foreign keys are enforced, so that
// row is written first.
void createReturnCampaign(SqlExecutor& db) {
    createObjects(db, {"return_campaign_dispatches"});
}

// Brings inventory_moves to its full shape and adds the purchase tables. Pass true for upgrading
// on a file whose moves may date from before the links. The steps depend on each other: columns
// first, then the indexes over them, then the linking that fills them.
void createInventoryAccounting(SqlExecutor& db, bool upgrading) {
    // Rows that exist already take 'legacy' as their reason from the column's default. That value
    // is how linkLegacyConsumptionMoves later recognises them.
    addMissingColumns(db, "inventory_moves",
                      {"appointment_id", "appointment_service_id", "reason", "reverses_move_id"});
    // The reversal index is unique and covers only rows with a reverses_move_id, so ordinary moves
    // don't take part, while a second reversal of move 12 is refused by SQLite.
    createObjects(db, {"idx_inventory_reversal", "idx_inventory_appointment"});
    // move_id is UNIQUE, so a move stands for at most one purchase. inventory_payments has
    // expense_id as its key, so an expense pays for at most one purchase, while one purchase may
    // be paid by several expenses.
    createObjects(db, {"inventory_purchases", "inventory_payments"});
    if (upgrading) {
        // A move whose note doesn't match exactly keeps the reason 'legacy' and empty links, so
        // the upgrade goes through without guessing at an appointment.
        linkLegacyConsumptionMoves(db);
    }
}

// Can be repeated and changes no rows, just how they are found. The tables have to be up to date
// first: idx_payments_package needs source_type and source_id, which an older payments table gets
// from addMissingColumns.
void createLookupIndexes(SqlExecutor& db) {
    // Several of these are partial indexes, which SQLite uses when a query's own WHERE clause
    // implies the index's condition. A query for done visits has to state status = 'done' to
    // profit from idx_appointments_done_customer.
    createObjects(
        db,
        {"idx_appointment_services_appointment", "idx_appointments_customer_start_status",
         "idx_payments_paid_at", "idx_payments_appointment", "idx_appointment_reminders_appointment",
         "idx_appointments_staff_end", "idx_customers_list", "idx_appointments_customer_end",
         "idx_staff_time_off_staff_end", "idx_expenses_expense_at", "idx_staff_settlements_paid_at",
         "idx_payments_customer_amount", "idx_payments_package", "idx_appointments_done_customer",
         "idx_appointments_reserved_end", "idx_appointments_done_staff", "idx_appointments_missed_staff"});
    // Runs after the wider replacements are made, so lookups by customer keep an index at each
    // step. The names can't go through object(), because retired indexes have no entry in
    // kObjects.
    for (const std::string_view name : kRetiredIndexes) {
        db.execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(text(name)));
    }
}

// Repairs or adds the kept figures of an existing file and costs one count per table when nothing
// is absent. Each set gets its own transaction, so sets already finished don't depend on a later
// one succeeding. The base tables and the salon views have to be in place, because the fills and
// triggers use them.
void ensureKeptFigures(SqlDatabase& db) {
    for (const KeptFigures* figures : kKeptFigures) {
        // A first look without the write lock, so opening a complete file doesn't have to wait for
        // another writer.
        if (complete(db, *figures)) {
            continue;
        }
        // A file from before these figures, or one that lost a part of them: made afresh in one go.
        db.runTransaction(QStringLiteral("BEGIN IMMEDIATE"), [figures](SqlExecutor& txn) {
            // Checked again because another connection may have built the set between the first
            // look and this transaction. BEGIN IMMEDIATE takes the write lock at the start, so the
            // answer can't change before the rebuild runs.
            if (!complete(txn, *figures)) {
                rebuild(txn, *figures);
            }
        });
    }
}

// Rebuilds all the sets without asking whether they are complete, which is what a file needs after
// a trigger's body or a fill has changed. It opens no transaction of its own, so the caller should
// hold one; otherwise a failure halfway could leave a table dropped or unfilled.
void rebuildKeptFigures(SqlExecutor& db) {
    for (const KeptFigures* figures : kKeptFigures) {
        rebuild(db, *figures);
    }
}

}  // namespace schema
