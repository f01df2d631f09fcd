#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

#include "core/records.h"
#include "core/row.h"
#include "data/store_part.h"

class SqlExecutor;

// The states of an appointment (its status).
namespace AppointmentStatus {
inline const QString reserved = QStringLiteral("reserved");
inline const QString done = QStringLiteral("done");
inline const QString cancelled = QStringLiteral("cancelled");
inline const QString noShow = QStringLiteral("no_show");
}  // namespace AppointmentStatus

// Who raised a reminder (its channel).
namespace ReminderChannel {
inline const QString manual = QStringLiteral("manual");   // a booking or the user
inline const QString automatic = QStringLiteral("auto");  // ensureAutomaticReminders()
// A closed row of a reminder the user switched off: kept apart from one that was sent or done.
inline const QString switchedOff = QStringLiteral("off");
}  // namespace ReminderChannel

// The columns of a row of appointments() and appointmentsRange(): the appointments table's own, then
// work_type, staff_name, customer_name and service_title.
namespace AppointmentColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView customerId = u"customer_id";
inline constexpr QStringView staffId = u"staff_id";
inline constexpr QStringView startAt = u"start_at";
inline constexpr QStringView endAt = u"end_at";
inline constexpr QStringView status = u"status";
inline constexpr QStringView note = u"note";
inline constexpr QStringView totalAmount = u"total_amount";
inline constexpr QStringView discountAmount = u"discount_amount";
inline constexpr QStringView discountCode = u"discount_code";
inline constexpr QStringView workType = u"work_type";
inline constexpr QStringView staffName = u"staff_name";
inline constexpr QStringView customerName = u"customer_name";
inline constexpr QStringView serviceTitle = u"service_title";
}  // namespace AppointmentColumn

// The columns of the row of appointmentInvoice(): the appointments table's own, then work_type,
// customer_name, customer_phone, staff_name, service_title and paid.
namespace AppointmentInvoiceColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView customerId = u"customer_id";
inline constexpr QStringView staffId = u"staff_id";
inline constexpr QStringView startAt = u"start_at";
inline constexpr QStringView endAt = u"end_at";
inline constexpr QStringView status = u"status";
inline constexpr QStringView note = u"note";
inline constexpr QStringView totalAmount = u"total_amount";
inline constexpr QStringView discountAmount = u"discount_amount";
inline constexpr QStringView discountCode = u"discount_code";
inline constexpr QStringView workType = u"work_type";
inline constexpr QStringView customerName = u"customer_name";
inline constexpr QStringView customerPhone = u"customer_phone";
inline constexpr QStringView staffName = u"staff_name";
inline constexpr QStringView serviceTitle = u"service_title";
inline constexpr QStringView paid = u"paid";
}  // namespace AppointmentInvoiceColumn

// The columns of the row of appointmentReminder(): the appointment_reminders table's own.
namespace ReminderColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView appointmentId = u"appointment_id";
inline constexpr QStringView remindAt = u"remind_at";
inline constexpr QStringView channel = u"channel";
inline constexpr QStringView sent = u"sent";
}  // namespace ReminderColumn

// The columns of a row of pendingReminders(): the appointment_reminders table's own, then
// customer_name, phone, start_at and service_title.
namespace PendingReminderColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView appointmentId = u"appointment_id";
inline constexpr QStringView remindAt = u"remind_at";
inline constexpr QStringView channel = u"channel";
inline constexpr QStringView sent = u"sent";
inline constexpr QStringView customerName = u"customer_name";
inline constexpr QStringView phone = u"phone";
inline constexpr QStringView startAt = u"start_at";
inline constexpr QStringView serviceTitle = u"service_title";
}  // namespace PendingReminderColumn

// Appointments with their service lines, and their reminders.
class AppointmentBook : public StorePart {
public:
    using StorePart::StorePart;

    // Books a reserved appointment after the conflict check, with the service's title, price and the
    // staff member's commission frozen on its service line and a reminder a day ahead; returns its id.
    qint64 addAppointment(qint64 customerId, qint64 staffId, const SalonService& service,
                          const QDateTime& start, const QDateTime& end, const QString& note);
    // Appointments starting in [from, to), by start (columns: see AppointmentColumn); service_title is
    // the line titles joined by "، ", or "خدمت".
    Rows appointments(const QDateTime& from, const QDateTime& to);
    Rows appointmentsRange(const QDateTime& from, const QDateTime& to);
    // One appointment (columns: see AppointmentInvoiceColumn); empty when it does not exist.
    Row appointmentInvoice(qint64 appointmentId);
    // Replaces the appointment's unsent reminder by a manual one at remindAt.
    void addReminder(qint64 appointmentId, const QDateTime& remindAt);
    // Switches the appointment's reminder off; the automatic reminder does not bring it back. The
    // closed rows it leaves carry the switched-off channel, never to be read as sent.
    void removeAppointmentReminder(qint64 appointmentId);
    // The appointment's newest unsent reminder row.
    std::optional<Row> appointmentReminder(qint64 appointmentId);
    // Unsent reminders of reserved appointments by remind_at (columns: see PendingReminderColumn).
    Rows pendingReminders();
    // The reminder as pendingReminders() reads it; nothing once it is no longer pending.
    std::optional<Row> pendingReminder(qint64 reminderId);
    // Gives every reserved appointment of the next 7 days that never had a reminder an automatic
    // one. Local mode only.
    void ensureAutomaticReminders();
    void markReminderSent(qint64 reminderId);
    // The commission a booking freezes on its service line: the staff member's rate, or the
    // per-service override, for commission staff only.
    static qint64 bookingCommission(SqlExecutor& executor, qint64 staffId, qint64 serviceId, qint64 price);
};
