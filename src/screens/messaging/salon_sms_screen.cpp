/*
 * Links the salon's own SMS panel and sends messages through it, one request at a time. The first
 * show asks m_gate whether the page may stay; until it agrees, m_ready is false and run() refuses
 * every request. All requests go through run(), which locks the buttons, puts the outcome in the
 * info line and, after a success, redraws the page from m_lastStatus. A send takes a fixed order:
 * prepare, the user's consent in a dialog, send by the prepared id, then a new status. Each of
 * these steps waits, so the screen may be gone afterwards and is checked through a QPointer.
 */
#include "screens/messaging/salon_sms_screen.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "screens/backup/backup_account_dialog.h"
#include "services/mode_context.h"
#include "services/salon_sms.h"
#include "ui/app_bar.h"
#include "ui/card_parts.h"
#include "ui/dialogs.h"
#include "ui/figure_cards.h"
#include "ui/message_label.h"
#include "ui/navigator.h"
#include "ui/right_to_left.h"
#include "ui/screen_tasks.h"
#include "ui/snack_bar.h"

using namespace Qt::StringLiterals;

namespace {

// Counted in QString's UTF-16 units, so a character outside the basic plane, such as most emoji,
// takes two.
constexpr int kMessageLimit = 1000;

// A reply member as text: a text as it is, anything else as written, empty when absent.
QString text(const Json& object, const char* member) {
    return jsonMemberText(object, member).value_or(QString());
}

QString requestState(const QString& state) {
    if (state == u"draft"_s) {
        return u"پیشنمایش؛ ارسال نشده"_s;
    }
    if (state == u"finished"_s) {
        return u"پایان بررسی ارسال"_s;
    }
    // Every other state ends here, an absent one included: the text tells the user to look the
    // outcome up in the panel and does not claim success or failure.
    return u"ارسال ثبت شده؛ نتیجهٔ ناموجود را در پنل بررسی کنید"_s;
}

QString recipientState(const QString& state) {
    if (state == u"accepted"_s) {
        return u"پذیرفتهشده"_s;
    }
    if (state == u"rejected"_s) {
        return u"ردشده"_s;
    }
    // A missing or new state must not read as a rejection, since the user might then send the same
    // message twice.
    return u"نامشخص؛ بدون بررسی تکرار نکنید"_s;
}

// The confirmation of a prepared send: true only with the consent box ticked and the send button taken.
QCoro::Task<bool> askToSend(QWidget* screen, const Json& prepared) {
    auto* dialog = new FormDialog(u"تأیید ارسال از پنل شخصی"_s, screen);
    dialog->setObjectName(u"smsSendDialog"_s);
    QStringList recipients;
    // The member is tested before it is read, because reading an absent key of a const Json is not
    // allowed. Without a list the dialog still shows the sender and the count.
    if (prepared.contains("recipients") && prepared["recipients"].is_array()) {
        for (const Json& each : prepared["recipients"]) {
            // dump() would put quotes around a string, so strings are taken as they are; a
            // recipient given as the number 5 becomes the text "5".
            recipients.append(each.is_string() ? toQString(each.get<std::string>()) : toQString(each.dump()));
        }
    }
    dialog->body()->addWidget(textLabel(u"خط: "_s + text(prepared, "sender") + u"\nگیرندگان: "_s +
                                            text(prepared, "count") + u" نفر\n"_s + recipients.join(u"، "_s),
                                        dialog));
    // Shows the text from the prepared reply, not from the input field, so the user agrees to what
    // the service has prepared.
    dialog->body()->addWidget(textLabel(rightToLeftText(text(prepared, "text")), dialog));
    auto* answer = new MessageLabel(text(prepared, "message"), dialog);
    answer->setProperty("role", u"note"_s);
    dialog->body()->addWidget(answer);
    auto* consent = new QCheckBox(
        u"متن و گیرندگان را بررسی کردم؛ مجوز تماس با این افراد را دارم و هزینه از پنل شخصی سالن مصرف شود."_s,
        dialog);
    consent->setObjectName(u"smsConsent"_s);
    dialog->body()->addWidget(consent);
    dialog->setButtons(u"تأیید و ارسال"_s, u"انصراف"_s);
    // The button then follows the box both ways: ticking turns it on, unticking turns it off
    // again.
    dialog->acceptButton()->setEnabled(false);
    QObject::connect(consent, &QCheckBox::toggled, dialog->acceptButton(), &QPushButton::setEnabled);
    QCoro::Task<bool> asking = accepted(screen, dialog);
    co_return co_await std::move(asking);
}

}  // namespace

