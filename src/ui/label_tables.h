#pragma once

#include <QList>
#include <QString>

// A stored code and the text the screens show for it.
struct CodeLabel {
    QString code;
    QString label;
};

// Appointment status: reserved, done, cancelled, no_show; any other code reads as reserved.
QString appointmentStatusLabel(const QString& code);

// Payment methods in the order the choosers list them; the first (cash) is preselected.
const QList<CodeLabel>& paymentMethods();
QString paymentMethodLabel(const QString& code);  // an unknown code comes back as it is

// Staff work types (also the kind of contracts and settlements).
const QList<CodeLabel>& workTypes();
QString workTypeLabel(const QString& code);  // an unknown code comes back as it is

// Weekday names, 1 Monday to 7 Sunday (closed weekdays, the booking grid); empty outside.
QString weekdayName(int mondayBasedDay);
// Weekday names, 0 Sunday to 6 Saturday (busy-weekday figures); empty outside.
QString weekdayNameFromSunday(int sundayBasedDay);
