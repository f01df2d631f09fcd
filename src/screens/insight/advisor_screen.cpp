/*
 * Runs a chat in which each question goes out together with the conversation so far and the
 * figures of the chosen period. m_messages is the single source of the conversation:
 * showMessages() rebuilds the cards from it, and setBusy() derives the button label and the
 * enabled controls from it, so both have to run after it changes. ask() adds the question, locks
 * the controls, waits for the service and then adds the answer or shows the error. The waiting
 * leaves the event loop running, so the screen may be closed before the answer comes.
 */
#include "screens/insight/advisor_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/clock.h"
#include "data/app_database.h"
#include "net/http_client.h"
#include "platform/native_channel.h"
#include "screens/insight/period_chips.h"
#include "services/analysis_period.h"
#include "services/mode_context.h"
#include "ui/app_bar.h"
#include "ui/card_parts.h"
#include "ui/choice_chips.h"
#include "ui/figure_cards.h"
#include "ui/flow_layout.h"
#include "ui/icons.h"
#include "ui/message_label.h"
#include "ui/placeholder_view.h"
#include "ui/right_to_left.h"
#include "ui/screen_tasks.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

// Icon and text side by side, as the heading of a card.
QHBoxLayout* iconHeading(AppIconName icon, const QColor& color, QLabel* text, QWidget* card) {
    // The row is returned without a parent; the caller adds it to the card's body, which takes it
    // over.
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* sign = new QLabel(card);
    sign->setPixmap(appIconPixmap(icon, color, 20, card->devicePixelRatioF()));
    row->addWidget(sign);
    row->addWidget(text, 1);
    return row;
}

QFrame* messageCard(const AdvisorMessage& message, QWidget* parent) {
    QVBoxLayout* body = nullptr;
    QFrame* card = makeCard(parent, &body);
    card->setObjectName(message.role == AdvisorRole::user ? u"userMessage"_s : u"advisorMessage"_s);
    const bool fromUser = message.role == AdvisorRole::user;
    body->addLayout(iconHeading(fromUser ? AppIconName::Person : AppIconName::Sparkles,
                                AppTheme::current().primary,
                                boldLabel(fromUser ? u"شما"_s : u"مشاور"_s, card), card));
    auto* content = new QLabel(card);
    content->setObjectName(u"messageContent"_s);
    content->setTextFormat(Qt::RichText);
    content->setWordWrap(true);
    content->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Each paragraph runs right to left even when it starts with a Latin word.
    QString html;
    for (const QString& line : message.content.split(u'\n')) {
        // The text is escaped because the label renders rich text: a "<" in a question or an
        // answer must show as typed and not start a tag. Splitting at line breaks gives "a\nb" two
        // paragraphs.
        html += u"<p dir=\"rtl\" style=\"line-height:170%; margin:0\">"_s + line.toHtmlEscaped() + u"</p>"_s;
    }
    content->setText(html);
    body->addWidget(content);
    return card;
}

struct Prompt {
    QString label;
    QString text;
};

const QList<Prompt>& prompts() {
    static const QList<Prompt> list = {
        {u"افزایش سود"_s, u"برای افزایش سود واقعی سالن، بر اساس دادهها چه کارهایی را در اولویت بگذارم؟"_s},
        {u"خدمات پرفروش"_s, u"خدمات پرفروش و فرصتهای رشد فروش را تحلیل کن."_s},
        {u"عملکرد پرسنل"_s,
         u"عملکرد پرسنل را بر اساس دادههای موجود مقایسه کن؛ بگو هر فرد در چه شاخصی بهتر یا ضعیفتر بوده و "
         u"نکات "
         u"مدیریتی بده. درباره کیفیت کار یا رضایت مشتری بدون داده نتیجهگیری نکن."_s},
    };
    return list;
}

// One question to a new service of the running store; every failure, its making included, ends up in
// the task.
QCoro::Task<AiAdvisorReply> askAdvisor(AnalysisPeriod period, QString question,
                                       QList<AdvisorMessage> history) {
    // The service is a local of this coroutine, so it lives in the coroutine's frame until the
    // answer has come. The question and the history are taken by value for the same reason: the
    // caller's own may be gone by then.
    AiAdvisorService service(AppDatabase::instance(), NativeChannel::running(), HttpClient::instance());
    QCoro::Task<AiAdvisorReply> asking = service.ask(period.from, period.to, question, history);
    co_return co_await std::move(asking);
}

}  // namespace

QString AdvisorScreen::defaultQuestion() {
    return u"وضعیت کسبوکار من را تحلیل کن و مهمترین اقدامهایی که باید انجام دهم بگو."_s;
}

