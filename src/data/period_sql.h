#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantList>

#include "core/iso_time.h"

// SQL pieces shared by the figures of a period [?, ?) of start_at texts.
namespace period_sql {

// "done": the done appointments starting in the period (id, staff_id, customer_id, start_at,
// total_amount and the staff member's current work_type). The staff loop lets each staff member's
// part come from the staff-time index.
inline const QString kDoneAppointments = QStringLiteral(
    "done AS (SELECT a.id, a.staff_id, a.customer_id, a.start_at, a.total_amount, s.work_type "
    "FROM staff s CROSS JOIN appointments a ON a.staff_id=s.id "
    "WHERE a.status='done' AND a.start_at>=? AND a.start_at<?)");

// The consumption move m is still in force: no other move reverses it.
inline const QString kLiveMove =
    QStringLiteral("NOT EXISTS (SELECT 1 FROM inventory_moves r WHERE r.reverses_move_id=m.id)");

// The done appointment a is not served by chair-rent staff: a renter's appointment is paid to the
// renter, so it is neither the salon's income nor a debt to it.
inline const QString kNotRentStaff =
    QStringLiteral("NOT EXISTS (SELECT 1 FROM staff rs WHERE rs.id = a.staff_id AND rs.work_type = 'rent')");

// The bound values of a period [from, to), repeated for each time the statement names it.
inline QVariantList periodArguments(const QDateTime& from, const QDateTime& to, int times = 1) {
    QVariantList arguments;
    for (int i = 0; i < times; ++i) {
        arguments << isoLocalText(from) << isoLocalText(to);
    }
    return arguments;
}

}  // namespace period_sql
