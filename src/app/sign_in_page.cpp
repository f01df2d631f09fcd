/*
 * Builds the two steps of the sign-in as one column of widgets, of which only one step's are
 * visible at a time. The setters store the step, the busy flag and the countdown, and each then
 * calls showState(), which derives titles, button texts, visibility and enabled states from those
 * three values. Buttons and the Enter key only emit signals; what they lead to comes back through
 * the setters. The message line stands apart from this and changes through setMessage() alone.
 */
#include "app/sign_in_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QValidator>

#include "ui/centred_column.h"
#include "ui/icons.h"
#include "ui/message_label.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kColumnWidth = 460;

QLabel* centredLine(const QString& text, const QString& role, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("role", role);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Phone numbers and codes read from left to right, so these fields do not take on the direction of
// the page around them.
QLineEdit* leftToRightField(const QString& objectName, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setLayoutDirection(Qt::LeftToRight);
    field->setAlignment(Qt::AlignLeft);
    return field;
}

// At most six characters of code; white space around them (a pasted code) does not count.
class CodeLength : public QValidator {
public:
    using QValidator::QValidator;
    // Counts without changing the input: "12 34 56" is eight characters but six that count, so it
    // passes, while a seventh makes the field refuse the edit. Shorter and empty input is
    // Acceptable too, and since QLineEdit holds back returnPressed for anything less, Enter works
    // with any length. Whether the characters are digits is not checked.
    State validate(QString& input, int&) const override {
        qsizetype characters = 0;
        for (const QChar c : input) {
            characters += c.isSpace() ? 0 : 1;
        }
        return characters <= 6 ? Acceptable : Invalid;
    }
};

}  // namespace

