/*
 * Edits a customer's allergy notes, service notes and follow-up period in one form and writes all
 * three together. The constructor fills the fields from the stored row and registers submit(),
 * which gathers the fields and passes them to the database.
 */
#include "screens/customers/crm_notes_dialog.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include "data/customers.h"
#include "ui/dialog_write.h"
#include "ui/number_fields.h"

using namespace Qt::StringLiterals;

namespace {
// Shown when the row has no follow-up period, and saved when the typed text gives no amount.
// CrmScreen::subtitle() falls back to 45 as well, so the two must change together.
constexpr qint64 kDefaultFollowupDays = 45;
}

CrmNotesDialog::CrmNotesDialog(qint64 customerId, const Row& profile, QWidget* parent)
    : FormDialog(u"اطلاعات CRM مشتری"_s, parent), m_customerId(customerId) {
    setObjectName(u"crmNotesDialog"_s);
    m_allergy = makeNoteField(3, this);
    m_allergy->setObjectName(u"allergyNotes"_s);
    m_allergy->setPlaceholderText(u"مثلاً حساسیت به رنگ یا ماده خاص"_s);
    m_allergy->setPlainText(rowText(profile, CustomerCrmColumn::allergyNotes));
    m_service = makeNoteField(3, this);
    m_service->setObjectName(u"serviceNotes"_s);
    m_service->setPlaceholderText(u"ترکیب رنگ، ترجیحات یا نکتهای برای مراجعه بعد"_s);
    m_service->setPlainText(rowText(profile, CustomerCrmColumn::serviceNotes));
    m_followup = new QLineEdit(
        QString::number(rowInt(profile, CustomerCrmColumn::followupDays, kDefaultFollowupDays)), this);
    m_followup->setObjectName(u"followupDays"_s);
    markNumberField(m_followup);
    addField(u"حساسیتها و موارد احتیاط"_s, m_allergy);
    addField(u"نکات خدمات"_s, m_service);
    addField(u"یادآوری مراجعه مجدد بعد از چند روز؟"_s, m_followup);
    setButtons(u"ذخیره"_s, u"انصراف"_s);
    setMinimumWidth(400);
    setSubmit([this] { return submit(); });
}

QCoro::Task<bool> CrmNotesDialog::submit() {
    const qint64 customerId = m_customerId;
    // The fields are read here, before the write begins, so the database function works on copies
    // and touches no widget. A typed 30 is saved as 30, while text without a readable amount is
    // saved as 45 and does not hold the dialog open.
    const CustomerCrmNotes notes{
        .allergyNotes = m_allergy->toPlainText(),
        .followupDays = readTypedAmount(m_followup->text()).value_or(kDefaultFollowupDays),
        .serviceNotes = m_service->toPlainText()};
    QCoro::Task<bool> written = writeInDialog(this, [customerId, notes](AppDatabase& db) {
        CustomerStore(db).saveCustomerCrmProfile(customerId, notes);
    });
    co_return co_await std::move(written);
}
