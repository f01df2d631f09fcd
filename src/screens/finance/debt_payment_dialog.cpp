/*
 * Turns a row of an open debt into a payment request and takes the amount and method for it. The
 * free functions read the row: which item it is, what it still owes and the key of its card. The
 * dialog keeps the remaining sum and the item it was opened with; submit() checks the typed amount
 * against that sum, fills in a copy of the item and has the payment ledger write it.
 */
#include "screens/finance/debt_payment_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/formatters.h"
#include "data/customers.h"
#include "ui/dialog_write.h"
#include "ui/number_fields.h"
#include "ui/payment_method_box.h"

using namespace Qt::StringLiterals;

DebtPayment debtItemOf(const Row& row, qint64 customerId) {
    const QVariant appointment = row.value(CustomerDebtColumn::appointmentId);
    // A null id has to be caught here, since toLongLong() would turn it into 0, which reads as an
    // appointment numbered 0 instead of none.
    return DebtPayment{
        .appointmentId = appointment.isNull() ? std::nullopt : std::optional(appointment.toLongLong()),
        .customerId = customerId,
        .sourceType = rowText(row, CustomerDebtColumn::sourceType),
        .sourceId = rowInt(row, CustomerDebtColumn::sourceId)};
}

qint64 remainingDebtOf(const Row& receivable) {
    return rowInt(receivable, ReceivableColumn::totalAmount) - rowInt(receivable, ReceivableColumn::paid);
}

QString receivableKey(const Row& receivable) {
    // The type is part of the key because sources of two types may share an id; the id alone would
    // then give two debts one key.
    return rowText(receivable, ReceivableColumn::sourceType) + u':' +
           rowText(receivable, ReceivableColumn::sourceId);
}

DebtPaymentDialog::DebtPaymentDialog(const DebtPaymentTexts& texts, qint64 remaining, const DebtPayment& item,
                                     QWidget* parent)
    : FormDialog(texts.title, parent), m_remaining(remaining), m_item(item) {
    setObjectName(u"debtPaymentDialog"_s);
    auto* line = new QLabel(texts.remainingLead + toman(remaining), this);
    line->setObjectName(u"remainingLine"_s);
    line->setTextFormat(Qt::PlainText);
    body()->addWidget(line);
    // Plain digits without separators or a currency word, so the field starts with a text that can
    // be edited and read back as a number.
    m_amount = new QLineEdit(QString::number(remaining), this);
    m_amount->setObjectName(u"paymentAmount"_s);
    markNumberField(m_amount);
    addField(texts.amountCaption, m_amount);
    m_method = makePaymentMethodBox(this);
    m_method->setObjectName(u"paymentMethod"_s);
    addField(u"روش پرداخت"_s, m_method);
    setButtons(texts.acceptText, u"انصراف"_s);
    setMinimumWidth(380);
    setSubmit([this] { return submit(); });
}

QString DebtPaymentDialog::invalidAmountSentence() {
    return u"مبلغ واردشده معتبر نیست."_s;
}

QString DebtPaymentDialog::aboveRemainingSentence() {
    return u"مبلغ واردشده از مانده بدهی بیشتر است."_s;
}

QCoro::Task<bool> DebtPaymentDialog::submit() {
    const std::optional<qint64> amount = readTypedAmount(m_amount->text());
    if (!amount || *amount < 1) {
        setError(invalidAmountSentence());
        co_return false;
    }
    // The full remainder is allowed: with 300000 remaining, 300000 passes and 300001 is refused.
    // The remainder is the one given at opening and is not read again here.
    if (*amount > m_remaining) {
        setError(aboveRemainingSentence());
        co_return false;
    }
    // Filled in on a copy, so m_item stays as it was given and a second try after a failed write
    // starts from the same item.
    DebtPayment payment = m_item;
    payment.amount = *amount;
    payment.method = m_method->currentData().toString();
    m_paid = *amount;  // read only once the dialog is accepted
    // The store checks the amount again against what is owed at the moment of writing.
    QCoro::Task<bool> written =
        writeInDialog(this, [payment](AppDatabase& db) { PaymentLedger(db).payDebtItem(payment); });
    co_return co_await std::move(written);
}
