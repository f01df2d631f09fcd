/*
 * Holds the table that ties each section of the side panel to its label, icon and screen builder.
 * The shell walks the whole list to make its entries and looks up one row by section to build a
 * page. The lookup goes by position, so the rows must stand in the order of ShellSection.
 */
#include "app/shell_destinations.h"

#include "screens/backup/backup_screen.h"
#include "screens/booking/online_booking_screen.h"
#include "screens/catalogue/services_screen.h"
#include "screens/customers/customers_screen.h"
#include "screens/finance/accounting_screen.h"
#include "screens/finance/receive_payment_screen.h"
#include "screens/front_desk/appointments_screen.h"
#include "screens/front_desk/calendar_overview_screen.h"
#include "screens/home/home_screen.h"
#include "screens/insight/advisor_screen.h"
#include "screens/reports/reports_screen.h"
#include "screens/settings/settings_screen.h"
#include "screens/staff/staff_screen.h"
#include "screens/stock/inventory_screen.h"

using namespace Qt::StringLiterals;

namespace {

// Serves the screens whose constructor can be called with the parent alone. Nothing is built here:
// the row keeps a function, and each call of it makes a new Screen.
template <class Screen>
ShellDestination destination(ShellSection section, const QString& label, AppIconName icon) {
    return {section, label, icon, [](QWidget* parent) -> QWidget* { return new Screen(parent); }};
}

}  // namespace

const QList<ShellDestination>& shellDestinations() {
    // Built on the first call and kept until the program ends, so references to its rows stay
    // valid. Appointments and Backup are written out because one constructor takes another
    // argument before the parent and the other page comes from a function. A new section needs its
    // row at the same position as its enumerator.
    static const QList<ShellDestination> destinations = {
        destination<HomeScreen>(ShellSection::Home, u"پیشخوان"_s, AppIconName::Dashboard),
        {ShellSection::Appointments, u"نوبتها"_s, AppIconName::EventNote,
         [](QWidget* parent) { return new AppointmentsScreen(std::nullopt, parent); }},
        destination<CustomersScreen>(ShellSection::Customers, u"مشتریان"_s, AppIconName::People),
        destination<ReceivePaymentScreen>(ShellSection::ReceivePayment, u"دریافت وجه"_s,
                                          AppIconName::Payments),
        destination<CalendarOverviewScreen>(ShellSection::Calendar, u"تقویم"_s, AppIconName::CalendarMonth),
        destination<ServicesScreen>(ShellSection::Services, u"خدمات"_s, AppIconName::Scissors),
        destination<StaffScreen>(ShellSection::Staff, u"پرسنل"_s, AppIconName::Badge),
        destination<AccountingScreen>(ShellSection::Accounting, u"حسابداری"_s, AppIconName::Wallet),
        destination<InventoryScreen>(ShellSection::Stock, u"مواد و موجودی"_s, AppIconName::Inventory),
        destination<ReportsScreen>(ShellSection::Reports, u"گزارشها"_s, AppIconName::BarChart),
        destination<OnlineBookingScreen>(ShellSection::OnlineBooking, u"رزرو آنلاین"_s, AppIconName::Globe),
        destination<AdvisorScreen>(ShellSection::Advisor, u"مشاور هوشمند"_s, AppIconName::Sparkles),
        {ShellSection::Backup, u"پشتیبانگیری"_s, AppIconName::Backup,
         [](QWidget* parent) { return makeBackupPage(parent); }},
        destination<SettingsScreen>(ShellSection::Settings, u"تنظیمات"_s, AppIconName::Settings),
    };
    return destinations;
}

const ShellDestination& shellDestination(ShellSection section) {
    // The enumerators count from 0, so OnlineBooking is 10 and finds the eleventh row. A row out
    // of place would open another section's screen; the assertion catches that in debug builds
    // only.
    const ShellDestination& destination = shellDestinations().at(int(section));
    Q_ASSERT(destination.section == section);  // the list keeps the sections' order
    return destination;
}
