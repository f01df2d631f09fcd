#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <optional>

#include "ui/dialogs.h"

class QComboBox;

// Day, month and year drop-downs over the Jalali calendar, in reading order day, month, year.
// The year list runs from two years before the initial year to five after it; the day list follows
// the chosen month and year, and a day past the month's end moves back to its last day.
class JalaliDatePickerDialog : public FormDialog {
    Q_OBJECT
public:
    JalaliDatePickerDialog(const QDateTime& initial, QWidget* parent);

    // The chosen Jalali day at local midnight.
    QDateTime selectedDateTime() const;

private:
    void fillDays();

    QComboBox* m_day;
    QComboBox* m_month;
    QComboBox* m_year;
};

// Opens the picker; the chosen date at local midnight, or nothing when it is cancelled or dismissed.
QCoro::Task<std::optional<QDateTime>> showJalaliDatePickerSimple(QWidget* context, const QDateTime& initial);
