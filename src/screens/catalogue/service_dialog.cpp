#include "screens/catalogue/service_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/number_fields.h"

using namespace Qt::StringLiterals;

namespace {

QString categoryOrOther(const QString& text) {
    const QString category = text.trimmed();
    return category.isEmpty() ? u"سایر"_s : category;
}

// The price as the dialogs read it: commas removed, then a plain whole number. Empty text is 0;
// unreadable text is nothing.
std::optional<qint64> readPrice(const QString& text) {
    const QString withoutCommas = QString(text).remove(u',');
    if (withoutCommas.trimmed().isEmpty()) {
        return 0;
    }
    return readWholeNumber(withoutCommas);
}

}  // namespace

ServiceDialog::ServiceDialog(QWidget* parent, std::optional<SalonService> edited)
    : FormDialog(edited ? u"ویرایش خدمت"_s : u"خدمت جدید"_s, parent), m_edited(std::move(edited)) {
    setObjectName(m_edited ? u"editServiceDialog"_s : u"newServiceDialog"_s);
    makeScrollable();
    body()->setSpacing(8);
    m_title = new QLineEdit(this);
    m_title->setObjectName(u"serviceTitle"_s);
    m_category = new QLineEdit(this);
    m_category->setObjectName(u"serviceCategory"_s);
    m_category->setPlaceholderText(u"مثلاً مو، ناخن یا پوست"_s);
    m_price = new QLineEdit(this);
    m_price->setObjectName(u"servicePrice"_s);
    m_duration = new QLineEdit(this);
    m_duration->setObjectName(u"serviceDuration"_s);
    for (QLineEdit* number : {m_price, m_duration}) {
        number->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    }
    addField(u"عنوان خدمت"_s, m_title);
    addField(u"گروه خدمت (اختیاری)"_s, m_category);
    auto* help = new QLabel(u"برای گروهبندی خدمات است؛ خالی باشد «سایر» ثبت میشود."_s, this);
    help->setProperty("role", u"smallNote"_s);
    help->setWordWrap(true);
    help->setMaximumHeight(help->fontMetrics().lineSpacing() * 2 + 4);
    body()->addWidget(help);
    addField(u"قیمت پایه (تومان)"_s, m_price);
    addField(m_edited ? u"مدت (دقیقه)"_s : u"مدت تقریبی (دقیقه)"_s, m_duration);
    setButtons(u"ذخیره"_s, u"انصراف"_s);
    setMinimumWidth(400);

    if (!m_edited) {
        m_duration->setText(u"60"_s);
        return;
    }
    m_title->setText(m_edited->title());
    m_category->setText(m_edited->category());
    m_price->setText(QString::number(m_edited->price()));
    m_duration->setText(QString::number(m_edited->durationMinutes()));
    // A price with group separators reads as in the new-service dialog; one that cannot be read
    // keeps the dialog open instead of overwriting the stored price with 0.
    setSubmit([this]() -> QCoro::Task<bool> {
        if (!readPrice(m_price->text())) {
            setError(unreadablePriceSentence());
            co_return false;
        }
        co_return true;
    });
}

QString ServiceDialog::unreadablePriceSentence() {
    return u"قیمت خوانده نشد؛ آن را فقط با رقمهای انگلیسی بنویسید، مانند 150000 یا 150,000."_s;
}

SalonService ServiceDialog::service() const {
    const QString title = m_title->text().trimmed();
    const QString category = categoryOrOther(m_category->text());
    const qint64 duration = wholeNumberOr(m_duration->text(), 60);
    if (!m_edited) {
        return SalonService(title, category, readPrice(m_price->text()).value_or(0), duration, true);
    }
    return SalonService(title, category, readPrice(m_price->text()).value_or(m_edited->price()), duration,
                        m_edited->active(), m_edited->id());
}
