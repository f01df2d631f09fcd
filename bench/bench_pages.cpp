// The pages that screens open (pushed over them), on the five-year salon, on the offscreen platform:
// for each, the longest stretch the UI thread was busy from the page's construction until its loads
// have ended, and while it is left (goal: one frame, 16 ms at most), the page opened for the entity with the
// most history, found with a plain query. The screens that open without an argument (the side panel's, the
// home grid's, the booking form and its customer search) are bench_screens' rows.
//   bench_pages [part of a page's label]   VYR_BENCH_TRACE=n lists on stderr every event that kept the
//                                          window's thread n ms or more
#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QString>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "busiest.h"
#include "core/app_error.h"
#include "core/records.h"
#include "data/app_database.h"
#include "data/customers.h"
#include "data/inventory_accounting.h"
#include "opening_stall.h"
#include "plain_sqlite.h"
#include "salon_generator.h"
#include "screens/catalogue/service_materials_screen.h"
#include "screens/customers/customer_profile_screen.h"
#include "screens/front_desk/appointments_screen.h"
#include "screens/front_desk/invoice_screen.h"
#include "screens/front_desk/new_appointment_screen.h"
#include "screens/messaging/salon_sms_screen.h"
#include "screens/staff/staff_account_screen.h"
#include "screens/staff/staff_commission_screen.h"
#include "screens/staff/staff_performance_screen.h"
#include "screens/stock/inventory_history_screen.h"
#include "screens/stock/inventory_purchases_screen.h"
#include "services/salon_sms.h"

using bench::busiestDay;
using bench::firstRow;
using bench::text;