SmsPanelGate defaultSmsPanelGate() {
    // The lambda captures nothing and gets the screen as a parameter, which is copied into the
    // coroutine's frame. The running check therefore does not depend on the lambda object.
    return [](QWidget* screen) -> QCoro::Task<bool> {
        // The mode is read at each call, not when the gate is made.
        if (ModeContext::current().mode() == AppMode::SharedAccount) {
            co_return SalonSms::ensure();
        }
        QCoro::Task<bool> asking = ensureBackupAccount(screen);
        co_return co_await std::move(asking);
    };
}

QWidget* salonSmsScreen(const QString& recipients, const QString& message) {
    // The gate and the parent are left to the constructor's defaults.
    return new SalonSmsScreen(recipients, message);
}

SalonSmsScreen::SalonSmsScreen(const QString& recipients, const QString& message, SmsPanelGate gate,
                               QWidget* parent)
    : QWidget(parent), m_gate(std::move(gate)) {
    QVBoxLayout* frame = addPageFrame(this, u"پنل پیامک شخصی سالن"_s);
    QVBoxLayout* outer = nullptr;
    QScrollArea* scroll = scrollingColumn(this, &outer, 0);
    frame->addWidget(scroll, 1);
    auto* page = new QWidget(scroll->widget());
    page->setMaximumWidth(650);
    // As wide as the window allows, up to the column's width, centred.
    auto* centred = new QHBoxLayout;
    // The side stretches of 1 against 100 give the page nearly all the width until it reaches its
    // maximum; what is left is split evenly. In a column 1000 wide the page takes 650 and each
    // side 175.
    centred->addStretch(1);
    centred->addWidget(page, 100);
    centred->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch(1);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    column->addWidget(textLabel(
        u"پیامک به مشتریان از حساب ملیپیامک خود سالن ارسال میشود. خرید اعتبار و خط ارسال با صاحب سالن است. پنل ورود ژوک برای این ارسالها استفاده نمیشود."_s,
        page));
    m_username = addLine(column, u"smsUsername"_s, u"نام کاربری وبسرویس ملیپیامک"_s, true);
    m_password =
        addLine(column, u"smsPassword"_s, u"رمز وبسرویس پنل شخصی (برای اتصال/تغییر لازم است)"_s, true);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                    Qt::ImhNoAutoUppercase);
    m_sender = addLine(column, u"smsSender"_s, u"خط ارسال متعلق به همین پنل"_s, true);

    auto* actions = new QHBoxLayout;
    const auto button = [&](const QString& label, const QString& name) {
        auto* pushButton = new QPushButton(label, page);
        pushButton->setObjectName(name);
        // setBusy() walks this list, so a button that starts a request has to be made here to be
        // locked while another one runs.
        m_buttons.append(pushButton);
        return pushButton;
    };
    QPushButton* connectButton = button(u"بررسی و اتصال پنل شخصی"_s, u"smsConnect"_s);
    QPushButton* creditButton = button(u"بررسی اعتبار"_s, u"smsCredit"_s);
    creditButton->setProperty("variant", u"outlined"_s);
    QPushButton* unlinkButton = button(u"قطع اتصال"_s, u"smsDisconnect"_s);
    unlinkButton->setProperty("variant", u"outlined"_s);
    connect(connectButton, &QPushButton::clicked, this, [this] { startTask(this, connectPanel()); });
    connect(creditButton, &QPushButton::clicked, this, [this] {
        // The screen is passed as a parameter and not captured. The lambda is a temporary that is
        // gone once the call returns, while the coroutine may still be waiting; captures would go
        // with the lambda, but parameters live on in the coroutine's frame.
        startTask(this, [](SalonSmsScreen* screen) -> QCoro::Task<> {
            QCoro::Task<std::optional<Json>> running = screen->run(u"credit"_s, Json::object());
            co_await std::move(running);
        }(this));
    });
    connect(unlinkButton, &QPushButton::clicked, this, [this] { startTask(this, unlink()); });
    actions->addWidget(connectButton);
    actions->addWidget(creditButton);
    actions->addWidget(unlinkButton);
    actions->addStretch(1);
    column->addLayout(actions);
    m_progress = new QProgressBar(page);
    // An empty range makes the bar show endless activity instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    m_progress->hide();
    column->addWidget(m_progress);
    m_info = new MessageLabel(page);
    m_info->setObjectName(u"smsInfo"_s);
    m_info->hide();
    column->addWidget(m_info);

    m_sendSection = new QWidget(page);
    auto* send = new QVBoxLayout(m_sendSection);
    send->setContentsMargins(0, 0, 0, 0);
    auto* divider = new QFrame(m_sendSection);
    divider->setFrameShape(QFrame::HLine);
    send->addWidget(divider);
    send->addWidget(sectionTitle(u"ارسال پیامک با تأیید شما"_s, m_sendSection));
    m_recipients = makeNoteField(3, m_sendSection);
    m_recipients->setObjectName(u"smsRecipients"_s);
    m_recipients->setLayoutDirection(Qt::LeftToRight);
    m_recipients->setPlainText(recipients);
    auto* recipientsLabel = new QLabel(u"شماره گیرندگان؛ هر خط یک شماره (حداکثر ۲۰ نفر)"_s, m_sendSection);
    recipientsLabel->setProperty("role", u"fieldLabel"_s);
    send->addWidget(recipientsLabel);
    send->addWidget(m_recipients);
    m_message = makeNoteField(5, m_sendSection);
    m_message->setObjectName(u"smsMessage"_s);
    // A text handed in by the caller is cut to the limit here, before the counter first runs.
    m_message->setPlainText(message.left(kMessageLimit));
    auto* messageLabel = new QLabel(u"متن پیامک"_s, m_sendSection);
    messageLabel->setProperty("role", u"fieldLabel"_s);
    send->addWidget(messageLabel);
    send->addWidget(m_message);
    m_counter = textLabel({}, m_sendSection, "note");
    send->addWidget(m_counter);
    const auto count = [this] {
        const QString typed = m_message->toPlainText();
        if (typed.size() > kMessageLimit) {
            // Setting the text emits textChanged, so this function runs again inside the call.
            // With 1005 units typed, the inner run sees 1000 and writes "1000/1000"; the outer one
            // then returns, as its own size is out of date.
            m_message->setPlainText(typed.left(kMessageLimit));
            // setPlainText() puts the cursor at the start, where further typing would go in front
            // of the text.
            m_message->moveCursor(QTextCursor::End);
            return;
        }
        m_counter->setText(QString::number(typed.size()) + u"/"_s + QString::number(kMessageLimit));
    };
    connect(m_message, &QPlainTextEdit::textChanged, this, count);
    // The first text was set before the signal was connected, so the counter needs this one call
    // by hand.
    count();
    QPushButton* previewButton = button(u"پیشنمایش و تأیید ارسال"_s, u"smsPreview"_s);
    // button() makes it a child of the page; inside the section it appears and disappears with the
    // link to the panel.
    previewButton->setParent(m_sendSection);
    connect(previewButton, &QPushButton::clicked, this, [this] { startTask(this, preview()); });
    send->addWidget(previewButton, 0, Qt::AlignLeading);
    column->addWidget(m_sendSection);

    auto* historyHeader = new QHBoxLayout;
    historyHeader->addWidget(sectionTitle(u"سابقهٔ درخواستها"_s, page), 1);
    QPushButton* refresh = button(u"تازهسازی"_s, u"smsRefresh"_s);
    refresh->setProperty("variant", u"outlined"_s);
    connect(refresh, &QPushButton::clicked, this, [this] {
        // Takes the screen as a parameter for the same reason as the credit button.
        startTask(this, [](SalonSmsScreen* screen) -> QCoro::Task<> {
            QCoro::Task<std::optional<Json>> running = screen->run(u"status"_s, Json::object());
            co_await std::move(running);
        }(this));
    });
    historyHeader->addWidget(refresh);
    column->addLayout(historyHeader);
    column->addWidget(textLabel(
        u"پذیرفتهشده یعنی ثبت نزد سرویس پیامک، نه تأیید رسیدن به گوشی. اگر وضعیت نامشخص یا ارسال طولانی شد، پیش از تکرار، گزارش پنل شخصی را بررسی کنید."_s,
        page, "note"));
    auto* logs = new QWidget(page);
    m_logs = new QVBoxLayout(logs);
    m_logs->setContentsMargins(0, 0, 0, 0);
    column->addWidget(logs);

    // With no status yet this hides the sending part and leaves the history empty. It needs
    // m_sendSection and m_logs, so it stays at the end.
    showStatus();
}

void SalonSmsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A page gets a show event each time it comes back into view; the gate is asked on the first
    // one only.
    if (!m_gateAsked) {
        // After the first frame of the shown screen, so that a refusal can close it again.
        m_gateAsked = true;
        // With this screen as the timer's context, the call is dropped if the screen is deleted
        // first.
        QTimer::singleShot(0, this, [this] { startTask(this, openGate()); });
    }
}

QLineEdit* SalonSmsScreen::addLine(QVBoxLayout* column, const QString& name, const QString& label,
                                   bool leftToRight) {
    // The new widgets get the layout's owner as their parent, so the column must already belong to
    // a widget.
    QWidget* parent = column->parentWidget();
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    if (leftToRight) {
        field->setLayoutDirection(Qt::LeftToRight);
        field->setAlignment(Qt::AlignLeft);
    }
    auto* caption = new QLabel(label, parent);
    caption->setProperty("role", u"fieldLabel"_s);
    // Ties the caption to its field, so that the two are known as a pair, for instance to
    // assistive tools.
    caption->setBuddy(field);
    column->addWidget(caption);
    column->addWidget(field);
    return field;
}

QString SalonSmsScreen::info() const {
    return m_info->isHidden() ? QString() : m_info->message();
}

// No status, one that is not an object and one without the member all count as unlinked. The tests
// run in this order so that the lookup comes only after the member is known to exist.
bool SalonSmsScreen::isConnected() const {
    // Only the value true counts: "1" or 1 leave the panel unlinked.
    return m_lastStatus && m_lastStatus->is_object() && m_lastStatus->contains("connected") &&
           (*m_lastStatus)["connected"] == true;
}

