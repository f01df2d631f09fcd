/*
 * Creates a local-mode store in the given folder and fills it, using the program's store classes
 * for the base records and plain SQL for visits and money. Later steps refer to earlier ones by
 * number: customers and staff by the id their place in the list gives them in an empty database,
 * services by their place in the catalogue. Dates are counted from Clock::now(), so a pinned clock
 * gives the same dates on each run. The customer file comes last because it builds on all the
 * rest.
 */
#include "support/demo_database.h"

#include <QDir>

#include "core/clock.h"
#include "core/iso_time.h"
#include "core/records.h"
#include "core/staff_contract.h"
#include "data/app_database.h"
#include "data/catalogue.h"
#include "data/customers.h"
#include "data/settings.h"
#include "data/sql/sql_database.h"
#include "data/staff_records.h"
#include "services/mode_context.h"
#include "support/money_fixture.h"
#include "support/salon_fixture.h"

using namespace Qt::StringLiterals;

namespace {

// The first customer's file (visits, a debt, a package partly paid, care notes) and one unpaid
// visit of the Latin-named customer, for the profile, receive payment and the CRM lists.
void addDemoCustomerFile(SqlDatabase& db) {
    MoneySeed seed(db);
    // Keeps the current time of day and moves only the date.
    const auto daysAgo = [](int days) { return isoLocalText(Clock::now().addDays(-days)); };
    // These ids are positions in makeDemoDatabase's lists, counted from 1. Adding a customer or
    // staff member ahead of them would attach this file to someone else, so new rows belong at the
    // end.
    const qint64 maryam = 1;
    const qint64 niloofar = 1;
    // Of 1200000 only 700000 is paid, which leaves the debt of 500000; the next visit is paid in
    // full. The titles must match services already in the catalogue, or the seeder would create
    // new ones.
    const qint64 colour = seed.appointment(maryam, niloofar, daysAgo(60), "done", 1200000, {u"رنگ مو"_s});
    seed.servicePayment(maryam, colour, 700000, daysAgo(60));
    const qint64 cut = seed.appointment(maryam, niloofar, daysAgo(50), "done", 350000, {u"کوتاهی مو"_s});
    seed.servicePayment(maryam, cut, 350000, daysAgo(50));
    seed.appointment(maryam, niloofar, daysAgo(30), "cancelled", 280000, {u"مانیکور"_s});
    const qint64 bridal = seed.package(u"عروس"_s, 3000000, 90);
    // This package is defined but not sold here.
    seed.package(u"پاکسازی پوست"_s, 1500000, 60);
    const qint64 sold = seed.soldPackage(maryam, bridal, daysAgo(20), 3000000);
    // The seeder stores the purchase time as the expiry too, so the package would already have run
    // out. Bought 20 days ago with 90 days of validity, it ends 70 days from now.
    db.execute(u"UPDATE customer_packages SET expires_at = ? WHERE id = ?"_s,
               {isoLocalText(Clock::now().addDays(70)), sold});
    // Pays 1000000 of the 3000000, leaving 2000000 open. The payment points at the sale, not at
    // the package definition, and has no appointment.
    seed.payment(maryam, std::nullopt, 1000000, daysAgo(20), u"package"_s, sold);
    db.execute(
        u"INSERT INTO customer_crm(customer_id, allergy_notes, service_notes, followup_days) "
        u"VALUES (?, ?, ?, 45)"_s,
        {maryam, u"حساسیت به آمونیاک"_s, u"رنگ ۷.۱ با اکسیدان ۶٪"_s});
    // The ninth customer in the list; the visit below gets no payment, so its 280000 stays owed.
    const qint64 sara = 9;
    seed.appointment(sara, niloofar, daysAgo(10), "done", 280000, {u"مانیکور"_s});
    db.execute(u"UPDATE customers SET note = ? WHERE id = ?"_s, {u"VIP - صبح ها را ترجیح می دهد"_s, sara});
}

}  // namespace

