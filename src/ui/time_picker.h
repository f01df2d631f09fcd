#pragma once

#include <qcoro/qcorotask.h>
#include <QTime>
#include <optional>

#include "ui/dialogs.h"

class QComboBox;

// Hour and minute drop-downs, 00 to 23 and 00 to 59.
class TimePickerDialog : public FormDialog {
    Q_OBJECT
public:
    TimePickerDialog(const QTime& initial, QWidget* parent);

    QTime selectedTime() const;

private:
    QComboBox* m_hour;
    QComboBox* m_minute;
};

// Opens the picker; the chosen time, or nothing when it is cancelled or dismissed.
QCoro::Task<std::optional<QTime>> showTimePicker(QWidget* context, const QTime& initial);