QCoro::Task<> SalonSmsScreen::openGate() {
    QPointer<SalonSmsScreen> self(this);
    // Stays false when the gate throws, so a failure closes the page just as a refusal does, after
    // its message has been shown.
    bool passed = false;
    std::optional<QString> failure;
    try {
        QCoro::Task<bool> asking = m_gate(this);
        passed = co_await std::move(asking);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        showSnackBar(this, withoutLeading(*failure, u"Bad state: "_s));
    }
    if (!passed) {
        // pop() closes whichever page is on top. If another page has been opened over this one
        // meanwhile, it must not be closed in its place.
        if (Navigator* navigator = Navigator::of(this); navigator && navigator->currentPage() == this) {
            navigator->pop();
        }
        co_return;
    }
    // Must be set before the status request, which run() would otherwise refuse.
    m_ready = true;
    QCoro::Task<std::optional<Json>> status = run(u"status"_s, Json::object());
    co_await std::move(status);
}

// Gives the reply on success and nothing when the call was refused or failed. The arguments are
// taken by value, because the coroutine may go on after the caller's own are gone.
QCoro::Task<std::optional<Json>> SalonSmsScreen::run(QString action, Json fields) {
    // Both flags are tested before the first wait, so a second request started during one ends
    // here without touching the page.
    if (m_busy || !m_ready) {
        co_return std::nullopt;
    }
    setBusy(true);
    setInfo({});
    QPointer<SalonSmsScreen> self(this);
    std::optional<Json> reply;
    std::optional<QString> failure;
    try {
        QCoro::Task<Json> calling = SalonSms::call(action, std::move(fields));
        reply = co_await std::move(calling);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self) {
        // The reply is still handed back, so a caller that uses the screen afterwards has to check
        // for itself that it exists.
        co_return reply;
    }
    if (failure) {
        // A failure leaves m_lastStatus and the input fields alone, so the user can correct an
        // entry and try again.
        setInfo(*failure);
    } else {
        if (action == u"status"_s) {
            // The whole status is replaced, and the user name and the sender are written over
            // whatever stands in the fields.
            m_lastStatus = *reply;
            m_username->setText(text(*reply, "username"));
            m_sender->setText(text(*reply, "sender"));
        } else if (action == u"connect"_s || action == u"disconnect"_s) {
            // Runs only after a success; following a failed attempt the password stays in the
            // field for another try.
            m_password->clear();
            // This status holds the one member "connected", for example {"connected": true} after
            // linking. Having no "logs", it makes showStatus() empty the history until the next
            // status request.
            m_lastStatus = Json{{"connected", action == u"connect"_s}};
        }
        // The service's own message comes first, then the credit, then a general "done". A
        // "message" of null counts as none.
        if (reply->contains("message") && !(*reply)["message"].is_null()) {
            setInfo(text(*reply, "message"));
        } else if (reply->contains("credit")) {
            setInfo(u"اعتبار پنل: "_s + text(*reply, "credit") + u" (واحد طبق پنل پیامک)"_s);
        } else {
            setInfo(u"انجام شد."_s);
        }
        // Follows every success, so a changed link shows or hides the sending part at once.
        showStatus();
    }
    setBusy(false);
    co_return reply;
}