std::unique_ptr<ModeContext> makeDemoDatabase(const QString& folder) {
    // The folder should not already hold a filled file of this name, because the fixed ids used
    // below count from an empty database.
    auto context = std::make_unique<ModeContext>(AppMode::Local,
                                                 QDir(folder).filePath(QStringLiteral("beauty_salon.db")));
    ModeContext::install(*context);
    // The pointer stays valid after the return, since moving the unique_ptr does not move the
    // context it owns.
    AppDatabase* db = &context->store();
    db->database();
    SalonSettings(*db).saveSetting(
        QStringLiteral("booking_payment_reviews"),
        QStringLiteral(R"([{"id":"r-101","kind":"booking"},{"id":"r-102","kind":"payment"}])"));
    const struct {
        const char16_t* title;
        const char16_t* category;
        qint64 price;
        int minutes;
    } services[] = {
        {u"کوتاهی مو", u"مو", 350000, 45},
        {u"رنگ مو", u"مو", 1200000, 120},
        {u"مانیکور", u"ناخن", 280000, 40},
        {u"پاکسازی پوست", u"پوست", 900000, 90},
        {u"OPI لاک ژل", u"ناخن", 450000, 60},
    };
    for (const auto& service : services) {
        Catalogue(*db).addService(SalonService(QString::fromUtf16(service.title),
                                               QString::fromUtf16(service.category), service.price,
                                               service.minutes, true));
    }
    // The last argument marks this service as inactive, unlike those in the loop.
    Catalogue(*db).addService(
        SalonService(QStringLiteral("کراتین مو"), QStringLiteral("مو"), 2500000, 180, false));

    const struct {
        const char16_t* name;
        const char16_t* phone;
    } customers[] = {
        {u"مریم احمدی", u"09121234567"},
        {u"سارا رضایی", u"09351112233"},
        {u"نگار محمدی", u""},
        {u"الهام کریمی", u"+98 912 765 4321"},
        {u"زهرا حسینی", u"09198887766"},
        {u"فاطمه نوری", u"09123330000"},
        {u"لیلا صادقی", u"09127778899"},
        {u"پریسا جعفری", u""},
        {u"Sara ملکی", u"09124445566"},
        {u"Zoya Rad", u"۰۹۳۵۱۲۳۰۰۰۰"},  // typed with Persian digits
    };
    // Insertion order decides the ids: the appointments below use customers 1, 2 and 4 to 7, and
    // the customer file uses 1 and 9.
    for (const auto& customer : customers) {
        CustomerStore(*db).addCustomer(
            Customer(QString::fromUtf16(customer.name), QString::fromUtf16(customer.phone), {}));
    }

    // The meaning of amount follows workType: 30 is a percentage for the first person, while
    // 15000000 is a salary and 8000000 a rent. newStaffMember puts it in the matching field.
    const struct {
        const char16_t* name;
        const char* workType;
        qint64 amount;
        bool active;
    } staff[] = {
        {u"نیلوفر امینی", "percent", 30, true},
        {u"شیما بهرامی", "fixed", 15000000, true},
        {u"مهسا توکلی", "rent", 8000000, true},
        {u"آیدا کاظمی", "percent", 25, false},
    };
    for (const auto& person : staff) {
        const qint64 id = StaffRoster(*db).addStaff(
            newStaffMember(QString::fromUtf16(person.name), QString::fromLatin1(person.workType),
                           double(person.amount), staffDate(Clock::now())));
        // newStaffMember takes no active flag, so the person is added first and then switched off
        // by id.
        if (!person.active) {
            StaffRoster(*db).setStaffActive(id, false);
        }
    }

    // A day of appointments today and one yesterday, one of them past its time.
    const QList<SalonService> catalogue = Catalogue(*db).services();
    const QDate today = Clock::now().date();
    // The service field is an index from 0 into catalogue, while customer and staff are ids from
    // 1. For example, {-1, 15, 30, 7, 2, 2, "no_show"} is yesterday at 15:30 for customer 7 with
    // staff member 2 and the third catalogue entry.
    const struct {
        int dayOffset;
        int hour;
        int minute;
        qint64 customer;
        qint64 staff;
        int service;
        const char* status;
    } appointments[] = {
        {0, 9, 30, 1, 1, 0, "done"},     {0, 11, 0, 2, 2, 1, "reserved"}, {0, 13, 30, 4, 1, 2, "reserved"},
        {0, 16, 0, 5, 3, 3, "reserved"}, {-1, 10, 0, 6, 1, 0, "done"},    {-1, 15, 30, 7, 2, 2, "no_show"},
    };
    for (const auto& booking : appointments) {
        const SalonService& service = catalogue.at(booking.service);
        const QDateTime start(today.addDays(booking.dayOffset), QTime(booking.hour, booking.minute));
        // The end follows from the service's own duration, so changing a duration above also moves
        // the end of its appointments.
        insertAppointmentRow(*db->database(), booking.customer, booking.staff, start,
                             start.addSecs(service.durationMinutes() * 60),
                             QString::fromLatin1(booking.status), {service});
    }
    addDemoCustomerFile(*db->database());
    return context;
}