SignInPage::SignInPage(QWidget* parent) : QWidget(parent) {
    const AppTheme& theme = AppTheme::light(AppMode::SharedAccount);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto [scroll, column, items] = makeCentredColumn(this, kColumnWidth, 12);
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll);

    auto* icon = new QLabel(column);
    icon->setPixmap(appIconPixmap(AppIconName::Devices, theme.primary, 56, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    items->addWidget(icon);
    // Left empty, as showState() writes the title of the current step.
    m_title = centredLine({}, u"title"_s, column);
    m_title->setObjectName(u"signInTitle"_s);
    items->addWidget(m_title);
    items->addWidget(
        centredLine(u"اطلاعات سالن روی دستگاههای واردشده به این حساب مشترک است."_s, u"note"_s, column));
    items->addSpacing(8);

    m_phone = leftToRightField(u"phoneField"_s, column);
    m_phone->setPlaceholderText(u"09121234567"_s);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_code = leftToRightField(u"codeField"_s, column);
    // The field owns its validator, so both go together.
    m_code->setValidator(new CodeLength(m_code));
    m_code->setInputMethodHints(Qt::ImhDigitsOnly);
    m_phoneCaption = new QLabel(u"شماره موبایل"_s, column);
    m_codeCaption = new QLabel(u"کد پیامکشده"_s, column);
    m_phoneCaption->setBuddy(m_phone);
    m_codeCaption->setBuddy(m_code);
    items->addWidget(m_phoneCaption);
    items->addWidget(m_phone);
    items->addWidget(m_codeCaption);
    items->addWidget(m_code);

    // This button, the enter button and the resend button get their texts from showState(),
    // because these change with the busy flag or the countdown.
    m_request = new QPushButton(column);
    m_request->setObjectName(u"requestCodeButton"_s);
    m_enter = new QPushButton(column);
    m_enter->setObjectName(u"enterButton"_s);
    m_resend = new QPushButton(column);
    m_resend->setObjectName(u"resendButton"_s);
    m_resend->setProperty("variant", u"outlined"_s);
    m_changeNumber = new QPushButton(u"اصلاح شماره موبایل"_s, column);
    m_changeNumber->setObjectName(u"changeNumberButton"_s);
    m_changeNumber->setProperty("variant", u"text"_s);
    for (QPushButton* button : {m_request, m_enter, m_resend, m_changeNumber}) {
        items->addWidget(button);
    }

    m_message = new MessageLabel(column);
    m_message->setProperty("role", u"error"_s);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setObjectName(u"signInMessage"_s);
    m_message->hide();
    items->addWidget(m_message);
    items->addSpacing(8);
    items->addWidget(
        centredLine(u"اطلاعات این حساب با دستگاههای مجاز سالن همگام میشود."_s, u"smallNote"_s, column));

    // Phone and code field steps: a field's submit counts unless a request is under way.
    connect(m_phone, &QLineEdit::returnPressed, this, [this] {
        // Enter in the field does not pass through the button, so the button being disabled does
        // not stop it; the flag has to be tested here.
        if (!m_busy)
            emit codeRequested();
    });
    connect(m_code, &QLineEdit::returnPressed, this, [this] {
        if (!m_busy)
            emit codeEntered();
    });
    connect(m_request, &QPushButton::clicked, this, &SignInPage::codeRequested);
    // Sending again is the same signal as the first request, so a receiver needs no second path
    // for it.
    connect(m_resend, &QPushButton::clicked, this, &SignInPage::codeRequested);
    connect(m_enter, &QPushButton::clicked, this, &SignInPage::codeEntered);
    connect(m_changeNumber, &QPushButton::clicked, this, &SignInPage::numberChangeAsked);
    // Comes last because it touches nearly every widget made above; it brings up the number step,
    // idle and with no countdown.
    showState();
}

// Changes only what is shown: the text in both fields and the message stay as they are.
void SignInPage::showCodeStep(bool code) {
    m_codeStep = code;
    showState();
}

void SignInPage::setBusy(bool busy) {
    m_busy = busy;
    showState();
}

// No timer runs here; the caller sets each new value. With 30 the resend button shows the seconds
// and is disabled, with 0 it offers to send again.
void SignInPage::setCountdown(int seconds) {
    m_countdown = seconds;
    showState();
}

void SignInPage::setMessage(const QString& text) {
    m_message->setMessage(text);
    m_message->setVisible(!text.isEmpty());
}

QString SignInPage::message() const {
    return m_message->message();
}

// Works everything out anew from the three stored values, so the setters may be called in any
// order. It must run after each change to one of them.
void SignInPage::showState() {
    m_title->setText(m_codeStep ? u"تأیید شماره موبایل"_s : u"ورود به ژوک"_s);
    const QList<QWidget*> numberStep = {m_phoneCaption, m_phone, m_request};
    const QList<QWidget*> codeStep = {m_codeCaption, m_code, m_enter, m_resend, m_changeNumber};
    // Hidden widgets take no room in the column, so the two steps share the same place.
    for (QWidget* widget : numberStep) {
        widget->setVisible(!m_codeStep);
    }
    for (QWidget* widget : codeStep) {
        widget->setVisible(m_codeStep);
    }
    // Both main buttons get their busy text, though only the one of the current step is visible.
    m_request->setText(m_busy ? u"در حال ارسال…"_s : u"دریافت کد ورود"_s);
    m_request->setEnabled(!m_busy);
    m_enter->setText(m_busy ? u"در حال تأیید…"_s : u"ورود"_s);
    m_enter->setEnabled(!m_busy);
    m_resend->setText(m_countdown < 1
                          ? u"ارسال دوباره کد"_s
                          : u"ارسال دوباره پس از "_s + QString::number(m_countdown) + u" ثانیه"_s);
    // Needs both the end of the countdown and no request under way: a countdown reaching 0 during
    // a request leaves the button disabled until setBusy(false).
    m_resend->setEnabled(!m_busy && m_countdown == 0);
    // Keeps the step from being left by this button while a request is under way. The fields
    // themselves are not disabled here.
    m_changeNumber->setEnabled(!m_busy);
}
