#include "app/shell_destinations.h"

#include "screens/customers_screen.h"
#include "screens/services_screen.h"
#include "screens/staff_screen.h"
#include "screens/unbuilt_section_page.h"

using namespace Qt::StringLiterals;

namespace {

// Sections whose screens are not built yet show their label and a sentence saying so.
ShellDestination unbuilt(const QString& label, AppIconName icon) {
    return {label, icon, [label] { return new UnbuiltSectionPage(label); }};
}

}  // namespace

const QList<ShellDestination>& shellDestinations() {
    static const QList<ShellDestination> destinations = {
        unbuilt(u"پیشخوان"_s, AppIconName::Dashboard),
        unbuilt(u"نوبتها"_s, AppIconName::EventNote),
        {u"مشتریان"_s, AppIconName::People, [] { return new CustomersScreen; }},
        unbuilt(u"دریافت وجه"_s, AppIconName::Payments),
        unbuilt(u"تقویم"_s, AppIconName::CalendarMonth),
        {u"خدمات"_s, AppIconName::Scissors, [] { return new ServicesScreen; }},
        {u"پرسنل"_s, AppIconName::Badge, [] { return new StaffScreen; }},
        unbuilt(u"حسابداری"_s, AppIconName::Wallet),
        unbuilt(u"مواد و موجودی"_s, AppIconName::Inventory),
        unbuilt(u"گزارشها"_s, AppIconName::BarChart),
        unbuilt(u"رزرو آنلاین"_s, AppIconName::Globe),
        unbuilt(u"مشاور هوشمند"_s, AppIconName::Sparkles),
        unbuilt(u"پشتیبانگیری"_s, AppIconName::Backup),
        unbuilt(u"تنظیمات"_s, AppIconName::Settings),
    };
    return destinations;
}
