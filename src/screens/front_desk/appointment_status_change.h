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

// The same in the shared account: reads the appointment's invoice from the server, asks first when
// the change is risky (the status changed elsewhere since the list was read, leaving "done", or
// cancelling a paid appointment), then sends the status with the invoice's etag and epoch, so the
// server decides against what was shown. Answers whether it was sent; the outbox's errors and the
// server's refusals pass to the caller.
QCoro::Task<bool> changeSharedStatus(QWidget* screen, Row row, QString status);

namespace AppointmentStatusTexts {
QString notStartedYet();
QString leaveDoneTitle();
QString leaveDoneText();
QString sharedCheckTitle();
// The shared check's five lines: the server's status, the chosen one, the paid sum and the warning.
QString sharedCheckText(const QString& current, const QString& chosen, qint64 paid);
}  // namespace AppointmentStatusTexts
