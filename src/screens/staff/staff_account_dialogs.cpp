/*
 * Builds the two forms that the staff account screen opens: one to start a monthly contract, one
 * to record a settlement. The constructors lay out prefilled fields, and the accessors hand the
 * answers back once the caller's wait on the dialog ends. The amount leaves as raw text, so
 * parsing and range checks belong to StaffAccountScreen::contract() and settle(), which also do
 * the writing.
 */
#include "screens/staff/staff_account_dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/formatters.h"
#include "data/payments.h"
#include "ui/icons.h"
#include "ui/jalali_date_picker.h"
#include "ui/label_tables.h"
#include "ui/number_fields.h"
#include "ui/screen_tasks.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

QLabel* noteLine(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("role", u"smallNote"_s);
    label->setWordWrap(true);
    return label;
}

// QString::number gives bare digits, so 1500000 is prefilled as "1500000" with no currency word
// for the caller's parser to meet.
QLineEdit* amountField(qint64 amount, QWidget* parent) {
    auto* field = new QLineEdit(QString::number(amount), parent);
    field->setObjectName(u"accountAmount"_s);
    markNumberField(field);
    return field;
}

}  // namespace

ContractDialog::ContractDialog(qint64 monthlyAmount, const QDateTime& start, QWidget* parent)
    : FormDialog(u"شروع قرارداد ماهانه"_s, parent), m_start(start) {
    setObjectName(u"contractDialog"_s);
    m_amount = amountField(monthlyAmount, this);
    addField(u"مبلغ ماهانه (تومان)"_s, m_amount);
    auto* row = new QHBoxLayout;
    m_startText = new QLabel(u"شروع: "_s + jalaliDate(m_start), this);
    m_startText->setObjectName(u"contractStart"_s);
    auto* pick = new QToolButton(this);
    pick->setObjectName(u"pickContractStart"_s);
    pick->setToolTip(u"انتخاب تاریخ شروع"_s);
    pick->setIcon(appIcon(AppIconName::CalendarMonth, AppTheme::current().primary));
    row->addWidget(m_startText, 1);
    row->addWidget(pick);
    body()->addLayout(row);
    connect(pick, &QToolButton::clicked, this, [this] {
        // The pointer to the dialog is a parameter and not a capture: a coroutine copies its
        // parameters into its own frame, while captures stay in the lambda object, which may be
        // gone when the calendar answers.
        startTask(this, [](QPointer<ContractDialog> self) -> QCoro::Task<> {
            QCoro::Task<std::optional<QDateTime>> picking = showJalaliDatePickerSimple(self, self->m_start);
            const std::optional<QDateTime> picked = co_await std::move(picking);
            // An empty answer leaves the day as it was, and self is null if the dialog was
            // destroyed while the calendar was open.
            if (picked && self) {
                // The stored day and its label change together, so start() returns the day the
                // user sees.
                self->m_start = *picked;
                self->m_startText->setText(u"شروع: "_s + jalaliDate(*picked));
            }
        }(this));
    });
    body()->addWidget(noteLine(
        u"سررسید پایان ماه شمسی است؛ ماه ناقص به نسبت روز حساب میشود. با انتخاب تاریخ گذشته، حقوق یا اجارهٔ ماههای گذشته هم به مانده اضافه میشود."_s,
        this));
    setButtons(u"ثبت قرارداد"_s, u"انصراف"_s);
    setMinimumWidth(420);
}

QString ContractDialog::amountText() const {
    return m_amount->text();
}

SettleDialog::SettleDialog(qint64 balance, bool rent, QWidget* parent)
    : FormDialog(rent ? u"دریافت اجاره صندلی"_s : u"پرداخت به پرسنل"_s, parent) {
    setObjectName(u"settleDialog"_s);
    body()->addWidget(noteLine(u"مانده سررسیدشده: "_s + toman(balance), this));
    // The whole balance is prefilled, so accepting it untouched settles in full; settle() takes
    // the same balance as its upper limit.
    m_amount = amountField(balance, this);
    addField(u"مبلغ تسویه (تومان)"_s, m_amount);
    m_method = new QComboBox(this);
    // The items carry the method's code as data, and method() returns that code, so the wording
    // shown can change without touching what is stored.
    m_method->setObjectName(u"settleMethod"_s);
    for (const CodeLabel& method : paymentMethods()) {
        // This dialog names the online method shortly.
        m_method->addItem(method.code == PaymentMethod::online ? u"آنلاین"_s : method.label, method.code);
    }
    addField(u"روش پرداخت"_s, m_method);
    m_note = new QLineEdit(this);
    m_note->setObjectName(u"settleNote"_s);
    addField(u"یادداشت / شماره رسید"_s, m_note);
    body()->addWidget(noteLine(
        u"فقط وجهی را ثبت کنید که واقعاً پرداخت یا دریافت شده است. پرداخت جزئی هم قابل ثبت است."_s, this));
    setButtons(u"ثبت تسویه"_s, u"انصراف"_s);
    setMinimumWidth(420);
}

QString SettleDialog::amountText() const {
    return m_amount->text();
}

QString SettleDialog::method() const {
    return m_method->currentData().toString();
}

// Trimming turns a note of spaces into an empty one.
QString SettleDialog::note() const {
    return m_note->text().trimmed();
}