AdvisorScreen::AdvisorScreen(QWidget* parent)
    : QWidget(parent),
      m_sharedMode(ModeContext::current().mode() == AppMode::SharedAccount),
      m_periodKey(AnalysisPeriodKey::lastThirtyDays) {
    QVBoxLayout* frame = addPageFrame(this, u"مشاور هوشمند"_s);
    const AppTheme& theme = AppTheme::current();
    m_newConversation = new QToolButton(this);
    m_newConversation->setObjectName(u"newConversationButton"_s);
    m_newConversation->setIcon(appIcon(AppIconName::NewChat, theme.appBarText));
    m_newConversation->setToolTip(u"گفتگوی جدید"_s);
    m_newConversation->setAutoRaise(true);
    // Needs the AppBar that addPageFrame() put under this screen, so it has to come after that
    // call.
    findChild<AppBar*>()->addAction(m_newConversation);
    connect(m_newConversation, &QToolButton::clicked, this, [this] { newConversation(); });

    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = scrollingColumn(this, &column, 12);
    QWidget* content = column->parentWidget();

    QVBoxLayout* statusBody = nullptr;
    QFrame* status = makeCard(content, &statusBody);
    status->setObjectName(u"advisorStatus"_s);
    statusBody->addLayout(iconHeading(
        m_sharedMode ? AppIconName::CloudOff : AppIconName::CloudDone,
        m_sharedMode ? theme.error : theme.primary,
        boldLabel(m_sharedMode ? u"سرویس AI در این APK فعال نشده است"_s : u"سرویس هوش مصنوعی آماده است"_s,
                  status),
        status));
    statusBody->addWidget(
        textLabel(u"اطلاعات مالی و عملکردی بهصورت خودکار و تجمیعی ارسال میشود؛ نام و شماره تماس "
                  u"مشتریان ارسال نمیشود. نام پرسنل برای تحلیل عملکرد قابل ارسال است."_s,
                  status, "note"));
    column->addWidget(status);

    m_chips = periodChips(m_periodKey, content);
    // Only the key is kept here. ask() turns it into dates when a question is sent, so a new
    // choice affects the next question and leaves the messages already shown as they are.
    connect(m_chips, &ChoiceChips::chosen, this, [this](const QString& key) { m_periodKey = key; });
    column->addWidget(m_chips);

    m_messageCards = new QVBoxLayout;
    m_messageCards->setSpacing(10);
    column->addLayout(m_messageCards);

    QVBoxLayout* errorBody = nullptr;
    m_errorCard = makeCard(content, &errorBody);
    m_errorCard->setObjectName(u"advisorError"_s);
    errorBody->addWidget(boldLabel(u"اتصال آنلاین انجام نشد"_s, m_errorCard, "error"));
    m_errorText = new MessageLabel(m_errorCard);
    m_errorText->setObjectName(u"advisorErrorText"_s);
    errorBody->addWidget(m_errorText);
    errorBody->addWidget(
        textLabel(u"پیامهای قبلی گفتگو حفظ شدهاند؛ میتوانید دوباره تلاش کنید."_s, m_errorCard, "note"));
    m_errorCard->hide();
    column->addWidget(m_errorCard);

    column->addWidget(textLabel(u"پیام شما"_s, content, "fieldLabel"));
    m_input = new QPlainTextEdit(content);
    m_input->setObjectName(u"advisorInput"_s);
    m_input->setPlaceholderText(u"هر سؤال مدیریتی دارید بپرسید؛ میتوانید سؤال قبلی را هم ادامه دهید."_s);
    m_input->setPlainText(defaultQuestion());
    m_input->setTabChangesFocus(true);
    // Connected after the first text is set, so that text does not reach fitInputHeight() by the
    // signal; the call at the constructor's end covers it.
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] { fitInputHeight(); });
    column->addWidget(m_input);

    auto* promptRow = new QWidget(content);
    auto* promptFlow = new FlowLayout(promptRow);
    for (const Prompt& prompt : prompts()) {
        auto* button = new QPushButton(prompt.label, promptRow);
        button->setProperty("variant", u"outlined"_s);
        const QString text = prompt.text;
        connect(button, &QPushButton::clicked, this, [this, text] {
            if (!m_busy) {
                m_input->setPlainText(text);
            }
        });
        promptFlow->addWidget(button);
        m_promptButtons << button;
    }
    column->addWidget(promptRow);

    auto* sendRow = new QHBoxLayout;
    m_send = new QPushButton(content);
    m_send->setObjectName(u"sendButton"_s);
    m_send->setIcon(appIcon(AppIconName::Send, theme.onPrimary, 20));
    m_sending = new BusyIndicator(content);
    m_sending->setFixedSize(24, 24);
    m_sending->hide();
    sendRow->addWidget(m_send, 1);
    sendRow->addWidget(m_sending);
    column->addLayout(sendRow);
    column->addStretch();
    frame->addWidget(scroll, 1);

    if (m_sharedMode) {
        // The service is not offered in this mode: the button does nothing.
        m_send->setEnabled(false);
    } else {
        connect(m_send, &QPushButton::clicked, this, [this] { startTask(this, ask()); });
    }
    // Gives the send button its first label and turns the new-conversation button off while there
    // are no messages. It touches the chips, the prompt buttons, the send button and the
    // indicator, so it must follow their creation.
    setBusy(false);
    fitInputHeight();
}

