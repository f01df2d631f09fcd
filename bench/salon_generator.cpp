/*
 * Builds the salon database the benchmarks read, or keeps the one an earlier run left. ensureSalon
 * compares a marker stored in the file with the generator version and history length; on a
 * mismatch it has the application create the schema in a scratch file, opens that file directly,
 * calls fill and moves the result into place. fill takes its random choices from one seeded
 * generator and writes through Insert, parents first, since later rows use the ids of earlier
 * ones. The marker goes in with the rows, and the old file is replaced only after the commit.
 */
#include "salon_generator.h"

#include <sqlite3.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

#include "core/rounding.h"
#include "data/app_database.h"
#include "data/sql/database_factory.h"
#include "data/sql/sqlite_database_factory.h"

namespace bench {
namespace {

// Bumped whenever the generated content changes, so an older cached file is made again.
constexpr int kGeneratorVersion = 4;

constexpr int kCustomers = 100000;
constexpr int kStaff = 40;
constexpr int kServices = 200;
// Appointments and payments are totals for the five-year salon, which fill scales down for a
// shorter history. The customer, staff, service, item and package counts apply to every length.
constexpr int kAppointments = 1000000;
constexpr int kPayments = 1000000;
constexpr int kItems = 60;
constexpr int kPackages = 20;
constexpr int kFutureDays = 30;
// Appointments start from 09:00 and end by 23:00 (minutes of the day).
constexpr int kFirstStart = 9 * 60;
constexpr int kLastEnd = 23 * 60;

const char* const kFirstNames[] = {"سارا",  "مریم",  "زهرا",  "فاطمه", "نگار",  "الهام",  "مینا",  "نازنین",
                                   "شیما",  "لیلا",  "پریسا", "آزاده", "سمیرا", "مهسا",   "نسرین", "رویا",
                                   "هانیه", "کیمیا", "یاسمن", "ترانه", "بهاره", "نیلوفر", "فرشته", "سحر"};
const char* const kLastNames[] = {"محمدی",  "رضایی", "احمدی",  "حسینی", "کریمی", "موسوی", "جعفری",
                                  "کاظمی",  "صادقی", "رحیمی",  "نوری",  "قاسمی", "عباسی", "طاهری",
                                  "یزدانی", "اکبری", "فرهادی", "شریفی", "باقری", "امینی", "سلطانی",
                                  "مرادی",  "حیدری", "نجفی",   "زمانی", "توکلی", "شجاعی", "رستمی"};
const char* const kCategories[] = {"مو", "ناخن", "پوست", "آرایش", "ابرو"};
// A draw picks any entry with equal weight, so repeating "card" gives it three chances in seven.
const char* const kMethods[] = {"cash", "card", "card", "card", "bank", "online", "other"};

// Accepts the three codes that mean success: SQLITE_OK from open, prepare and exec, SQLITE_DONE
// from a finished INSERT and SQLITE_ROW from a step with a row. Anything else throws with the
// connection's latest message, so call it before another call on the same connection replaces that
// message.
void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

// One prepared INSERT, bound and run again and again.
class Insert {
public:
    // Throws on SQL that does not prepare. The destructor does not run in that case, but SQLite
    // leaves the statement null, so there is nothing to release.
    Insert(sqlite3* db, const char* sql) : m_db(db) {
        check(sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr), db);
    }
    ~Insert() { sqlite3_finalize(m_statement); }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    // Values fill the placeholders from left to right: m_index is 0 between rows and is raised
    // before each bind, because SQLite counts parameters from 1.
    Insert& operator<<(qint64 value) {
        sqlite3_bind_int64(m_statement, ++m_index, value);
        return *this;
    }
    // Without this overload a plain int would be ambiguous between the qint64 and double ones.
    Insert& operator<<(int value) { return *this << qint64(value); }
    Insert& operator<<(double value) {
        sqlite3_bind_double(m_statement, ++m_index, value);
        return *this;
    }
    Insert& operator<<(const QByteArray& text) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so temporaries such as a timeText
        // result may be gone by the time run() is called.
        sqlite3_bind_text(m_statement, ++m_index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert& operator<<(const char* text) { return *this << QByteArray(text); }
    Insert& operator<<(std::nullptr_t) {
        sqlite3_bind_null(m_statement, ++m_index);
        return *this;
    }
    // Writes the row, makes the statement ready for the next one and returns the new row's id.
    // Resetting does not clear bindings, so a placeholder skipped in the next row would silently
    // keep this row's value. The id is the connection's last insert, so it has to be read before
    // another Insert runs.
    qint64 run() {
        check(sqlite3_step(m_statement), m_db);
        sqlite3_reset(m_statement);
        m_index = 0;
        return sqlite3_last_insert_rowid(m_db);
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    int m_index = 0;
};

// The stored text of a local wall time ("yyyy-MM-ddTHH:mm:ss.000"); the generated times all lie
// between 08:00 and 23:00, which exist on every day.
QByteArray timeText(QDate day, int minuteOfDay) {
    // Every field has a fixed width, so comparing the texts also compares the times. For 15 June
    // 2025 and minute 570 the result is "2025-06-15T09:30:00.000".
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:00.000", day.year(), day.month(), day.day(),
                  minuteOfDay / 60, minuteOfDay % 60);
    return QByteArray(text);
}

// What the booking loop needs to know of a service, kept in memory so that a million appointments
// need no lookups in the database.
struct ServiceInfo {
    qint64 price;
    int minutes;
    qint64 item;  // 0: uses no material
};

// The member's pay as the booking loop uses it: percent counts only when workType is "percent" and
// is 0 for the others.
struct StaffInfo {
    QByteArray workType;
    double percent;
};

// Writes all the rows on the caller's open transaction and neither begins nor commits one. It
// expects a fresh schema, because it takes customers, staff, services, items and packages to have
// ids counting up from 1. historyDays must be above 0, since the past dates are drawn from that
// many days.
void fill(sqlite3* db, int historyDays) {
    // The fixed seed repeats the same sequence of draws on each run. Adding, removing or moving a
    // single draw therefore changes the content that follows it, and needs a new kGeneratorVersion
    // to replace cached files.
    std::mt19937_64 random(20250615);
    const auto below = [&random](qint64 bound) { return qint64(random() % quint64(bound)); };
    const auto chance = [&random](int percent) { return int(random() % 100) < percent; };

    const QDate last = today().addDays(kFutureDays);
    const QDate first = today().addDays(-historyDays);
    // Both ends count: 30 days of history give 30 + 30 + 1 = 61 days, and the five-year salon has
    // 1825 + 30 + 1 = 1856.
    const qint64 days = first.daysTo(last) + 1;
    // The five-year salon's numbers set the day; a shorter history has fewer such days.
    const qint64 fullDays = kFiveYears + kFutureDays + 1;
    // Multiplying before dividing keeps the fraction until the end: for 61 days this is 1000000 *
    // 61 / 1856 = 32866, where dividing first would give 538 * 61 = 32818.
    const qint64 appointments = kAppointments * days / fullDays;
    const qint64 paymentTarget = kPayments * days / fullDays;

    Insert customer(db, "INSERT INTO customers(name, phone, note, created_at) VALUES (?, ?, '', ?)");
    for (int i = 0; i < kCustomers; ++i) {
        // 24 first names and 28 last names make 672 combinations, so each full name is shared by
        // about 149 of the customers; only the id tells them apart.
        const QByteArray name = QByteArray(kFirstNames[below(std::size(kFirstNames))]) + ' ' +
                                kLastNames[below(std::size(kLastNames))];
        char phone[16];
        // Zero padding keeps the number at 11 digits however small the draw: 42 becomes
        // 09000000042. With the closing null that fits the 16 bytes.
        std::snprintf(phone, sizeof phone, "09%09lld", below(1000000000));
        customer << name << phone << timeText(first.addDays(below(days)), 9 * 60).constData();
        customer.run();
    }

    // Indexed directly by staff id, so slot 0 stays unused. The rows below must go in by rising id
    // to match it.
    std::vector<StaffInfo> staff(kStaff + 1);
    Insert staffRow(
        db,
        "INSERT INTO staff(name, phone, commission_type, commission_value, work_type, monthly_rent, "
        "fixed_salary) VALUES (?, ?, 'percent', ?, ?, ?, ?)");
    Insert contract(
        db, "INSERT INTO staff_contracts(staff_id, kind, monthly_amount, start_at) VALUES (?, ?, ?, ?)");
    for (int id = 1; id <= kStaff; ++id) {
        // Members 1 to 30 work for a commission of 20 to 40 percent, 31 to 36 for a fixed salary
        // and 37 to 40 rent their place. The amounts that do not apply to a type are 0.
        const QByteArray type = id <= 30 ? "percent" : id <= 36 ? "fixed" : "rent";
        const double percent = type == "percent" ? double(20 + below(21)) : 0.0;
        const qint64 salary = type == "fixed" ? 15000000 + below(10) * 1000000 : 0;
        const qint64 rent = type == "rent" ? 8000000 + below(5) * 1000000 : 0;
        staffRow << QByteArray("پرسنل ") + QByteArray::number(id) << "09120000000" << percent << type << rent
                 << salary;
        staffRow.run();
        staff[size_t(id)] = {type, percent};
        if (type != "percent") {
            // At most one of salary and rent is above 0, so their sum is the one that belongs to
            // this contract.
            contract << qint64(id) << (type == "fixed" ? "fixed" : "rent") << (salary + rent)
                     << timeText(first, 0).constData();
            contract.run();
        }
    }

    Insert item(
        db,
        "INSERT INTO inventory_items(title, unit, stock, min_stock, buy_price) VALUES (?, 'عدد', ?, 5, ?)");
    for (int i = 1; i <= kItems; ++i) {
        item << QByteArray("ماده ") + QByteArray::number(i) << double(500 + below(500))
             << (20000 + below(200) * 1000);
        item.run();
    }

    std::vector<ServiceInfo> services(kServices + 1);
    Insert service(db, "INSERT INTO services(title, category, price, duration_minutes) VALUES (?, ?, ?, ?)");
    Insert material(db, "INSERT INTO service_materials(service_id, item_id, quantity) VALUES (?, ?, ?)");
    const int durations[] = {30, 45, 60};
    for (int id = 1; id <= kServices; ++id) {
        // Prices run from 100,000 to 1,999,000 in steps of 1,000. Services with an even id use one
        // material, drawn from items 1 to kItems; the odd ones keep 0 and get no service_materials
        // row.
        const ServiceInfo info{(100 + below(1900)) * 1000, durations[below(3)],
                               id % 2 == 0 ? 1 + below(kItems) : 0};
        service << QByteArray("خدمت ") + QByteArray::number(id) << kCategories[id % std::size(kCategories)]
                << info.price << info.minutes;
        service.run();
        if (info.item != 0) {
            material << qint64(id) << info.item << 1.0;
            material.run();
        }
        services[size_t(id)] = info;
    }

    Insert package(db, "INSERT INTO commercial_packages(title, price, validity_days) VALUES (?, ?, 90)");
    for (int i = 1; i <= kPackages; ++i) {
        package << QByteArray("پکیج ") + QByteArray::number(i) << (1000000 + below(20) * 500000);
        package.run();
    }

    Insert appointment(db,
                       "INSERT INTO appointments(customer_id, staff_id, start_at, end_at, status, note, "
                       "total_amount) VALUES (?, ?, ?, ?, ?, '', ?)");
    Insert line(db,
                "INSERT INTO appointment_services(appointment_id, service_id, title_snapshot, price, "
                "commission_amount) VALUES (?, ?, ?, ?, ?)");
    Insert payment(
        db,
        "INSERT INTO payments(customer_id, appointment_id, amount, method, paid_at, note, source_type, "
        "source_id) VALUES (?, ?, ?, ?, ?, '', ?, ?)");
    Insert move(
        db,
        "INSERT INTO inventory_moves(item_id, type, quantity, unit_cost, moved_at, note, appointment_id, "
        "appointment_service_id, reason) VALUES (?, 'out', 1, ?, ?, '', ?, ?, 'service')");
    Insert imported(
        db, "INSERT INTO online_booking_imports(remote_id, appointment_id, imported_at) VALUES (?, ?, ?)");
    Insert reminder(db,
                    "INSERT INTO appointment_reminders(appointment_id, remind_at, channel, sent) VALUES (?, "
                    "?, 'auto', ?)");

    // The whole part of the daily average, with the remainder handed out one by one. For 32866
    // appointments over 61 days that is 538 a day and 48 left over, so the first 48 days get 539.
    const qint64 perDay = appointments / days;
    qint64 extra = appointments - perDay * days;  // spread over the first days
    qint64 payments = 0;
    qint64 made = 0;
    for (qint64 d = 0; d < days; ++d) {
        const QDate day = first.addDays(d);
        // Today itself does not count as past, so its appointments are still open like those of
        // the days after it.
        const bool past = day < today();
        qint64 count = perDay + (extra > 0 ? 1 : 0);
        if (extra > 0) {
            --extra;
        }
        // The minute at which each staff member is next free, by staff id. It is made anew for
        // every day, so no booking runs over from the day before.
        std::vector<int> cursor(kStaff + 1, kFirstStart);
        for (qint64 n = 0; n < count; ++n) {
            // Appointments go round the staff in turn: n = 0 and n = 40 both fall to member 1.
            // With 538 a day each member gets 13 or 14.
            const qint64 staffId = 1 + (n % kStaff);
            const qint64 customerId = 1 + below(kCustomers);
            const int lines = chance(20) ? 2 : 1;
            // Both ids are drawn even when only the first is used. They may be equal, which books
            // the same service twice.
            qint64 serviceIds[2] = {1 + below(kServices), 1 + below(kServices)};
            int minutes = 0;
            qint64 total = 0;
            for (int l = 0; l < lines; ++l) {
                minutes += services[size_t(serviceIds[l])].minutes;
                total += services[size_t(serviceIds[l])].price;
            }
            // A reference, so moving start also moves this member's cursor for the next
            // appointment of the day.
            int& start = cursor[size_t(staffId)];
            // Leaves either no gap or 15 minutes after the previous appointment.
            start += int(below(2)) * 15;
            if (start + minutes > kLastEnd) {
                // A full day: the staff member starts over beside it, so every time stays on its day.
                start = kFirstStart + int(below(8)) * 15;
            }
            // Both texts are made before start moves on to the end of this appointment.
            const QByteArray startText = timeText(day, start);
            const QByteArray endText = timeText(day, start + minutes);
            start += minutes;
            QByteArray status = "reserved";
            if (past) {
                const int roll = int(below(100));
                // Rolls 0 to 87 are done, 88 to 95 cancelled and 96 to 99 no-shows: 88, 8 and 4
                // percent.
                status = roll < 88 ? "done" : roll < 96 ? "cancelled" : "no_show";
            } else if (chance(5)) {
                status = "cancelled";
            }
            appointment << customerId << staffId << startText << endText << status << total;
            const qint64 id = appointment.run();
            ++made;
            qint64 firstLine = 0;
            for (int l = 0; l < lines; ++l) {
                const ServiceInfo& info = services[size_t(serviceIds[l])];
                const StaffInfo& member = staff[size_t(staffId)];
                // Each line stores the commission at the member's rate: a service of 250,000 at 30
                // percent gives 75,000. Salaried and renting members get 0.
                const qint64 commission =
                    member.workType == "percent"
                        ? roundHalfAwayFromZero(double(info.price) * member.percent / 100.0)
                        : 0;
                line << id << serviceIds[l] << QByteArray("خدمت ") + QByteArray::number(serviceIds[l])
                     << info.price << commission;
                const qint64 lineId = line.run();
                if (l == 0) {
                    // The stock move below refers to the line of the first service, whose material
                    // it takes out.
                    firstLine = lineId;
                }
            }
            if (status == "done") {
                const ServiceInfo& info = services[size_t(serviceIds[0])];
                // Members who rent their place take nothing from the salon's stock here.
                if (info.item != 0 && staff[size_t(staffId)].workType != "rent") {
                    move << info.item << (20000 + below(200) * 1000) << endText << id << firstLine;
                    move.run();
                }
                // Most pay at once; some in two parts, the second a few days later.
                const bool split = chance(12);
                const qint64 firstPart = split ? total / 2 : total;
                payment << customerId << id << firstPart << kMethods[below(std::size(kMethods))] << endText
                        << "service" << id;
                payment.run();
                ++payments;
                if (split) {
                    // The second part is what remains of the total, so the two always add up to
                    // it.
                    payment << customerId << id << (total - firstPart) << "cash"
                            << timeText(day.addDays(1 + below(5)), 10 * 60 + int(below(600))) << "service"
                            << id;
                    payment.run();
                    ++payments;
                }
            }
            // Every appointment from today on gets a reminder not yet sent, while about 2 percent
            // of the past ones get one marked as sent.
            if (!past || chance(2)) {
                reminder << id << timeText(day.addDays(-1), start) << (past ? 1 : 0);
                reminder.run();
            }
            if (chance(3)) {
                imported << QByteArray("web-") + QByteArray::number(id) << id << startText;
                imported.run();
            }
        }
    }

    // Package sales and their payments fill the payments up to their number.
    Insert sold(db,
                "INSERT INTO customer_packages(customer_id, package_id, bought_at, expires_at, price_paid) "
                "VALUES (?, ?, ?, ?, ?)");
    // The number of days before today, which is historyDays. Drawing below it keeps the dates from
    // reaching today.
    const qint64 pastDays = first.daysTo(today());
    // The booking loop has already counted its own payments, split ones twice, so only the
    // shortfall is added here. If it had reached paymentTarget, no package would be sold.
    while (payments < paymentTarget) {
        const qint64 customerId = 1 + below(kCustomers);
        const QDate day = first.addDays(below(pastDays));
        const QByteArray at = timeText(day, 9 * 60 + int(below(700)));
        const qint64 price = 1000000 + below(20) * 500000;
        // The 90 days match the validity_days given to every package above.
        sold << customerId << (1 + below(kPackages)) << at << timeText(day.addDays(90), 9 * 60) << price;
        const qint64 soldId = sold.run();
        // A package payment belongs to no appointment, so that column is null and source_id
        // carries the sale's id instead.
        payment << customerId << nullptr << price << kMethods[below(std::size(kMethods))] << at << "package"
                << soldId;
        payment.run();
        ++payments;
    }

    // Money out: daily expenses, monthly purchases of each material, monthly staff settlements.
    Insert expense(db, "INSERT INTO expenses(title, amount, expense_at, note) VALUES (?, ?, ?, '')");
    for (qint64 d = 0; d < pastDays; ++d) {
        const QDate day = first.addDays(d);
        for (int i = 0; i < 10; ++i) {
            // Ten expenses a day, half an hour apart from 10:00 to 14:30.
            expense << QByteArray("هزینه ") + QByteArray::number(i) << (50000 + below(2000) * 1000)
                    << timeText(day, 10 * 60 + i * 30);
            expense.run();
        }
    }
    Insert purchaseMove(
        db,
        "INSERT INTO inventory_moves(item_id, type, quantity, unit_cost, moved_at, note, reason) "
        "VALUES (?, 'in', 100, ?, ?, '', 'purchase')");
    Insert purchase(
        db,
        "INSERT INTO inventory_purchases(item_id, move_id, quantity, unit_cost, total_amount, bought_at) "
        "VALUES (?, ?, 100, ?, ?, ?)");
    Insert purchasePaid(db, "INSERT INTO inventory_payments(expense_id, purchase_id) VALUES (?, ?)");
    Insert settlement(
        db,
        "INSERT INTO staff_settlements(staff_id, kind, amount, paid_at, method) VALUES (?, ?, ?, ?, 'cash')");
    Insert timeOff(db, "INSERT INTO staff_time_off(staff_id, start_at, end_at, note) VALUES (?, ?, ?, '')");
    // Starts from the first of the month that contains first, so a partial month counts as a whole
    // one. With 30 days of history, first is 16 May and last is 15 July, which makes three rounds:
    // May, June and July.
    for (QDate month(first.year(), first.month(), 1); month <= last; month = month.addMonths(1)) {
        for (int i = 1; i <= kItems; ++i) {
            const QByteArray at = timeText(month.addDays(2), 11 * 60);
            const qint64 cost = 20000 + below(200) * 1000;
            purchaseMove << qint64(i) << cost << at;
            const qint64 moveId = purchaseMove.run();
            // The stock move is written first because the purchase stores its id. The total is the
            // unit cost times the 100 units fixed in both statements.
            purchase << qint64(i) << moveId << cost << cost * 100 << at;
            const qint64 purchaseId = purchase.run();
            // Only older purchases are paid. The limit is 15 May 2025, so the round of 1 May still
            // gets an expense and a link to it, while those of June and July stay without either.
            if (month < today().addMonths(-1)) {
                expense << "خرید مواد" << cost * 100 << at;
                purchasePaid << expense.run() << purchaseId;
                purchasePaid.run();
            }
        }
        for (int id = 1; id <= kStaff; ++id) {
            const QDate day = month.addDays(5);
            // Settlements fall on the 6th and only before today: June 2025 has one, July does not.
            if (day < today()) {
                const QByteArray& type = staff[size_t(id)].workType;
                settlement << qint64(id) << type << (5000000 + below(10) * 1000000) << timeText(day, 12 * 60);
                settlement.run();
            }
            for (int k = 0; k < 2; ++k) {
                // Days off are drawn without looking at the bookings, and the two may fall on the
                // same day.
                const QDate off = month.addDays(below(month.daysInMonth()));
                timeOff << qint64(id) << timeText(off, 9 * 60) << timeText(off, 13 * 60);
                timeOff.run();
            }
        }
    }
    Insert ledger(db,
                  "INSERT INTO loyalty_ledger(customer_id, points, created_at, note) VALUES (?, ?, ?, '')");
    // Scaled like the appointments: 5,000 entries over five years and 5000 * 61 / 1856 = 164 for
    // the short salon. All of them take away 1 to 5 points.
    for (qint64 i = 0; i < 5000 * days / fullDays; ++i) {
        ledger << (1 + below(kCustomers)) << -(1 + below(5))
               << timeText(first.addDays(below(pastDays)), 12 * 60);
        ledger.run();
    }

    // The return campaign: each week messages to customers gone quiet, at one of its three stages; a
    // third of them sent from the desk with a one-time code, and a few codes of the salon's own.
    Insert message(
        db,
        "INSERT INTO return_campaign_messages(customer_id, inactive_days, sent_at, discount_percent, "
        "message_text) VALUES (?, ?, ?, ?, 'به سالن برگردید')");
    Insert code(
        db,
        "INSERT INTO discount_codes(code, type, value, max_discount, active) VALUES (?, 'percent', ?, 0, ?)");
    Insert dispatch(
        db,
        "INSERT INTO return_campaign_dispatches(customer_id, inactive_days, discount_percent, phone, "
        "message_text, coupon_code, created_at, opened_at, status, message_id) "
        "VALUES (?, ?, ?, '09120000000', 'به سالن برگردید', ?, ?, ?, 'confirmed', ?)");
    const int stages[] = {30, 60, 90};
    qint64 coupons = 0;
    // One round of 60 messages per started week: 30 past days give rounds on days 0, 7, 14, 21 and
    // 28, so 300 messages.
    for (qint64 d = 0; d < pastDays; d += 7) {
        const QByteArray at = timeText(first.addDays(d), 11 * 60);
        for (int i = 0; i < 60; ++i) {
            const qint64 customerId = 1 + below(kCustomers);
            const int stage = stages[below(3)];
            const qint64 percent = 5 + 5 * below(3);
            message << customerId << qint64(stage) << at << percent;
            const qint64 messageId = message.run();
            if (chance(33)) {
                // The counter runs on across the weeks, so no two dispatches share a code.
                const QByteArray coupon = "BACK" + QByteArray::number(++coupons);
                code << coupon << double(percent) << qint64(chance(80) ? 1 : 0);
                code.run();
                dispatch << customerId << qint64(stage) << percent << coupon << at << at << messageId;
                dispatch.run();
            }
        }
    }
    for (int i = 1; i <= 20; ++i) {
        code << "SALON" + QByteArray::number(i) << double(10) << qint64(1);
        code.run();
    }
    std::printf("generated %lld appointments, %lld payments\n", made, payments);
}

}  // namespace

void ensureSalon(const QString& path, int historyDays) {
    // Joins the version and the history length, such as "4/1825", so a file made for another
    // length is not taken for this one.
    const QByteArray marker = QByteArray::number(kGeneratorVersion) + '/' + QByteArray::number(historyDays);
    if (QFileInfo::exists(path)) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            QByteArray made;
            // A file without the settings table or the key leaves made empty, which never equals
            // the marker, so it is generated again.
            if (sqlite3_prepare_v2(db, "SELECT value FROM app_settings WHERE key='bench_generator'", -1,
                                   &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW) {
                made = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            }
            sqlite3_finalize(statement);
            sqlite3_close(db);
            if (made == marker) {
                return;
            }
        } else {
            // SQLite usually hands back a handle even when opening fails, and it has to be closed
            // all the same.
            sqlite3_close(db);
        }
    }
    QElapsedTimer timer;
    timer.start();
    const QString scratch = path + QStringLiteral(".part");
    // A run that was cut short may have left its scratch file, whose rows would mix with the new
    // ones.
    QFile::remove(scratch);
    {
        // The schema comes from the application's own create path.
        const QFileInfo info(scratch);
        // The default factory is shared by the whole process. It is set to null afterwards and an
        // earlier one is not restored, so a caller that needs its own sets it after ensureSalon.
        DatabaseFactory::setDefaultFactory(std::make_shared<SqliteDatabaseFactory>(info.absolutePath()));
        AppDatabase store(scratch);
        store.database();
        store.close();
        DatabaseFactory::setDefaultFactory(nullptr);
    }
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(scratch.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    check(sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY; BEGIN", nullptr, nullptr,
                       nullptr),
          db);
    fill(db, historyDays);
    {
        // The block ends the statement's life before the connection closes, since sqlite3_close
        // fails while a statement is open.
        Insert mark(db, "INSERT INTO app_settings(key, value) VALUES ('bench_generator', ?)");
        mark << marker;
        mark.run();
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    // QFile::rename does not overwrite, so the old file has to go first. By now the new one is
    // committed and closed.
    QFile::remove(path);
    if (!QFile::rename(scratch, path)) {
        throw std::runtime_error("cannot move the generated database into place");
    }
    std::printf("generated %s in %.1f s\n", qPrintable(path), double(timer.elapsed()) / 1000.0);
}

}  // namespace bench
