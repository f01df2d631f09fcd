/*
 * Builds a form of title, amount and note, and turns it into a stored expense. Accepting it runs
 * submit(), which checks the title first and the amount second; the first check that fails sets
 * its sentence and answers false. Past both, the answer is whatever the write in the dialog gives.
 */
#include "screens/finance/add_expense_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "data/dashboard.h"
#include "ui/dialog_write.h"
#include "ui/number_fields.h"

using namespace Qt::StringLiterals;

AddExpenseDialog::AddExpenseDialog(QWidget* parent) : FormDialog(u"ثبت هزینه"_s, parent) {
    setObjectName(u"addExpenseDialog"_s);
    auto* hint = new QLabel(
        u"خرید مواد را از «مواد و موجودی ← خرید / ورود» ثبت کنید؛ پرداخت آن خودکار ثبت میشود."_s, this);
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setProperty("role", u"note"_s);
    body()->addWidget(hint);
    m_title = new QLineEdit(this);
    m_title->setObjectName(u"expenseTitle"_s);
    addField(u"عنوان هزینه"_s, m_title);
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(u"expenseAmount"_s);
    markNumberField(m_amount);
    addField(u"مبلغ (تومان)"_s, m_amount);
    m_note = new QLineEdit(this);
    m_note->setObjectName(u"expenseNote"_s);
    addField(u"یادداشت"_s, m_note);
    setButtons(u"ثبت"_s, u"انصراف"_s);
    setMinimumWidth(420);
    setSubmit([this] { return submit(); });
}

QString AddExpenseDialog::emptyTitleSentence() {
    return u"عنوان هزینه را وارد کنید."_s;
}

QString AddExpenseDialog::invalidAmountSentence() {
    return u"مبلغ هزینه باید عددی صحیح و بیشتر از صفر باشد."_s;
}

QCoro::Task<bool> AddExpenseDialog::submit() {
    // Trimming comes before the check, so a title of three spaces counts as empty.
    const QString title = m_title->text().trimmed();
    if (title.isEmpty()) {
        setError(emptyTitleSentence());
        co_return false;
    }
    // An unreadable text gives no value and a typed 0 gives a value below 1; both end in the same
    // sentence.
    const std::optional<qint64> amount = readTypedAmount(m_amount->text());
    if (!amount || *amount < 1) {
        setError(invalidAmountSentence());
        co_return false;
    }
    // The lambda holds its own copies of the title, amount and trimmed note, so the write does not
    // read the input fields.
    QCoro::Task<bool> written =
        writeInDialog(this, [title, amount = *amount, note = m_note->text().trimmed()](AppDatabase& db) {
            CashFigures(db).addExpense(title, amount, note);
        });
    co_return co_await std::move(written);
}
