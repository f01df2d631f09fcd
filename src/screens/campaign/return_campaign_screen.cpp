/*
 * Lists the customers who have stayed away for a chosen number of days, prepares a message to one
 * of them, hands it to the SMS application and records the user's own word on whether it was sent.
 * load() reads what the screen needs and puts it into members; show() draws from those members
 * alone, so it can run at any moment. A message goes through sms(), which leaves m_pending set,
 * and then confirm(), which settles it. While m_pending is set, the refresh, stage, settings and
 * preview controls stay disabled. The actions are coroutines that may resume after the screen has
 * gone, so members are touched only once that is ruled out.
 */
#include "screens/campaign/return_campaign_screen.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "core/sms_message.h"
#include "data/return_campaign.h"
#include "ui/app_bar.h"
#include "ui/card_list.h"
#include "ui/card_parts.h"
#include "ui/choice_chips.h"
#include "ui/dialogs.h"
#include "ui/figure_cards.h"
#include "ui/icons.h"
#include "ui/latest_request.h"
#include "ui/long_page.h"
#include "ui/number_fields.h"
#include "ui/placeholder_view.h"
#include "ui/right_to_left.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/snack_bar.h"
#include "ui/tab_order.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

QToolButton* barButton(AppIconName icon, const QString& tip, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(appIcon(icon, AppTheme::current().appBarText));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

// The stage's template and discount as the user typed them, checked before the dialog closes.
struct CampaignSettingsInput {
    // Kept exactly as typed, outer spaces included; trimming serves only the check for an empty
    // text.
    QString message;
    // A percentage from 0 to 100, where 0 means no discount.
    qint64 discount = 0;
};

// Gives the settings once the dialog is accepted and nothing when it is cancelled. Nothing is
// written here: editSettings() does the saving.
QCoro::Task<std::optional<CampaignSettingsInput>> askCampaignSettings(QWidget* screen, int stage,
                                                                      const QString& message,
                                                                      qint64 discount) {
    auto* dialog = new FormDialog(u"تنظیم کمپین "_s + QString::number(stage) + u" روزه"_s, screen);
    dialog->setObjectName(u"campaignSettingsDialog"_s);
    QPlainTextEdit* text = makeNoteField(4, dialog);
    text->setObjectName(u"campaignMessage"_s);
    text->setPlainText(message);
    dialog->addField(u"متن پیام"_s, text);
    dialog->body()->addWidget(textLabel(u"برای نام مشتری از {name} استفاده کنید"_s, dialog, "note"));
    dialog->body()->addWidget(textLabel(
        u"تخفیف با کد اختصاصی همان مشتری، یکبارمصرف و با اعتبار ۳۰ روز پس از ارسال اعمال میشود."_s, dialog));
    auto* percent = new QLineEdit(QString::number(discount), dialog);
    percent->setObjectName(u"campaignDiscount"_s);
    markNumberField(percent);
    dialog->addField(u"درصد تخفیف بازگشت"_s, percent);
    dialog->setButtons(u"ذخیره"_s, u"انصراف"_s);
    // Shared between the submit handler, which fills it, and this coroutine, which reads it after
    // the dialog has ended, so the result needs nothing from the dialog's fields.
    auto input = std::make_shared<CampaignSettingsInput>();
    QPointer<FormDialog> guard(dialog);
    dialog->setSubmit([guard, text, percent, input]() -> QCoro::Task<bool> {
        if (text->toPlainText().trimmed().isEmpty()) {
            guard->setError(u"متن پیام را وارد کنید."_s);
            co_return false;
        }
        // An unreadable number gives an empty optional, which is tested before the value is used.
        // Both ends are allowed: 0 and 100 pass, -1 and 101 are refused.
        const std::optional<qint64> value = readTypedAmount(percent->text());
        if (!value || *value < 0 || *value > 100) {
            guard->setError(u"درصدی بین ۰ تا ۱۰۰ وارد کنید."_s);
            co_return false;
        }
        input->message = text->toPlainText();
        input->discount = *value;
        co_return true;
    });
    QCoro::Task<bool> asking = accepted(screen, dialog);
    const bool saved = co_await std::move(asking);
    co_return saved ? std::optional<CampaignSettingsInput>(*input) : std::nullopt;
}

// The preview of a prepared message; true when the user opens it in the SMS application.
QCoro::Task<bool> askToOpenMessage(QWidget* screen, const Row& draft) {
    auto* dialog = new FormDialog(u"پیام به "_s + rowText(draft, PreparedDispatchColumn::name), screen);
    dialog->setObjectName(u"campaignPreviewDialog"_s);
    QLabel* phone = textLabel(rowText(draft, PreparedDispatchColumn::phone), dialog);
    phone->setObjectName(u"previewPhone"_s);
    // The number reads from left to right inside a right-to-left page. Qt mirrors AlignLeft in a
    // right-to-left widget, so the direction has to be set as well for the text to stand at the
    // left edge.
    phone->setLayoutDirection(Qt::LeftToRight);
    phone->setAlignment(Qt::AlignLeft);
    dialog->body()->addWidget(phone);
    // The direction treatment is for display only; sms() builds the link from the draft's own
    // text.
    QLabel* text = textLabel(rightToLeftText(rowText(draft, PreparedDispatchColumn::messageText)), dialog);
    text->setObjectName(u"previewText"_s);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dialog->body()->addWidget(text);
    dialog->body()->addWidget(textLabel(
        u"ارسال در برنامه پیامک گوشی انجام میشود. پس از بازگشت، نتیجه را ثبت کنید."_s, dialog, "note"));
    dialog->setButtons(u"باز کردن پیامک"_s, u"انصراف"_s);
    QCoro::Task<bool> asking = accepted(screen, dialog);
    co_return co_await std::move(asking);
}

// What a load of the screen reads: the stage's settings and due customers, the last messages, the
// campaign's result where it is asked for, and the pending dispatch. Held as taken out of their
// futures, so that a stale or failed load frees them off the window's thread too.
struct CampaignRead {
    Row settings;
    FreedElsewhere<Rows> customers;
    FreedElsewhere<QMap<qint64, Row>> lastMessages;
    // Empty when the report was not asked for; load() then keeps the one it already holds.
    std::optional<Row> report;
    // Empty when no message awaits the user's answer.
    std::optional<Row> pending;
    QList<int> shapes;  // of each due customer's card
};

// Up to five reads at once, all started before the first answer is awaited.
QCoro::Task<CampaignRead> readCampaign(int stage, bool withReport) {
    AppDatabase& store = AppDatabase::instance();
    // The queries capture the stage by value, so choosing another stage meanwhile does not alter a
    // read already started.
    QFuture<Row> settings =
        store.run([stage](AppDatabase& db) { return ReturnCampaign(db).returnCampaignSettings(stage); });
    QFuture<Rows> customers =
        store.run([stage](AppDatabase& db) { return ReturnCampaign(db).returnCampaignCustomers(stage); });
    QFuture<QMap<qint64, Row>> lastMessages =
        store.run([](AppDatabase& db) { return ReturnCampaign(db).returnCampaignLastMessages(); });
    std::optional<QFuture<Row>> report;
    if (withReport) {
        report = store.run([](AppDatabase& db) { return ReturnCampaign(db).returnCampaignReport(); });
    }
    QFuture<std::optional<Row>> pending =
        store.run([](AppDatabase& db) { return ReturnCampaign(db).pendingReturnCampaignMessage(); });
    // A read that failed throws at its co_await, which ends the whole load: load() gets either a
    // full answer or an error, never half of the rows.
    CampaignRead read;
    read.settings = co_await std::move(settings);
    QCoro::Task<Rows> takingCustomers = takeResult(std::move(customers));
    read.customers = co_await std::move(takingCustomers);
    QCoro::Task<QMap<qint64, Row>> takingMessages = takeResult(std::move(lastMessages));
    read.lastMessages = co_await std::move(takingMessages);
    if (report) {
        read.report = co_await std::move(*report);
    }
    read.pending = co_await std::move(pending);
    // A card of a customer sent a message before shows a line more; worked out off the window's
    // thread for thousands.
    QFuture<QList<int>> shaping = QtConcurrent::run(
        [customers = Rows(read.customers), messages = QMap<qint64, Row>(read.lastMessages)] {
            // The worker has its own copies of the rows and messages, so this coroutine's read is
            // not shared with another thread while the shapes are counted.
            QList<int> longer;
            longer.reserve(customers.size());
            for (const Row& customer : customers) {
                // 1 for a customer with an earlier message, otherwise 0: customers 7, 9 and 12
                // with a message only to 9 give 0, 1, 0. customerCard() adds its extra line by the
                // same test, so the two must change together.
                longer.append(int(messages.contains(rowInt(customer, ReturnCampaignCustomerColumn::id))));
            }
            return longer;
        });
    read.shapes = co_await std::move(shaping);
    co_return read;
}

}  // namespace

