#include "app/shell_destinations.h"

#include "screens/booking/online_booking_screen.h"
#include "screens/backup/backup_screen.h"
#include "screens/catalogue/services_screen.h"
#include "screens/customers/customers_screen.h"
#include "screens/front_desk/appointments_screen.h"
#include "screens/finance/accounting_screen.h"
#include "screens/finance/receive_payment_screen.h"
#include "screens/front_desk/calendar_overview_screen.h"
#include "screens/home/home_screen.h"
#include "screens/insight/advisor_screen.h"
#include "screens/reports/reports_screen.h"
#include "screens/settings/settings_screen.h"
#include "screens/stock/inventory_screen.h"
#include "screens/staff/staff_screen.h"

using namespace Qt::StringLiterals;

const QList<ShellDestination>& shellDestinations() {
    static const QList<ShellDestination> destinations = {
        {ShellSection::Home, u"پیشخوان"_s, AppIconName::Dashboard,
         [](QWidget* parent) { return new HomeScreen(parent); }},
        {ShellSection::Appointments, u"نوبتها"_s, AppIconName::EventNote,
         [](QWidget* parent) { return new AppointmentsScreen(std::nullopt, parent); }},
        {ShellSection::Customers, u"مشتریان"_s, AppIconName::People,
         [](QWidget* parent) { return new CustomersScreen(parent); }},
        {ShellSection::ReceivePayment, u"دریافت وجه"_s, AppIconName::Payments,
         [](QWidget* parent) { return new ReceivePaymentScreen(parent); }},
        {ShellSection::Calendar, u"تقویم"_s, AppIconName::CalendarMonth,
         [](QWidget* parent) { return new CalendarOverviewScreen(parent); }},
        {ShellSection::Services, u"خدمات"_s, AppIconName::Scissors,
         [](QWidget* parent) { return new ServicesScreen(parent); }},
        {ShellSection::Staff, u"پرسنل"_s, AppIconName::Badge,
         [](QWidget* parent) { return new StaffScreen(parent); }},
        {ShellSection::Accounting, u"حسابداری"_s, AppIconName::Wallet,
         [](QWidget* parent) { return new AccountingScreen(parent); }},
        {ShellSection::Stock, u"مواد و موجودی"_s, AppIconName::Inventory,
         [](QWidget* parent) { return new InventoryScreen(parent); }},
        {ShellSection::Reports, u"گزارشها"_s, AppIconName::BarChart,
         [](QWidget* parent) { return new ReportsScreen(parent); }},
        {ShellSection::OnlineBooking, u"رزرو آنلاین"_s, AppIconName::Globe,
         [](QWidget* parent) { return new OnlineBookingScreen(parent); }},
        {ShellSection::Advisor, u"مشاور هوشمند"_s, AppIconName::Sparkles,
         [](QWidget* parent) { return new AdvisorScreen(parent); }},
        {ShellSection::Backup, u"پشتیبانگیری"_s, AppIconName::Backup,
         [](QWidget* parent) { return makeBackupPage(parent); }},
        {ShellSection::Settings, u"تنظیمات"_s, AppIconName::Settings,
         [](QWidget* parent) { return new SettingsScreen(parent); }},
    };
    return destinations;
}

const ShellDestination& shellDestination(ShellSection section) {
    const ShellDestination& destination = shellDestinations().at(int(section));
    Q_ASSERT(destination.section == section);  // the list keeps the sections' order
    return destination;
}
