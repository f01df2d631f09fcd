#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>

#include "core/row.h"
#include "ui/dialogs.h"

class QCheckBox;
class QLabel;
class QLineEdit;

// The reminder of one appointment: a switch, and while it is on the hours before the start (the
// field keeps its text while the switch goes off and on again).
class AppointmentReminderDialog : public FormDialog {
    Q_OBJECT
public:
    AppointmentReminderDialog(bool enabled, qint64 hours, QWidget* parent);

    bool enabled() const;
    // The typed hours, Persian and Arabic-Indic digits too: text that is not a whole number counts as
    // 24, a negative number as 0.
    qint64 hours() const;

    // The hours a stored reminder stands for: the whole hours from it to the start, toward zero;
    // 24 without a reminder or below one hour.
    static qint64 hoursBefore(const std::optional<QDateTime>& remindAt, const QDateTime& start);

private:
    void showHours(bool enabled);

    QCheckBox* m_switch;
    QWidget* m_hoursBox;
    QLineEdit* m_hours;
};

// The reminder action of an appointment's row menu: reads the unsent reminder, asks, replaces or
// switches it off and plans the reminder notifications again. Answers whether it was saved (the
// list is then read again).
QCoro::Task<bool> editAppointmentReminder(QWidget* screen, Row row);
