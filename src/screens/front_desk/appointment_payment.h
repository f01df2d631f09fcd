#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include "core/row.h"
#include "ui/dialogs.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// The bill of an appointment before any discount: the open balance, an optional discount code, the
// customer's club points (offered only when there are some) and the payment method.
class AppointmentBillDialog : public FormDialog {
    Q_OBJECT
public:
    AppointmentBillDialog(qint64 debt, qint64 points, QWidget* parent);

    QString code() const;  // as typed
    bool usePoints() const;
    QString method() const;

private:
    QLineEdit* m_code;
    QCheckBox* m_points = nullptr;
    QComboBox* m_method;
};

// The final amount to confirm: the balance, each discount that applies and what is left to pay.
class FinalAmountDialog : public FormDialog {
    Q_OBJECT
public:
    FinalAmountDialog(qint64 debt, const QString& code, qint64 codeDiscount, qint64 pointsDiscount,
                      QWidget* parent);
};

// The points discount: points × value, at most what is left of the debt. Nothing for a point
// value of 0 or less, which must never be divided by nor raise the amount owed.
std::optional<qint64> pointsDiscountOf(qint64 points, qint64 pointValue, qint64 remaining);

// "ثبت پرداخت و تکمیل نوبت" of the row menu: asks through the dialogs, then applies the code, spends
// the points, records the payment and completes the appointment in one step, and says how it went.
// A chair renter's customer pays the renter: only that is recorded. Answers whether anything was
// recorded (the list is then read again). In the shared account the bill comes from the server's
// invoice and the step is the command "invoice.settle"; its failures pass to the caller.
QCoro::Task<bool> payForAppointment(QWidget* screen, Row row);
