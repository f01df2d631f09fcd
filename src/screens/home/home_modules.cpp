/*
 * Holds the fixed table behind the home page's module grid, pairing a tile's title and icon with a
 * function that builds its screen. The table carries functions rather than screens, so filling it
 * creates no screen widgets; a screen comes into being when a caller runs build. The grid walks
 * the table in order, while the home page's cards pick an entry by title and run the same
 * function.
 */
#include "screens/home/home_modules.h"

#include <algorithm>

#include "screens/analytics/advanced_dashboard_screen.h"
#include "screens/backup/backup_screen.h"
#include "screens/booking/online_booking_screen.h"
#include "screens/campaign/return_campaign_screen.h"
#include "screens/catalogue/services_screen.h"
#include "screens/commerce/commercial_management_screen.h"
#include "screens/commercial/reminders_screen.h"
#include "screens/customers/crm_screen.h"
#include "screens/finance/accounting_screen.h"
#include "screens/finance/real_profit_screen.h"
#include "screens/finance/service_profitability_screen.h"
#include "screens/front_desk/calendar_overview_screen.h"
#include "screens/front_desk/operations_settings_screen.h"
#include "screens/front_desk/staff_time_off_screen.h"
#include "screens/insight/advisor_screen.h"
#include "screens/insight/analysis_screen.h"
#include "screens/reports/reports_screen.h"
#include "screens/settings/settings_screen.h"
#include "screens/staff/staff_profitability_screen.h"
#include "screens/staff/staff_screen.h"
#include "screens/stock/inventory_screen.h"

using namespace Qt::StringLiterals;

namespace {

// Screen must be a complete QWidget type that can be made without arguments, which is why the
// headers above are included in full. Every call of build returns a new, parentless widget that
// the caller has to place or delete.
template <class Screen>
HomeModule module(const QString& title, AppIconName icon) {
    return {title, icon, [] { return new Screen; }};
}

}  // namespace

const QList<HomeModule>& homeModules() {
    // Filled on the first call and kept until the program ends, so references to its entries stay
    // valid. The backup entry is written out because its page comes from a function, not from a
    // constructor.
    static const QList<HomeModule> modules = {
        module<OnlineBookingScreen>(u"رزرو آنلاین"_s, AppIconName::Globe),
        module<CalendarOverviewScreen>(u"تقویم هفتگی/ماهانه"_s, AppIconName::CalendarMonth),
        module<ServicesScreen>(u"خدمات"_s, AppIconName::Scissors),
        module<StaffScreen>(u"پرسنل"_s, AppIconName::Badge),
        module<OperationsSettingsScreen>(u"ساعات کاری و تعطیلات"_s, AppIconName::EventNote),
        module<StaffTimeOffScreen>(u"شیفت و مرخصی پرسنل"_s, AppIconName::Person),
        module<CommercialManagementScreen>(u"پکیج، تخفیف و باشگاه مشتریان"_s, AppIconName::Sparkles),
        module<CrmScreen>(u"CRM مشتریان"_s, AppIconName::People),
        module<ReturnCampaignScreen>(u"بازگشت مشتری"_s, AppIconName::Back),
        module<RemindersScreen>(u"یادآوری نوبتها"_s, AppIconName::Notification),
        module<AccountingScreen>(u"حسابداری"_s, AppIconName::Wallet),
        module<InventoryScreen>(u"مواد و موجودی"_s, AppIconName::Inventory),
        module<ReportsScreen>(u"گزارشها و نمودارها"_s, AppIconName::BarChart),
        module<RealProfitScreen>(u"سود واقعی"_s, AppIconName::Payments),
        module<AdvancedDashboardScreen>(u"داشبورد پیشرفته"_s, AppIconName::Dashboard),
        module<StaffProfitabilityScreen>(u"سودآوری پرسنل"_s, AppIconName::Badge),
        module<ServiceProfitabilityScreen>(u"سودآوری خدمات"_s, AppIconName::Scissors),
        module<AnalysisScreen>(u"تحلیل کسبوکار"_s, AppIconName::BarChart),
        module<AdvisorScreen>(u"مشاور هوشمند"_s, AppIconName::Sparkles),
        {u"پشتیبانگیری"_s, AppIconName::Backup, [] { return makeBackupPage(); }},
        module<SettingsScreen>(u"تنظیمات"_s, AppIconName::Settings),
    };
    return modules;
}

// The title doubles as the lookup key and must match a tile exactly. The home page asks for the
// online booking and accounting tiles by their literal titles, so renaming either here means
// changing it there too.
const HomeModule& homeModuleTitled(const QString& title) {
    const QList<HomeModule>& modules = homeModules();
    const auto found = std::find_if(modules.begin(), modules.end(),
                                    [&title](const HomeModule& module) { return module.title == title; });
    Q_ASSERT(found != modules.end());
    return *found;
}
