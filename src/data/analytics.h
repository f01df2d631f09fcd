#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include "core/row.h"
#include "data/store_part.h"

// The columns of the row of realProfitReport().
namespace RealProfitColumn {
inline constexpr QStringView income = u"income";
inline constexpr QStringView serviceRevenue = u"service_revenue";
inline constexpr QStringView otherIncome = u"other_income";
inline constexpr QStringView recognizedIncome = u"recognized_income";
inline constexpr QStringView expenses = u"expenses";
inline constexpr QStringView inventoryPayments = u"inventory_payments";
inline constexpr QStringView inventoryDebt = u"inventory_debt";
inline constexpr QStringView inventoryValue = u"inventory_value";
inline constexpr QStringView commission = u"commission";
inline constexpr QStringView fixedSalary = u"fixed_salary";
inline constexpr QStringView materials = u"materials";
inline constexpr QStringView serviceMaterials = u"service_materials";
inline constexpr QStringView manualMaterials = u"manual_materials";
inline constexpr QStringView unpricedMaterials = u"unpriced_materials";
inline constexpr QStringView contractualRent = u"contractual_rent";
inline constexpr QStringView realProfit = u"real_profit";
}  // namespace RealProfitColumn

// The columns of a row of serviceProfitability().
namespace ServiceProfitColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView title = u"title";
inline constexpr QStringView category = u"category";
inline constexpr QStringView visits = u"visits";
inline constexpr QStringView revenue = u"revenue";
inline constexpr QStringView commission = u"commission";
inline constexpr QStringView materialCost = u"material_cost";
}  // namespace ServiceProfitColumn

// The columns of a row of staffPerformance().
namespace StaffPerformanceColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView name = u"name";
inline constexpr QStringView workType = u"work_type";
inline constexpr QStringView commissionType = u"commission_type";
inline constexpr QStringView commissionValue = u"commission_value";
inline constexpr QStringView monthlyRent = u"monthly_rent";
inline constexpr QStringView fixedSalary = u"fixed_salary";
inline constexpr QStringView visits = u"visits";
inline constexpr QStringView revenue = u"revenue";
inline constexpr QStringView commission = u"commission";
inline constexpr QStringView income = u"income";
inline constexpr QStringView staffCost = u"staff_cost";
}  // namespace StaffPerformanceColumn

// The columns of a row of topServices().
namespace TopServiceColumn {
inline constexpr QStringView name = u"name";
inline constexpr QStringView count = u"count";
inline constexpr QStringView revenue = u"revenue";
}  // namespace TopServiceColumn

// The columns of a row of busyHours().
namespace BusyHourColumn {
inline constexpr QStringView hour = u"hour";
inline constexpr QStringView count = u"count";
}  // namespace BusyHourColumn

// The columns of a row of busyWeekdays().
namespace BusyWeekdayColumn {
inline constexpr QStringView weekday = u"weekday";
inline constexpr QStringView count = u"count";
}  // namespace BusyWeekdayColumn

// The columns of the row of customerMix() ("new" is a C++ keyword, hence newCustomers).
namespace CustomerMixColumn {
inline constexpr QStringView newCustomers = u"new";
inline constexpr QStringView returning = u"returning";
}  // namespace CustomerMixColumn

// Profit and performance: revenue counted when the appointment is done.
class ProfitAnalytics : public StorePart {
public:
    using StorePart::StorePart;

    // Revenue counted when the appointment is done; the staff member's current work type decides.

    // Columns: see RealProfitColumn. Contracts are charged up to the start of tomorrow at most.
    Row realProfitReport(const QDateTime& from, const QDateTime& to);
    // The materials of realProfitReport() taken out by hand in the period: manual_materials (their
    // cost) and unpriced_materials (live moves out without a cost).
    Row materialsUsed(const QDateTime& from, const QDateTime& to);
    // Per service with done lines (columns: see ServiceProfitColumn; revenue is the lines' share of
    // their appointments' totals); most profitable first.
    Rows serviceProfitability(const QDateTime& from, const QDateTime& to);
    // Every staff member (columns: see StaffPerformanceColumn); highest revenue first.
    Rows staffPerformance(const QDateTime& from, const QDateTime& to);
    // name (title at booking), count, revenue; best sellers first.
    Rows topServices(const QDateTime& from, const QDateTime& to, int limit = 8);
    // hour ("09"), count of done appointments; busiest first.
    Rows busyHours(const QDateTime& from, const QDateTime& to);
    // weekday ("0" Sunday to "6" Saturday), count of done appointments; busiest first.
    Rows busyWeekdays(const QDateTime& from, const QDateTime& to);
    // new and returning customers among those with a done appointment in the period.
    Row customerMix(const QDateTime& from, const QDateTime& to);
    // The average total of done appointments, 0 without any.
    double averageVisitValue(const QDateTime& from, const QDateTime& to);
};