QCoro::Task<> SalonSmsScreen::connectPanel() {
    // The password goes in this one request and nowhere else.
    Json fields = {{"username", toStd(m_username->text())},
                   {"password", toStd(m_password->text())},
                   {"sender", toStd(m_sender->text())}};
    QCoro::Task<std::optional<Json>> running = run(u"connect"_s, std::move(fields));
    co_await std::move(running);
}

QCoro::Task<> SalonSmsScreen::unlink() {
    QPointer<SalonSmsScreen> self(this);
    QCoro::Task<bool> asking = confirmAction(
        this, u"قطع اتصال پنل شخصی؟"_s,
        u"پیامک تازهای از این اتصال ارسال نمیشود. ارسالهای قبلاً ثبتشده ممکن است در حال انجام باشند."_s,
        u"قطع اتصال"_s, u"انصراف"_s, Consequence::Irreversible);
    const bool yes = co_await std::move(asking);
    // The screen may have been closed while the question was open, so a yes alone is not enough to
    // go on.
    if (!yes || !self) {
        co_return;
    }
    QCoro::Task<std::optional<Json>> running = run(u"disconnect"_s, Json::object());
    co_await std::move(running);
}

QCoro::Task<> SalonSmsScreen::preview() {
    QPointer<SalonSmsScreen> self(this);
    Json fields = {{"recipients", toStd(m_recipients->toPlainText())},
                   {"text", toStd(m_message->toPlainText())}};
    QCoro::Task<std::optional<Json>> preparing = run(u"prepare"_s, std::move(fields));
    const std::optional<Json> prepared = co_await std::move(preparing);
    // Without a reply run() has already put the reason in the info line or refused the call, so
    // there is nothing to confirm.
    if (!prepared || !self) {
        co_return;
    }
    QCoro::Task<bool> asking = askToSend(this, *prepared);
    const bool send = co_await std::move(asking);
    if (!send || !self) {
        co_return;
    }
    // Only the id of the prepared request goes out, not the recipients or the text, so editing the
    // fields after the preview does not change what was confirmed. An absent id is sent as null.
    Json sending = {{"id", prepared->contains("id") ? (*prepared)["id"] : Json()}, {"confirm", true}};
    QCoro::Task<std::optional<Json>> sent = run(u"send"_s, std::move(sending));
    co_await std::move(sent);
    if (!self) {
        co_return;
    }
    // Asked for whether or not the send gave a reply, so that the history is fetched anew in both
    // cases.
    QCoro::Task<std::optional<Json>> status = run(u"status"_s, Json::object());
    co_await std::move(status);
}

void SalonSmsScreen::setBusy(bool busy) {
    m_busy = busy;
    m_progress->setVisible(busy);
    // The fields stay editable during a request; only the buttons are locked.
    for (QPushButton* button : m_buttons) {
        button->setEnabled(!busy);
    }
}

void SalonSmsScreen::setInfo(const QString& text) {
    m_info->setMessage(text);
    // An empty text hides the line, which info() in turn reports as empty.
    m_info->setVisible(!text.isEmpty());
}

void SalonSmsScreen::showStatus() {
    m_sendSection->setVisible(isConnected());
    // Cleared before the early return below, so that a status without logs also takes the old
    // cards away.
    clearLayout(m_logs);
    QWidget* parent = m_logs->parentWidget();
    if (!m_lastStatus || !m_lastStatus->contains("logs") || !(*m_lastStatus)["logs"].is_array()) {
        return;
    }
    for (const Json& entry : (*m_lastStatus)["logs"]) {
        QVBoxLayout* body = nullptr;
        QFrame* card = makeCard(parent, &body);
        card->setObjectName(u"smsLog"_s);
        QLabel* head = boldLabel(text(entry, "created_at") + u" · "_s + text(entry, "count") +
                                     u" گیرنده · "_s + requestState(text(entry, "state")),
                                 card);
        body->addWidget(head);
        // An entry without a list of results still gets its card, with the heading alone.
        if (entry.is_object() && entry.contains("results") && entry["results"].is_array()) {
            for (const Json& result : entry["results"]) {
                body->addWidget(
                    textLabel(text(result, "recipient") + u" · "_s + recipientState(text(result, "state")),
                              card, "note"));
            }
        }
        m_logs->addWidget(card);
    }
}
