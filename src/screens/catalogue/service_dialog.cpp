/*
 * Collects a service's title, category, base price and duration, for a new record or an existing
 * one, and turns the answers into a SalonService. Submitting runs refusal() first: a sentence from
 * it is shown and holds the dialog open, and nothing from it lets the caller go on to service().
 * Both read the same text with the same fallbacks, price 0 and duration 60, so a fallback changed
 * in one must be changed in the other.
 */
#include "screens/catalogue/service_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/money_limit.h"
#include "ui/number_fields.h"

using namespace Qt::StringLiterals;

namespace {

// Text made only of spaces counts as empty and gives the catch-all group; " a " gives "a".
QString categoryOrOther(const QString& text) {
    const QString category = text.trimmed();
    return category.isEmpty() ? u"سایر"_s : category;
}

}  // namespace

// The base class is built before m_edited, so its title can still test edited; the body must ask
// m_edited, because edited has been moved from by then.
ServiceDialog::ServiceDialog(QWidget* parent, std::optional<SalonService> edited)
    : FormDialog(edited ? u"ویرایش خدمت"_s : u"خدمت جدید"_s, parent), m_edited(std::move(edited)) {
    setObjectName(m_edited ? u"editServiceDialog"_s : u"newServiceDialog"_s);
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
        markNumberField(number);
    }
    addField(u"عنوان خدمت"_s, m_title);
    addField(u"گروه خدمت (اختیاری)"_s, m_category);
    auto* help = new QLabel(u"برای گروهبندی خدمات است؛ خالی باشد «سایر» ثبت میشود."_s, this);
    help->setProperty("role", u"smallNote"_s);
    help->setWordWrap(true);
    // Caps the help at two lines of text plus 4 pixels: a line spacing of 20 gives 44.
    help->setMaximumHeight(help->fontMetrics().lineSpacing() * 2 + 4);
    body()->addWidget(help);
    addField(u"قیمت پایه (تومان)"_s, m_price);
    addField(m_edited ? u"مدت (دقیقه)"_s : u"مدت تقریبی (دقیقه)"_s, m_duration);
    setButtons(u"ذخیره"_s, u"انصراف"_s);
    setMinimumWidth(400);

    // What cannot be stored as typed keeps the dialog open with its reason.
    setSubmit([this]() -> QCoro::Task<bool> {
        const std::optional<QString> refused = refusal();
        if (refused) {
            setError(*refused);
        }
        co_return !refused;
    });
    // The 60 shown here is also what an emptied duration is read as.
    if (!m_edited) {
        m_duration->setText(u"60"_s);
        return;
    }
    m_title->setText(m_edited->title());
    m_category->setText(m_edited->category());
    m_price->setText(QString::number(m_edited->price()));
    m_duration->setText(QString::number(m_edited->durationMinutes()));
}

// Checks title, price and duration in that order and returns at the first failure, so one reason
// shows at a time.
std::optional<QString> ServiceDialog::refusal() const {
    // A blank title closes the new-service dialog with nothing saved.
    if (m_title->text().trimmed().isEmpty()) {
        // For a new service this returns before the amounts are checked, so a blank title passes
        // even beside an unreadable price.
        return m_edited ? std::optional<QString>(u"عنوان خدمت را بنویسید."_s) : std::nullopt;
    }
    const std::optional<qint64> price = readTypedAmountOr(m_price->text(), 0);
    if (!price) {
        return unreadablePriceSentence();
    }
    if (*price < 0) {
        return u"قیمت نمیتواند منفی باشد."_s;
    }
    // A service fits in a day, as the store requires.
    const std::optional<qint64> duration = readTypedAmountOr(m_duration->text(), 60);
    // The bounds are inclusive: 1 and 1440 pass, 0 and 1441 are refused, and so is text that is
    // not a number.
    if (!duration || !kServiceMinutes.holds(*duration)) {
        return u"مدت را به دقیقه، از ۱ تا ۱۴۴۰ (یک شبانهروز)، بنویسید، مانند 45."_s;
    }
    return std::nullopt;
}

QString ServiceDialog::unreadablePriceSentence() {
    return u"قیمت خوانده نشد؛ آن را با رقم و بدون اعشار بنویسید، مانند 150000 یا ۱۵۰٬۰۰۰."_s;
}

// Parses the fields again on each call. The value_or defaults matter only for text refusal() did
// not vet, as with a new service whose title is blank.
SalonService ServiceDialog::service() const {
    const QString title = m_title->text().trimmed();
    const QString category = categoryOrOther(m_category->text());
    const qint64 price = readTypedAmountOr(m_price->text(), 0).value_or(0);
    const qint64 duration = readTypedAmountOr(m_duration->text(), 60).value_or(60);
    if (!m_edited) {
        return SalonService(title, category, price, duration, true);
    }
    return SalonService(title, category, price, duration, m_edited->active(), m_edited->id());
}
