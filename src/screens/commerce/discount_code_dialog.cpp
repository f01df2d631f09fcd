/*
 * Collects a new discount code in a form and writes it through PaymentLedger. The constructor
 * builds the fields and hands submit() to the form as its submit step. submit() checks the code,
 * then the value, then the cap, and stops at the first that fails. Only when all three pass is the
 * write started, and its result is kept for saved(), which the opener reads once the dialog is
 * answered.
 */
#include "screens/commerce/discount_code_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include "data/payments.h"
#include "ui/dialog_write.h"
#include "ui/number_fields.h"

using namespace Qt::StringLiterals;

DiscountCodeDialog::DiscountCodeDialog(QWidget* parent) : FormDialog(u"کد تخفیف جدید"_s, parent) {
    setObjectName(u"discountCodeDialog"_s);
    m_code = new QLineEdit(this);
    m_code->setObjectName(u"discountCode"_s);
    m_type = new QComboBox(this);
    m_type->setObjectName(u"discountType"_s);
    // The item data, not the Persian label, is what submit() reads back and stores as the type.
    m_type->addItem(u"درصدی"_s, DiscountType::percent);
    m_type->addItem(u"مبلغ ثابت"_s, DiscountType::fixed);
    m_value = new QLineEdit(this);
    m_value->setObjectName(u"discountValue"_s);
    m_cap = new QLineEdit(u"0"_s, this);
    m_cap->setObjectName(u"discountCap"_s);
    for (QLineEdit* number : {m_value, m_cap}) {
        markNumberField(number);
    }
    addField(u"کد"_s, m_code);
    addField(u"نوع"_s, m_type);
    addField(u"مقدار"_s, m_value);
    addField(u"سقف تخفیف؛ صفر = بدون سقف"_s, m_cap);
    setButtons(u"ثبت"_s, u"انصراف"_s);
    setMinimumWidth(380);
    setSubmit([this] { return submit(); });
}

QString DiscountCodeDialog::unreadableValueSentence() {
    return u"مقدار خوانده نشد؛ آن را با رقم بنویسید، مانند 15 یا ۵۰٬۰۰۰."_s;
}

QString DiscountCodeDialog::badCapSentence() {
    return u"سقف تخفیف را به تومان، با رقم و بدون اعشار بنویسید؛ صفر یعنی بدون سقف."_s;
}

QCoro::Task<bool> DiscountCodeDialog::submit() {
    const QString code = m_code->text();
    // m_saved stays false on this path, so the tab that opened the dialog does not read its list
    // again.
    if (code.trimmed().isEmpty()) {
        co_return true;  // a blank code saves nothing, without a message
    }
    const std::optional<double> value = readStaffNumberOr(m_value->text(), 0);
    if (!value) {
        setError(unreadableValueSentence());
        co_return false;
    }
    const std::optional<qint64> cap = readTypedAmountOr(m_cap->text(), 0);
    if (!cap || *cap < 0) {
        setError(badCapSentence());
        co_return false;
    }
    // The dialog may be gone when the write ends, so the result is stored only through this guard.
    // The write gets its own copies of the typed values and reads no widget.
    QPointer<DiscountCodeDialog> self(this);
    const QString type = m_type->currentData().toString();
    QCoro::Task<bool> written = writeInDialog(
        this,
        [code, type, value = *value, cap = *cap](AppDatabase& db) {
            PaymentLedger(db).addDiscountCode(code, type, value, cap);
        },
        true);
    const bool done = co_await std::move(written);
    if (self) {
        self->m_saved = done;
    }
    co_return done;
}