namespace {

// A page as the bench opens it: whom for, and how to make it.
struct Opening {
    QString entity;
    std::function<QWidget*()> build;
};

// A page that screens open; prepare finds its entity (a few seconds of plain queries, so only for
// the pages asked for).
struct Page {
    QString label;
    std::function<Opening(PlainSqlite&)> prepare;
};

// A staff member's page, for the commission-paid member with the most done visits from the day from
// (a null date: from the first) up to today.
template <class Screen>
Opening busiestMemberPage(PlainSqlite& sqlite, const QDate& from) {
    const bench::Busiest member = bench::busiestMember(sqlite, from);
    return {member.told, [id = member.id, name = member.name] { return new Screen(id, name); }};
}

// The panel's owner account not linked: the panel says so at once and asks no keyring or server.
class UnlinkedOwner : public SmsOwnerAccount {
public:
    QUrl endpoint() const override { return {}; }
    QCoro::Task<QString> token() const override {
        throw AppError::state(linkingSentence());
        co_return QString();
    }
};

QList<Page> pages() {
    return {
        {QStringLiteral("customer profile"),
         [](PlainSqlite& sqlite) {
             const auto found = firstRow(sqlite,
                                         "SELECT customer_id, visits FROM customer_visits "
                                         "ORDER BY visits DESC, customer_id LIMIT 1");
             const std::optional<Customer> customer =
                 CustomerStore(AppDatabase::instance()).customerById(found[0].toLongLong());
             return Opening{QStringLiteral("the most visits: customer #%1, %2 visits")
                                .arg(text(found[0]), text(found[1])),
                            [customer = *customer] { return new CustomerProfileScreen(customer); }};
         }},
        {QStringLiteral("invoice"),
         [](PlainSqlite& sqlite) {
             const auto found =
                 firstRow(sqlite,
                          "SELECT appointment_id, COUNT(*) AS lines FROM appointment_services "
                          "GROUP BY appointment_id ORDER BY lines DESC, appointment_id LIMIT 1");
             const qint64 id = found[0].toLongLong();
             return Opening{QStringLiteral("the most lines: appointment #%1, %2 lines")
                                .arg(text(found[0]), text(found[1])),
                            [id] { return new InvoiceScreen(id); }};
         }},
        {QStringLiteral("day's appointments (calendar)"),
         [](PlainSqlite& sqlite) {
             // Any day, the bookings ahead too.
             const auto found = busiestDay(sqlite, QDate(9999, 12, 31));
             const QDate day = QDate::fromString(text(found[0]), Qt::ISODate);
             return Opening{
                 QStringLiteral("the busiest day: %1, %2 appointments").arg(text(found[0]), text(found[1])),
                 [day] { return new AppointmentsScreen(day); }};
         }},
        {QStringLiteral("day history (booking form on a past day)"),
         [](PlainSqlite& sqlite) {
             const auto found = busiestDay(sqlite, bench::today());
             const QDate day = QDate::fromString(text(found[0]), Qt::ISODate);
             return Opening{QStringLiteral("the busiest past day: %1, %2 appointments")
                                .arg(text(found[0]), text(found[1])),
                            [day] { return new NewAppointmentScreen(day); }};
         }},
        // The performance page opens on the current month: the last 30 days hold it.
        {QStringLiteral("staff performance"),
         [](PlainSqlite& sqlite) {
             return busiestMemberPage<StaffPerformanceScreen>(sqlite, bench::today().addDays(-30));
         }},
        {QStringLiteral("staff commission"),
         [](PlainSqlite& sqlite) {
             return busiestMemberPage<StaffCommissionScreen>(sqlite, bench::today().addDays(-30));
         }},
        // A commission member's account has an entry for every visit done.
        {QStringLiteral("staff account"),
         [](PlainSqlite& sqlite) { return busiestMemberPage<StaffAccountScreen>(sqlite, QDate()); }},
        {QStringLiteral("material history"),
         [](PlainSqlite& sqlite) {
             const auto found = firstRow(sqlite,
                                         "SELECT m.item_id, COUNT(*) AS moves FROM inventory_moves m "
                                         "JOIN inventory_items i ON i.id = m.item_id WHERE i.active = 1 "
                                         "GROUP BY m.item_id ORDER BY moves DESC, m.item_id LIMIT 1");
             Row material;
             for (const Row& each : InventoryAccounting(AppDatabase::instance()).inventory()) {
                 if (rowInt(each, InventoryItemColumn::id) == found[0].toLongLong()) {
                     material = each;
                 }
             }
             return Opening{
                 QStringLiteral("the most moved material: #%1, %2 moves").arg(text(found[0]), text(found[1])),
                 [material] { return new InventoryHistoryScreen(material); }};
         }},
        {QStringLiteral("purchases"),
         [](PlainSqlite& sqlite) {
             const auto found = firstRow(sqlite, "SELECT COUNT(*) FROM inventory_purchases");
             return Opening{QStringLiteral("all %1 purchases").arg(text(found[0])),
                            [] { return new InventoryPurchasesScreen; }};
         }},
        {QStringLiteral("service materials"),
         [](PlainSqlite& sqlite) {
             const bench::Busiest service = bench::busiestService(sqlite);
             return Opening{service.told, [id = service.id, title = service.name] {
                                return new ServiceMaterialsScreen(id, title);
                            }};
         }},
        {QStringLiteral("salon SMS panel"),
         [](PlainSqlite&) {
             SalonSms::setOwnerAccount(std::make_shared<UnlinkedOwner>());
             const auto passed = [](QWidget*) -> QCoro::Task<bool> { co_return true; };
             return Opening{QStringLiteral("no panel linked (it reads nothing of the salon)"),
                            [passed] { return new SalonSmsScreen({}, {}, passed); }};
         }},
    };
}

}  // namespace

int main(int argc, char** argv) {
    bench::prepareProcess();
    bench::TracingApplication application(argc, argv);
    {
        bench::ScreenSalon salon;
        PlainSqlite sqlite(salon.path());
        bool allMet = true;
        std::printf(
            "\n| page (worst UI-thread stall, median) | opened for | opening (ms) | leaving (ms) | goal | "
            "check |\n"
            "|---|---|---:|---:|---|---|\n");
        // An argument picks the pages whose label contains it.
        const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
        for (const Page& page : pages()) {
            if (!page.label.contains(only)) {
                continue;
            }
            const Opening opening = page.prepare(sqlite);
            // The entity's reads are let finish, so that the page's stall does not count them.
            salon.settle();
            allMet =
                salon.timeOpening(page.label.toUtf8() + " | " + opening.entity.toUtf8(), opening.build) &&
                allMet;
        }
        return allMet ? 0 : 1;
    }
}