// Builds the whole page before the first load starts, because show() and updateButtons() use the
// widgets made here without checking for null.
ReturnCampaignScreen::ReturnCampaignScreen(QWidget* parent) : QWidget(parent) {
    m_request = new LatestRequest(this);
    QVBoxLayout* frame = addPageFrame(this, u"بازگشت مشتری"_s);
    // The bar comes with the page frame, so this lookup has to follow addPageFrame().
    auto* bar = findChild<AppBar*>();
    m_refresh = barButton(AppIconName::CloudDone, u"تازهسازی"_s, u"refreshCampaign"_s, this);
    m_settings = barButton(AppIconName::Tune, u"تنظیم کمپین"_s, u"campaignSettings"_s, this);
    bar->addAction(m_refresh);
    bar->addAction(m_settings);
    connect(m_refresh, &QToolButton::clicked, this, [this] { startTask(this, load()); });
    connect(m_settings, &QToolButton::clicked, this, [this] { startTask(this, editSettings()); });

    // Thousands may be due: the page makes their cards as the view nears them.
    auto* page = new LongPage(this);
    frame->addWidget(page, 1);

    QVBoxLayout* pendingBody = nullptr;
    auto* pendingCard = makeCard(page, &pendingBody);
    m_pendingCard = pendingCard;
    m_pendingCard->setObjectName(u"pendingCard"_s);
    m_pendingTitle = boldLabel({}, pendingCard);
    pendingBody->addWidget(m_pendingTitle);
    pendingBody->addWidget(textLabel(
        u"بازشدن برنامه پیامک به معنی ارسال نیست. آیا خودتان پیام را ارسال کردید؟ تأیید شما رسید تحویل پیامک نیست."_s,
        pendingCard));
    auto* answers = new QHBoxLayout;
    m_notSent = new QPushButton(u"ارسال نکردم"_s, pendingCard);
    m_notSent->setProperty("variant", u"outlined"_s);
    m_sent = new QPushButton(u"بله، ارسال کردم"_s, pendingCard);
    // Both answers settle the dispatch through confirm(); only the flag passed on to the database
    // differs.
    connect(m_notSent, &QPushButton::clicked, this, [this] { startTask(this, confirm(false)); });
    connect(m_sent, &QPushButton::clicked, this, [this] { startTask(this, confirm(true)); });
    answers->addWidget(m_notSent);
    answers->addWidget(m_sent);
    answers->addStretch(1);
    pendingBody->addLayout(answers);
    // Shown again by showPendingCard() once a load finds a pending dispatch or sms() has opened
    // one.
    m_pendingCard->hide();
    page->addPart(m_pendingCard);

    m_figures = textLabel({}, page);
    m_figures->setObjectName(u"campaignFigures"_s);
    page->addPart(m_figures);
    page->addPart(textLabel(
        u"بازهها حداقل روزهای عدم مراجعهاند. مشتری دارای نوبت آینده نمایش داده نمیشود. پیام هر مرحله در هر دوره عدم مراجعه فقط یکبار ثبت میشود."_s,
        page, "note"));
    m_stages = new ChoiceChips(page);
    m_stages->setObjectName(u"campaignStages"_s);
    // The key is the stage in days as text. The handler below turns it back with toInt(), so a key
    // must stay a plain whole number.
    m_stages->addChoice(u"30"_s, u"۳۰ روز"_s);
    m_stages->addChoice(u"60"_s, u"۶۰ روز"_s);
    m_stages->addChoice(u"90"_s, u"۹۰ روز"_s);
    // Selected before the handler is connected, so this cannot start a load of its own. The first
    // load goes by m_stage, which has to name the same stage.
    m_stages->setSelected(u"30"_s);
    connect(m_stages, &ChoiceChips::chosen, this, [this](const QString& key) {
        // m_stage changes before load() copies it. The true lets load() leave out the report,
        // which does not depend on the stage.
        m_stage = key.toInt();
        startTask(this, load(true));
    });
    page->addPart(m_stages);

    m_view = new PlaceholderView(page);
    // This widget stays for the life of the view; show() empties and refills its layout with the
    // stage card and the count.
    auto* listHead = new QWidget;
    m_listHead = new QVBoxLayout(listHead);
    m_listHead->setContentsMargins(0, 0, 0, 0);
    m_listHead->setSpacing(8);
    m_view->setContent(listHead);
    page->addPart(m_view);
    // The customers' cards are a part of the page beside m_view, not inside it, so the view's
    // progress or error does not cover them and show() has to hide them itself.
    m_customerCards = page->addCards();

    showFigures();
    m_view->showProgress();
    updateButtons();
    startTask(this, load());
    // A change of the shared data redraws what the screen holds without reading it again: its reads
    // run when it opens and after its own actions.
    SharedRefresh::attach(this, [this] { show(); });
}

