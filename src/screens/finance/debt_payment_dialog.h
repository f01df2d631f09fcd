#pragma once

#include <qcoro/qcorotask.h>

#include "core/row.h"
#include "data/payments.h"
#include "ui/dialogs.h"

class QComboBox;
class QLineEdit;

// The texts of one place that takes a payment towards a debt item.
struct DebtPaymentTexts {
    QString title;
    QString remainingLead;  // followed by the remaining amount in toman
    QString amountCaption;
    QString acceptText;
};

// The item a row of customerDebts() or receivables() names (both give source_type, source_id and
// appointment_id), for a payment by customerId.
DebtPayment debtItemOf(const Row& row, qint64 customerId);

// What a row of receivables() still owes: its total less what was paid, each cut to whole toman.
qint64 remainingDebtOf(const Row& receivable);

// What keeps a row of receivables() its row in a list read again: the debt it is, by its source.
QString receivableKey(const Row& receivable);

// Takes a payment towards one open debt item: the remaining amount, the amount (prefilled with it)
// and the method. On accept it reads the amount as a whole number (Persian digits and separators
// too), refuses an unreadable one (a decimal point or fraction included), 0 or less, or more than
// remaining with a sentence, then records the payment and closes only once it is written; a refusal
// or failure of the write stays shown in the dialog.
class DebtPaymentDialog : public FormDialog {
    Q_OBJECT
public:
    DebtPaymentDialog(const DebtPaymentTexts& texts, qint64 remaining, const DebtPayment& item,
                      QWidget* parent);

    static QString invalidAmountSentence();
    static QString aboveRemainingSentence();
    // The amount recorded (once accepted).
    qint64 paidAmount() const { return m_paid; }

private:
    QCoro::Task<bool> submit();

    qint64 m_remaining;
    DebtPayment m_item;
    qint64 m_paid = 0;
    QLineEdit* m_amount;
    QComboBox* m_method;
};
