/*
 * Collects the answers for a new customer and refuses a blank name. It writes nothing itself:
 * customer() builds the record, and the caller stores it after the dialog is accepted.
 */
#include "screens/customers/new_customer_dialog.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include "core/clock.h"

using namespace Qt::StringLiterals;

NewCustomerDialog::NewCustomerDialog(QWidget* parent) : FormDialog(u"مشتری جدید"_s, parent) {
    setObjectName(u"newCustomerDialog"_s);
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"customerName"_s);
    m_phone = new QLineEdit(this);
    m_phone->setObjectName(u"customerPhone"_s);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_note = makeNoteField(3, this);
    m_note->setObjectName(u"customerNote"_s);
    addField(u"نام و نام خانوادگی"_s, m_name);
    addField(u"شماره تماس"_s, m_phone);
    addField(u"یادداشت"_s, m_note);
    setButtons(u"ذخیره"_s, u"انصراف"_s);
    setMinimumWidth(380);
    // A customer without a name is not saved: say so and keep what was typed.
    setSubmit([this]() -> QCoro::Task<bool> {
        // Trimmed as in customer(), so a name that passes here cannot become empty there.
        const bool named = !m_name->text().trimmed().isEmpty();
        if (!named) {
            setError(blankNameSentence());
        }
        co_return named;
    });
}

QString NewCustomerDialog::blankNameSentence() {
    return u"نام مشتری را بنویسید."_s;
}

// Reads the fields at each call, so the dialog must still exist. The record has no id yet, and its
// creation time is the moment of the call.
Customer NewCustomerDialog::customer() const {
    return Customer(m_name->text().trimmed(), m_phone->text().trimmed(), m_note->toPlainText().trimmed(),
                    std::nullopt, Clock::now());
}
