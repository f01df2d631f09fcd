/*
 * Fills a form from a customer's record and, in submit(), builds the trimmed replacement and
 * writes it while the dialog is still open. The result of that write is submit()'s answer.
 */
#include "screens/customers/edit_customer_dialog.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include "data/customers.h"
#include "ui/dialog_write.h"

using namespace Qt::StringLiterals;

EditCustomerDialog::EditCustomerDialog(const Customer& customer, QWidget* parent)
    : FormDialog(u"ویرایش مشتری"_s, parent), m_saved(customer) {
    // m_saved keeps the id and the creation time; the answers replace the rest on accept.
    setObjectName(u"editCustomerDialog"_s);
    m_name = new QLineEdit(customer.name(), this);
    m_name->setObjectName(u"customerName"_s);
    m_phone = new QLineEdit(customer.phone(), this);
    m_phone->setObjectName(u"customerPhone"_s);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_note = makeNoteField(3, this);
    m_note->setObjectName(u"customerNote"_s);
    m_note->setPlainText(customer.note());
    addField(u"نام"_s, m_name);
    addField(u"شماره تماس"_s, m_phone);
    addField(u"یادداشت"_s, m_note);
    setButtons(u"ذخیره"_s, u"انصراف"_s);
    setMinimumWidth(380);
    setSubmit([this] { return submit(); });
}

QString EditCustomerDialog::emptyNameSentence() {
    return u"نام مشتری را وارد کنید."_s;
}

QCoro::Task<bool> EditCustomerDialog::submit() {
    // Trimmed before the check, so a name of spaces alone is refused too. Phone and note may be
    // left empty.
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        setError(emptyNameSentence());
        co_return false;
    }
    // The old id and creation time are read before the assignment replaces m_saved, so another try
    // after a failed write still updates the same customer. m_saved already holds the new answers
    // while the write is running.
    m_saved = Customer(name, m_phone->text().trimmed(), m_note->toPlainText().trimmed(), m_saved.id(),
                       m_saved.createdAt());
    // The profile reads saved() only once the dialog is accepted, that is once this is written.
    QCoro::Task<bool> written = writeInDialog(
        this, [edited = m_saved](AppDatabase& db) { CustomerStore(db).updateCustomer(edited); });
    co_return co_await std::move(written);
}
