#pragma once

#include "core/row.h"
#include "ui/dialogs.h"

// One appointment's date, time, services, staff member, status, amount and note; accepted by
// "پروفایل مشتری", rejected by "بستن".
class AppointmentDetailsDialog : public FormDialog {
    Q_OBJECT
public:
    AppointmentDetailsDialog(const Row& appointment, QWidget* parent);

    // The dialog's lines in order; an empty line stands for the gap.
    static QStringList lines(const Row& appointment);
};
