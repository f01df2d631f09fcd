#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

#include "core/row.h"
#include "data/store_part.h"

// The pay models a staff member works under (the staff row's work_type).
namespace WorkType {
inline const QString percent = QStringLiteral("percent");  // commission on each service
inline const QString fixed = QStringLiteral("fixed");      // monthly salary
inline const QString rent = QStringLiteral("rent");        // pays a monthly chair rent
}  // namespace WorkType

// How a commission is reckoned (commission_type of a staff row or of a per-service override).
namespace CommissionType {
inline const QString percent = QStringLiteral("percent");  // a percent of the service's price
inline const QString fixed = QStringLiteral("fixed");      // an amount per service
}  // namespace CommissionType

// The columns of a row of staff() and of StaffAccounting::staffAccount()'s StaffStatement::staff: the
// staff table's own.
namespace StaffColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView name = u"name";
inline constexpr QStringView phone = u"phone";
inline constexpr QStringView commissionType = u"commission_type";
inline constexpr QStringView commissionValue = u"commission_value";
inline constexpr QStringView workType = u"work_type";
inline constexpr QStringView monthlyRent = u"monthly_rent";
inline constexpr QStringView fixedSalary = u"fixed_salary";
inline constexpr QStringView active = u"active";
inline constexpr QStringView note = u"note";
}  // namespace StaffColumn

// The columns of a row of staffServiceCommissions().
namespace StaffServiceCommissionColumn {
inline constexpr QStringView serviceId = u"service_id";
inline constexpr QStringView title = u"title";
inline constexpr QStringView category = u"category";
inline constexpr QStringView price = u"price";
inline constexpr QStringView commissionType = u"commission_type";
inline constexpr QStringView commissionValue = u"commission_value";
}  // namespace StaffServiceCommissionColumn

// The columns of a row of staffActivityDetails().
namespace StaffActivityColumn {
inline constexpr QStringView appointmentId = u"appointment_id";
inline constexpr QStringView customerId = u"customer_id";
inline constexpr QStringView startAt = u"start_at";
inline constexpr QStringView customerName = u"customer_name";
inline constexpr QStringView services = u"services";
inline constexpr QStringView serviceValue = u"service_value";
inline constexpr QStringView commission = u"commission";
}  // namespace StaffActivityColumn

// The columns of a row of both staffTimeOff(): the staff_time_off table's own.
namespace StaffTimeOffColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView staffId = u"staff_id";
inline constexpr QStringView startAt = u"start_at";
inline constexpr QStringView endAt = u"end_at";
inline constexpr QStringView note = u"note";
}  // namespace StaffTimeOffColumn

struct NewStaffMember {
    QString name;
    QString phone;
    QString note;
    QString workType;  // "percent", "fixed" or "rent"
    double commissionValue = 0;
    qint64 fixedSalary = 0;
    qint64 monthlyRent = 0;
    // Opens the first contract of a fixed or rent staff member from this day.
    std::optional<QDateTime> contractStart;
};
// A per-service commission; no type removes the override so the general rate applies again.
struct StaffServiceCommission {
    qint64 staffId = 0;
    qint64 serviceId = 0;
    std::optional<QString> commissionType;  // "percent" or "fixed"
    std::optional<double> commissionValue;
};

// The staff list, per-service commissions and time off.
class StaffRoster : public StorePart {
public:
    using StorePart::StorePart;

    // Staff rows, active first, then by name.
    Rows staff(bool activeOnly = false);
    qint64 addStaff(const NewStaffMember& member);
    // Deactivating ends the contracts still running tomorrow. A member who already stands so is
    // refused (AppError::state), nothing written; an unknown id changes nothing.
    void setStaffActive(qint64 staffId, bool active);
    // One row per active service (columns: see StaffServiceCommissionColumn); commission_type and
    // commission_value are null without an override.
    Rows staffServiceCommissions(qint64 staffId);
    void setStaffServiceCommission(const StaffServiceCommission& commission);
    // The staff member's done appointments starting in [from, to), newest first.
    Rows staffActivityDetails(qint64 staffId, const QDateTime& from, const QDateTime& to);
    // All the staff member's time off, newest first.
    Rows staffTimeOff(qint64 staffId);
    // The time off overlapping [from, to), oldest first.
    Rows staffTimeOff(qint64 staffId, const QDateTime& from, const QDateTime& to);
    qint64 addStaffTimeOff(qint64 staffId, const QDateTime& start, const QDateTime& end, const QString& note);
    void deleteStaffTimeOff(qint64 timeOffId);
};
