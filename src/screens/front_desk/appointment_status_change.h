#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include "core/row.h"

class QWidget;

// The status entries of an appointment's row menu. "done" is refused before the start and consumes
// the service materials; leaving "done" asks first and gives them back. After a change the booking
// page learns the freed or used time. Answers whether the status was written (the list is then
// read again); a refusal shows in a snack bar over screen.
QCoro::Task<bool> changeAppointmentStatus(QWidget* screen, Row row, QString status);

namespace AppointmentStatusTexts {
QString notStartedYet();
QString leaveDoneTitle();
QString leaveDoneText();
}  // namespace AppointmentStatusTexts
