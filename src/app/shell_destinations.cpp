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
        {ShellSection::Home, u"پیشخوان"_s, AppIconName::Dashboard, [] { return new HomeScreen; }},
        {ShellSection::Appointments, u"نوبتها"_s, AppIconName::EventNote,
         [] { return new AppointmentsScreen; }},
        {ShellSection::Customers, u"مشتریان"_s, AppIconName::People, [] { return new CustomersScreen; }},
        {ShellSection::ReceivePayment, u"دریافت وجه"_s, AppIconName::Payments,
         [] { return new ReceivePaymentScreen; }},
        {ShellSection::Calendar, u"تقویم"_s, AppIconName::CalendarMonth, [] { return new CalendarOverviewScreen; }},
        {ShellSection::Services, u"خدمات"_s, AppIconName::Scissors, [] { return new ServicesScreen; }},
        {ShellSection::Staff, u"پرسنل"_s, AppIconName::Badge, [] { return new StaffScreen; }},
        {ShellSection::Accounting, u"حسابداری"_s, AppIconName::Wallet, [] { return new AccountingScreen; }},
        {ShellSection::Stock, u"مواد و موجودی"_s, AppIconName::Inventory, [] { return new InventoryScreen; }},
        {ShellSection::Reports, u"گزارشها"_s, AppIconName::BarChart, [] { return new ReportsScreen; }},
        {ShellSection::OnlineBooking, u"رزرو آنلاین"_s, AppIconName::Globe, [] { return new OnlineBookingScreen; }},
        {ShellSection::Advisor, u"مشاور هوشمند"_s, AppIconName::Sparkles, [] { return new AdvisorScreen; }},
        {ShellSection::Backup, u"پشتیبانگیری"_s, AppIconName::Backup, [] { return makeBackupPage(); }},
        {ShellSection::Settings, u"تنظیمات"_s, AppIconName::Settings, [] { return new SettingsScreen; }},
    };
    return destinations;
}

const ShellDestination& shellDestination(ShellSection section) {
    const ShellDestination& destination = shellDestinations().at(int(section));
    Q_ASSERT(destination.section == section);  // the list keeps the sections' order
    return destination;
}