// The id of the dispatch awaiting an answer, or nothing when the screen is free to prepare another
// message.
std::optional<qint64> ReturnCampaignScreen::pendingDispatch() const {
    return m_pending ? std::optional<qint64>(m_pending->id) : std::nullopt;
}

// Marks the screen as loading, reads through m_request, then replaces the held data in one go and
// redraws. Loads may overlap, since the refresh button and the stages stay enabled during one;
// only the latest gets an answer.
QCoro::Task<> ReturnCampaignScreen::load(bool stageChosen) {
    const int stage = m_stage;
    // The campaign's result is the same at every stage: a stage chosen reads it again only when the
    // one shown is not current (its reading failed, or another load's is still under way).
    m_reportCurrent = m_reportCurrent && stageChosen;
    m_loading = true;
    m_error.reset();
    // Only the progress indicator shows while the rows are read: the cards shown go with the rest.
    show();
    // After a finished load, choosing the 60-day stage keeps m_reportCurrent true, so withReport
    // is false and four reads run. A plain load() clears the flag first and runs all five.
    QCoro::Task<std::optional<CampaignRead>> reading =
        m_request->load([stage, withReport = !m_reportCurrent] { return readCampaign(stage, withReport); });
    std::optional<CampaignRead> read;
    std::optional<QString> failure;
    try {
        read = co_await std::move(reading);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // A stale load, or one whose screen is gone, answers nothing.
    if (!read && !failure) {
        // Members are left alone here: the screen may no longer exist, and if it does, m_loading
        // belongs to the newer load, which will clear it.
        co_return;
    }
    m_loading = false;
    // A failure keeps the earlier rows, report and pending dispatch in their members; show() puts
    // the error in place of the list until a later load succeeds.
    if (failure) {
        m_error = failure;
    } else {
        m_template = rowText(read->settings, ReturnCampaignSettingsColumn::message);
        m_discount = rowInt(read->settings, ReturnCampaignSettingsColumn::discount);
        m_customers = std::move(read->customers);
        m_cardShapes = std::move(read->shapes);
        m_lastMessages = std::move(read->lastMessages);
        // Without a new report the figures keep the one read before, and the flag is raised only
        // when a report has really arrived.
        if (read->report) {
            m_report = *read->report;
            m_reportCurrent = true;
        }
        // The database decides what is pending: a dispatch it still holds locks the screen again
        // even when this screen did not open it, and one already settled is dropped.
        m_pending.reset();
        if (read->pending) {
            m_pending = Pending{rowInt(*read->pending, PendingDispatchColumn::id),
                                rowText(*read->pending, PendingDispatchColumn::name)};
        }
    }
    show();
}

// Redraws everything from the members, at the start and end of a load and on a change of the
// shared data. The figures, the pending card and the buttons come before the early returns, so
// they are right during a load and after a failure too.
void ReturnCampaignScreen::show() {
    showFigures();
    showPendingCard();
    updateButtons();
    // The cards shown stay hidden while the rows are read (the keyboard's row comes back to them).
    m_customerCards->setVisible(!m_loading && !m_error && !m_customers.isEmpty());
    if (m_loading) {
        m_view->showProgress();
        return;
    }
    if (m_error) {
        m_view->showError(u"دریافت اطلاعات انجام نشد: "_s + *m_error);
        return;
    }
    // The stage card and the count are made anew each time this point is reached, so pointers to
    // them must not be kept; updateButtons() finds the edit button by its name.
    clearLayout(m_listHead);
    QWidget* parent = m_listHead->parentWidget();
    QVBoxLayout* body = nullptr;
    QFrame* stageCard = makeCard(parent, &body);
    stageCard->setObjectName(u"stageCard"_s);
    auto* header = new QHBoxLayout;
    // A discount of 15 is shown with its percent sign; 0 gives the text for no discount.
    QLabel* discount = boldLabel(
        m_discount <= 0 ? u"بدون تخفیف"_s : u"تخفیف این کمپین: "_s + QString::number(m_discount) + u"٪"_s,
        stageCard);
    discount->setObjectName(u"stageDiscount"_s);
    header->addWidget(discount, 1);
    auto* edit = new QToolButton(stageCard);
    edit->setObjectName(u"editStage"_s);
    edit->setIcon(appIcon(AppIconName::Tune, AppTheme::current().primary, 20));
    edit->setToolTip(u"تنظیم کمپین"_s);
    edit->setAutoRaise(true);
    // updateButtons() ran before this button existed, so it sets its own state. m_loading needs no
    // test, as a loading screen has returned above.
    edit->setEnabled(!m_busy && !m_pending);
    connect(edit, &QToolButton::clicked, this, [this] { startTask(this, editSettings()); });
    header->addWidget(edit);
    body->addLayout(header);
    body->addWidget(textLabel(rightToLeftText(m_template), stageCard, "note"));
    m_listHead->addWidget(stageCard);
    QLabel* count = boldLabel(QString::number(m_customers.size()) + u" مشتری برای پیگیری"_s, parent);
    count->setObjectName(u"dueCount"_s);
    m_listHead->addWidget(count);
    if (m_customers.isEmpty()) {
        m_listHead->addWidget(textLabel(u"مشتری نیازمند پیگیری در این مرحله وجود ندارد."_s, parent, "note"));
    }
    m_view->showContent();
    // The cards are made later, by index into m_customers, so that list must not change without
    // setRows() following. load() keeps to this by calling show() right after it replaces the
    // customers. The last function names each row by its customer's id rather than by its
    // position.
    m_customerCards->setRows(
        int(m_customers.size()), [this](int index) { return customerCard(m_customers.at(index)); },
        [this](int index) { return m_cardShapes.value(index); }, true,
        [this](int index) { return rowText(m_customers.at(index), ReturnCampaignCustomerColumn::id); });
}

QWidget* ReturnCampaignScreen::customerCard(const Row& customer) {
    QVBoxLayout* body = nullptr;
    QFrame* card = makeCard(nullptr, &body);
    card->setObjectName(u"dueCustomer"_s);
    // The customers are one Tab stop; Tab from one reaches its preview button.
    markListEntry(card);
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    QLabel* name = boldLabel(rightToLeftText(rowText(customer, ReturnCampaignCustomerColumn::name)), card);
    name->setObjectName(u"customerName"_s);
    texts->addWidget(name);
    const QDateTime lastVisit =
        rowTime(customer, ReturnCampaignCustomerColumn::lastVisit).value_or(QDateTime());
    QString lines = u"آخرین مراجعه: "_s + jalaliDate(lastVisit) + u" • "_s +
                    QString::number(campaignDaysSince(lastVisit, Clock::now())) + u" روز قبل"_s + u'\n' +
                    u"آخرین خدمت: "_s + rowText(customer, ReturnCampaignCustomerColumn::lastService);
    const qint64 id = rowInt(customer, ReturnCampaignCustomerColumn::id);
    // This is the additional line that readCampaign() counts as shape 1.
    if (m_lastMessages.contains(id)) {
        lines +=
            u"\nآخرین پیام: "_s +
            jalaliDate(
                rowTime(m_lastMessages.value(id), ReturnCampaignMessageColumn::sentAt).value_or(QDateTime()));
    }
    QLabel* details = textLabel(lines, card, "note");
    details->setObjectName(u"customerDetails"_s);
    texts->addWidget(details);
    row->addLayout(texts, 1);
    auto* preview = new QPushButton(u"پیشنمایش پیام"_s, card);
    preview->setObjectName(u"previewMessage"_s);
    preview->setProperty("variant", u"outlined"_s);
    preview->setIcon(appIcon(AppIconName::Send, AppTheme::current().primary, 18));
    preview->setEnabled(!m_busy && !m_pending);
    // The row is captured by value, so the button keeps its own customer even after m_customers
    // has been replaced.
    connect(preview, &QPushButton::clicked, this, [this, customer] { startTask(this, sms(customer)); });
    row->addWidget(preview, 0, Qt::AlignVCenter);
    body->addLayout(row);
    return card;
}

// During a load the figures stay at the last report read, as m_report is replaced only when a new
// one arrives.
void ReturnCampaignScreen::showFigures() {
    m_figures->setText(
        u"ارسال با تأیید شما: "_s + QString::number(rowInt(m_report, ReturnCampaignReportColumn::sent)) +
        u"\nمشتریان بازگشته: "_s + QString::number(rowInt(m_report, ReturnCampaignReportColumn::returned)) +
        u"\nدریافتی خدمات پس از پیام: "_s + toman(rowInt(m_report, ReturnCampaignReportColumn::revenue)));
}

void ReturnCampaignScreen::showPendingCard() {
    m_pendingCard->setVisible(m_pending.has_value());
    if (m_pending) {
        m_pendingTitle->setText(rightToLeftText(u"نتیجه پیام به "_s + m_pending->name));
    }
}

// Has to run after each change of m_busy, m_loading or m_pending. Being busy disables all of these
// controls; a pending dispatch disables all but its two answers, since they are the way out of
// that state. Loading disables only the settings button here, which is why sms() and
// editSettings() test m_loading themselves.
void ReturnCampaignScreen::updateButtons() {
    const bool pending = m_pending.has_value();
    m_refresh->setEnabled(!m_busy && !pending);
    m_settings->setEnabled(!m_busy && !m_loading && !pending);
    m_notSent->setEnabled(!m_busy);
    m_sent->setEnabled(!m_busy);
    for (QPushButton* chip : m_stages->findChildren<QPushButton*>()) {
        chip->setEnabled(!m_busy && !pending);
    }
    // Looked up by name because show() replaces the button; before the first successful load there
    // is none and the loop does nothing.
    for (QWidget* button : m_view->findChildren<QWidget*>(u"editStage"_s)) {
        button->setEnabled(!m_busy && !pending);
    }
    // The cards made later take it from the screen.
    for (QWidget* card : m_customerCards->madeCards()) {
        for (QWidget* button : card->findChildren<QWidget*>(u"previewMessage"_s)) {
            button->setEnabled(!m_busy && !pending);
        }
    }
}

// Prepares a draft, previews it, records it as opened and only then starts the SMS application.
// The row is taken by value because the coroutine outlives the click that started it.
QCoro::Task<> ReturnCampaignScreen::sms(Row customer) {
    if (m_busy || m_loading || m_pending) {
        co_return;
    }
    // Set before the first co_await, so a second click while the draft is being prepared returns
    // at the check above.
    m_busy = true;
    updateButtons();
    QPointer<ReturnCampaignScreen> self(this);
    const qint64 customerId = rowInt(customer, ReturnCampaignCustomerColumn::id);
    // Fixed at the start, together with the customer's id, so the draft is for the stage the list
    // showed when the button was pressed.
    const int stage = m_stage;
    std::optional<QString> failure;
    try {
        QFuture<Row> preparing = AppDatabase::instance().run([customerId, stage](AppDatabase& db) {
            return ReturnCampaign(db).prepareReturnCampaignMessage(customerId, stage);
        });
        const Row draft = co_await std::move(preparing);
        const qint64 dispatchId = rowInt(draft, PreparedDispatchColumn::id);
        // Stays false when the screen went while the draft was being prepared, so that draft is
        // cancelled just like one the user declined.
        bool open = false;
        if (self) {
            QCoro::Task<bool> asking = askToOpenMessage(this, draft);
            open = co_await std::move(asking);
        }
        if (!open) {
            // The draft goes, and its code never becomes usable.
            QFuture<void> cancelling = AppDatabase::instance().run([dispatchId](AppDatabase& db) {
                ReturnCampaign(db).finishReturnCampaignMessage(dispatchId, false);
            });
            co_await std::move(cancelling);
        } else {
            const QDateTime now = Clock::now();
            // Recorded before the SMS application starts, and taken back below if it does not
            // start. The other order could leave a message in that application with no dispatch to
            // confirm.
            QFuture<void> opening = AppDatabase::instance().run([dispatchId, now](AppDatabase& db) {
                ReturnCampaign(db).openReturnCampaignMessage(dispatchId, now);
            });
            co_await std::move(opening);
            if (self) {
                // Set from the draft without a new load; from here the controls stay locked until
                // confirm() settles this dispatch.
                m_pending = Pending{dispatchId, rowText(draft, PreparedDispatchColumn::name)};
                showPendingCard();
                updateButtons();
            }
            const QUrl link(smsMessageUri(rowText(draft, PreparedDispatchColumn::phone),
                                          rowText(draft, PreparedDispatchColumn::messageText)));
            // Success means only that the link was handed over, not that a message was sent, so
            // the dispatch then waits for the user's answer. A refusal is known at once and the
            // dispatch is finished as not sent.
            if (!QDesktopServices::openUrl(link)) {
                QFuture<void> cancelling = AppDatabase::instance().run([dispatchId](AppDatabase& db) {
                    ReturnCampaign(db).finishReturnCampaignMessage(dispatchId, false);
                });
                co_await std::move(cancelling);
                if (self) {
                    m_pending.reset();
                    showPendingCard();
                }
                failure = u"برنامه پیامک باز نشد؛ هیچ ارسال موفقی ثبت نشده است."_s;
            }
        }
    } catch (const std::exception& error) {
        // An error in any of the steps ends here. If the cancelling after a failed start is what
        // throws, m_pending is still set and the card goes on offering both answers.
        failure = errorText(error);
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        showError(*failure);
    }
    // No load follows: until the user answers, m_pending alone keeps the controls disabled.
    m_busy = false;
    updateButtons();
}

// Records the user's answer to the pending dispatch; sent is true only from the button that
// confirms the sending.
QCoro::Task<> ReturnCampaignScreen::confirm(bool sent) {
    if (!m_pending || m_busy) {
        co_return;
    }
    m_busy = true;
    updateButtons();
    QPointer<ReturnCampaignScreen> self(this);
    // Copied out before the wait, since a load still under way may replace m_pending meanwhile.
    const qint64 dispatchId = m_pending->id;
    std::optional<QString> failure;
    try {
        QFuture<void> finishing = AppDatabase::instance().run([dispatchId, sent](AppDatabase& db) {
            ReturnCampaign(db).finishReturnCampaignMessage(dispatchId, sent);
        });
        co_await std::move(finishing);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self) {
        co_return;
    }
    m_busy = false;
    // m_pending is kept on a failure, so the card stays and the user can answer again.
    if (failure) {
        showError(*failure);
        updateButtons();
        co_return;
    }
    m_pending.reset();
    showPendingCard();
    // The answer may change the due customers, the last messages and the figures, so all are read
    // again, the report included. The show() at the start of load() also enables the buttons that
    // m_busy had disabled.
    startTask(this, load());
}

// Edits the template and discount of the current stage. m_busy is raised only for the write, after
// the dialog has closed.
QCoro::Task<> ReturnCampaignScreen::editSettings() {
    if (m_busy || m_loading || m_pending) {
        co_return;
    }
    // The stage is fixed before the dialog opens, so the values are saved to the stage they were
    // shown for.
    const int stage = m_stage;
    QPointer<ReturnCampaignScreen> self(this);
    QCoro::Task<std::optional<CampaignSettingsInput>> asking =
        askCampaignSettings(this, stage, m_template, m_discount);
    const std::optional<CampaignSettingsInput> input = co_await std::move(asking);
    if (!input || !self) {
        co_return;
    }
    m_busy = true;
    updateButtons();
    // The values are captured by copy, so the write depends on neither the dialog nor the screen.
    const auto save = [stage, input = *input](AppDatabase& db) {
        ReturnCampaign(db).saveReturnCampaignSettings(stage, input.message, input.discount);
    };
    // The reload step is empty because load() below reads the screen anew.
    QCoro::Task<std::optional<QString>> saving = writeThenReload(this, save, [] {});
    const std::optional<QString> failure = co_await std::move(saving);
    if (!self) {
        co_return;
    }
    m_busy = false;
    if (failure) {
        showError(*failure);
    }
    // Runs after a failed save as well, so the form shows what the database holds rather than what
    // was typed.
    startTask(this, load());
}

// Shows an action's failure without its technical prefix; "Bad state: " is taken off first, then
// "FormatException: ". Failures of load() do not come here but are shown in place of the list.
void ReturnCampaignScreen::showError(const QString& text) {
    showSnackBar(this, withoutLeading(withoutLeading(text, u"Bad state: "_s), u"FormatException: "_s));
}