void AdvisorScreen::fitInputHeight() {
    // From two to six visible lines, growing with the text.
    const QFontMetrics metrics(m_input->font());
    int lines = 0;
    for (QTextBlock block = m_input->document()->begin(); block.isValid(); block = block.next()) {
        // Counts the wrapped lines of a paragraph, not just the paragraph; one that has not been
        // laid out yet counts as one line. A paragraph wrapped onto three lines and an empty one
        // after it make 4.
        lines += block.layout() && block.layout()->lineCount() > 0 ? block.layout()->lineCount() : 1;
    }
    lines = std::clamp(lines, 2, 6);
    const QMargins margins = m_input->contentsMargins();
    // With a line spacing of 18, a document margin of 4 and no contents margins, 3 lines come to
    // 54 + 8 + 20 = 82 pixels.
    const int height = lines * metrics.lineSpacing() + int(m_input->document()->documentMargin() * 2) +
                       margins.top() + margins.bottom() + 20;
    m_input->setFixedHeight(height);
}

void AdvisorScreen::setBusy(bool busy) {
    m_busy = busy;
    // Without messages there is nothing to clear, so the button stays off even when idle.
    m_newConversation->setEnabled(!busy && !m_messages.isEmpty());
    m_chips->setEnabled(!busy);
    for (QPushButton* button : m_promptButtons) {
        button->setEnabled(!busy);
    }
    if (busy) {
        m_send->setText(u"در حال پاسخ..."_s);
    } else {
        m_send->setText(m_messages.isEmpty() ? u"شروع گفتگو"_s : u"ارسال پیام"_s);
    }
    // The mode is tested here as well, because the constructor ends with setBusy(false), which
    // would otherwise turn the button on again in shared-account mode.
    m_send->setEnabled(!busy && !m_sharedMode);
    m_sending->setVisible(busy);
}

void AdvisorScreen::showMessages() {
    // The old cards go first, as every message gets a new card below.
    clearLayout(m_messageCards);
    for (const AdvisorMessage& message : m_messages) {
        m_messageCards->addWidget(messageCard(message, m_messageCards->parentWidget()));
    }
}

void AdvisorScreen::showError(const QString& text) {
    m_errorText->setMessage(text);
    // An empty text hides the card; ask() and newConversation() use this to take an old error
    // away.
    m_errorCard->setVisible(!text.isEmpty());
}

QCoro::Task<> AdvisorScreen::ask() {
    // Trimming makes a question of blanks and line breaks alone count as empty, and it is not
    // sent.
    const QString question = m_input->toPlainText().trimmed();
    if (question.isEmpty() || m_busy) {
        co_return;
    }
    // Copied before the question is appended, since the question travels as its own argument and
    // would otherwise be sent twice. After two answered questions the third goes with a history of
    // four messages.
    const QList<AdvisorMessage> history = m_messages;
    m_messages.append({AdvisorRole::user, question});
    // The question has been copied above, so the field can be emptied; this also shrinks it to its
    // two-line height through textChanged.
    m_input->clear();
    showError(QString());
    showMessages();
    setBusy(true);

    QCoro::Task<AiAdvisorReply> asking =
        askAdvisor(analysisPeriod(m_periodKey, Clock::now()), question, history);
    // Has to be taken before the wait: afterwards it is the only way to tell whether this screen
    // still exists.
    QPointer<AdvisorScreen> self(this);
    std::optional<AiAdvisorReply> reply;
    QString failure;
    try {
        reply = co_await std::move(asking);
    } catch (const std::exception& error) {
        // Drops the prefix of a state error, so that the card shows only the message itself.
        failure = withoutLeading(errorText(error), AppError::prefix(AppError::Kind::State));
    }
    // A screen closed meanwhile changes nothing.
    if (!self) {
        // Any member access past this point would reach into a deleted object.
        co_return;
    }
    if (reply) {
        m_messages.append({AdvisorRole::assistant, reply->answer});
        showMessages();
    } else {
        // The question stays in m_messages although it got no answer, so it is part of the history
        // of the next one.
        showError(failure);
    }
    // Comes after the answer is appended, because the label and the new-conversation button depend
    // on m_messages.
    setBusy(false);
}

void AdvisorScreen::newConversation() {
    if (m_busy) {
        // Clearing during a request would let the late answer land in the new conversation without
        // its question.
        return;
    }
    m_messages.clear();
    showMessages();
    showError(QString());
    m_input->setPlainText(defaultQuestion());
    // Nothing was busy; the call brings the send label back to its starting text and turns the
    // new-conversation button off, now that m_messages is empty. The chosen period is kept.
    setBusy(false);
}
