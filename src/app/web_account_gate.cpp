/*
 * Runs the shared account's page as a small state machine: setPhase is the one place that switches
 * the visible page and builds or deletes the shell, and the coroutines decide which phase comes
 * next. A code request leads to the code step, an accepted code to refresh, and refresh alone can
 * reach Ready. There checkAccess compares each session reply with the identity and revision that
 * refresh stored. Since the page can be destroyed during a co_await, the coroutines keep a
 * QPointer to it and look at that before touching members again.
 */
#include "app/web_account_gate.h"

#include <qcoro/qcorofuture.h>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include "app/desktop_shell.h"
#include "app/sign_in_page.h"
#include "core/app_error.h"
#include "core/digits.h"
#include "data/app_database.h"
#include "services/automatic_booking_sync_service.h"
#include "services/booking_notice.h"
#include "services/change_counter.h"
#include "services/mode_context.h"
#include "services/shared/shared_commands.h"
#include "services/shared/web_session.h"
#include "ui/dialogs.h"
#include "ui/icons.h"
#include "ui/message_label.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"
#include "ui/screen_tasks.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

const QString kIdentityChanged =
    u"ارتباط داده تازه شده یا اطلاعات سالن بازیابی شده است. برای ادامه، دوباره دریافت کنید."_s;

QLabel* centredText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Plain text keeps Qt from reading markup into whatever string is passed.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A centred column of widgets on a page of its own; texts take the column's width so they wrap.
QWidget* centredPage(QWidget* parent, const QList<QWidget*>& items) {
    auto* page = new QWidget(parent);
    auto* row = new QHBoxLayout(page);
    auto* column = new QWidget(page);
    column->setMaximumWidth(520);
    row->addWidget(column);
    auto* layout = new QVBoxLayout(column);
    layout->addStretch();
    for (QWidget* item : items) {
        // Reparenting gives the column ownership, so callers may create the items without a
        // parent.
        item->setParent(column);
        const auto* label = qobject_cast<QLabel*>(item);
        layout->addWidget(item, 0, label && label->wordWrap() ? Qt::Alignment() : Qt::AlignHCenter);
    }
    layout->addStretch();
    return page;
}

// The reply's challenge_id as text; empty when absent.
QString challengeOf(const Json& reply) {
    return jsonMemberText(reply, "challenge_id").value_or(QString());
}

}  // namespace

// All four pages must exist before the first setPhase, because each phase change writes to the
// sign-in page and to the error page's label and button, whichever page is shown.
WebAccountGate::WebAccountGate(QWidget* parent) : QWidget(parent), m_context(ModeContext::current()) {
    m_pages = new QStackedLayout(this);
    m_loadingPage = buildLoadingPage();
    m_errorPage = buildErrorPage();
    m_signIn = new SignInPage(this);
    m_readyPage = buildReadyPage();
    // The cast gives the braced list a single element type, without which the loop would not
    // compile.
    for (QWidget* page : {m_loadingPage, m_errorPage, static_cast<QWidget*>(m_signIn), m_readyPage}) {
        m_pages->addWidget(page);
    }
    connect(m_signIn, &SignInPage::codeRequested, this, [this] { startTask(this, requestCode()); });
    connect(m_signIn, &SignInPage::codeEntered, this, [this] { startTask(this, complete()); });
    // The challenge and the countdown stay as they are here; the next successful code request
    // replaces both.
    connect(m_signIn, &SignInPage::numberChangeAsked, this, [this] { setPhase(Phase::Login); });

    m_resendTimer = new QTimer(this);
    m_resendTimer->setInterval(1000);
    connect(m_resendTimer, &QTimer::timeout, this, &WebAccountGate::tickResend);
    // This timer runs in every phase. checkAccess itself returns at once outside Ready, so nothing
    // has to start or stop the timer along with the shell.
    m_watchTimer = new QTimer(this);
    m_watchTimer->setInterval(kWatchIntervalMs);
    connect(m_watchTimer, &QTimer::timeout, this, [this] { startTask(this, checkAccess()); });
    m_watchTimer->start();
    // Coming back to the foreground checks at once instead of waiting up to 5 s for the next tick.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            startTask(this, checkAccess());
        }
    });
    connect(&BookingNoticeBoard::instance(), &BookingNoticeBoard::changed, this,
            &WebAccountGate::showBookingNotice);

    setPhase(Phase::Loading);
    startTask(this, refresh());
}

WebAccountGate::~WebAccountGate() = default;

QWidget* WebAccountGate::buildLoadingPage() {
    return centredPage(this, {new BusyIndicator, centredText(u"در حال دریافت حساب سالن…"_s, nullptr)});
}

// Retry is offered for every failure, while setMessage decides on each message whether the
// sign-out button is visible.
QWidget* WebAccountGate::buildErrorPage() {
    const AppTheme& theme = AppTheme::light(AppMode::SharedAccount);
    auto* icon = new QLabel;
    icon->setPixmap(appIconPixmap(AppIconName::CloudOff, theme.secondary, 56, devicePixelRatioF()));
    m_errorText = new MessageLabel;
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setObjectName(u"gateError"_s);
    auto* retry = new QPushButton(u"تلاش دوباره"_s);
    retry->setObjectName(u"retryButton"_s);
    connect(retry, &QPushButton::clicked, this, [this] { startTask(this, refresh()); });
    // A kept command that cannot be read or settled keeps the account closed: signing out stays
    // possible, and the kept command stays for the next sign-in.
    m_errorSignOut = new QPushButton(u"خروج از حساب"_s);
    m_errorSignOut->setObjectName(u"errorSignOutButton"_s);
    m_errorSignOut->setProperty("variant", u"text"_s);
    connect(m_errorSignOut, &QPushButton::clicked, this, [this] { startTask(this, logout()); });
    return centredPage(this, {icon, m_errorText, retry, m_errorSignOut});
}

// Lays out the account bar and the banner from the top down. The shell is missing here: setPhase
// appends it to this same layout on entering Ready, which places it below the two.
QWidget* WebAccountGate::buildReadyPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(page);
    bar->setObjectName(u"accountBar"_s);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 4, 16, 4);
    auto* caption = new QLabel(u"ژوک • حساب مشترک سالن"_s, bar);
    caption->setProperty("role", u"smallNote"_s);
    barRow->addWidget(caption, 1);
    auto* signOut = new QPushButton(u"خروج از حساب"_s, bar);
    signOut->setObjectName(u"signOutButton"_s);
    signOut->setProperty("variant", u"text"_s);
    connect(signOut, &QPushButton::clicked, this, [this] { startTask(this, logout()); });
    barRow->addWidget(signOut);
    layout->addWidget(bar);

    m_banner = buildBookingBanner(page);
    layout->addWidget(m_banner);
    // The board outlives pages and may already hold a notice, so the banner is filled now and not
    // only on the next change. m_banner must be assigned before this call.
    showBookingNotice();
    return page;
}

QWidget* WebAccountGate::buildBookingBanner(QWidget* parent) {
    const AppTheme& theme = AppTheme::light(AppMode::SharedAccount);
    auto* banner = new QWidget(parent);
    banner->setObjectName(u"bookingNoticeBanner"_s);
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 8, 16, 8);
    auto* bell = new QLabel(banner);
    bell->setPixmap(appIconPixmap(AppIconName::Notification, theme.primary, 24, devicePixelRatioF()));
    row->addWidget(bell, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    m_bannerTitle = new QLabel(banner);
    m_bannerTitle->setObjectName(u"bookingNoticeTitle"_s);
    m_bannerTitle->setTextFormat(Qt::PlainText);
    m_bannerTitle->setProperty("role", u"bold"_s);
    // The body may lead with a customer's Latin name.
    m_bannerBody = new MessageLabel(banner);
    m_bannerBody->setObjectName(u"bookingNoticeBody"_s);
    texts->addWidget(m_bannerTitle);
    texts->addWidget(m_bannerBody);
    row->addLayout(texts, 1);
    auto* close = new QToolButton(banner);
    close->setObjectName(u"closeBookingNotice"_s);
    close->setIcon(appIcon(AppIconName::Close, theme.onSurface));
    close->setToolTip(u"بستن اعلان"_s);
    // Closing clears the notice on the board and leaves the widget alone; the banner follows
    // through showBookingNotice, which is connected to the board's changed signal.
    connect(close, &QToolButton::clicked, this,
            [] { BookingNoticeBoard::instance().setNotice(std::nullopt); });
    row->addWidget(close, 0, Qt::AlignTop);
    return banner;
}

void WebAccountGate::showBookingNotice() {
    const std::optional<BookingNotice>& notice = BookingNoticeBoard::instance().notice();
    m_banner->setVisible(notice.has_value());
    m_bannerTitle->setText(notice ? notice->title : QString());
    m_bannerBody->setMessage(notice ? notice->body : QString());
}

// Returns an owning pointer. A coroutine that keeps it in a local holds the session alive across
// its waits, even when this page is destroyed meanwhile.
std::shared_ptr<WebSession> WebAccountGate::session() const {
    return m_context.heldWebSession();
}

// Puts the page into a phase. The message defaults to empty, so a phase change without one also
// clears the previous text. phaseChanged comes last, when page, shell and message already match
// the new phase.
void WebAccountGate::setPhase(Phase phase, const QString& message) {
    m_phase = phase;
    // m_shell is a QPointer and turns null on deletion, so a shell that closeAccount has already
    // deleted is skipped here, and the next Ready builds a new one.
    if (phase != Phase::Ready && m_shell) {
        delete m_shell.data();  // with it its screens, their dialogs and its own booking-sync start and stop
    }
    if (phase == Phase::Ready && !m_shell) {
        // Ready is set only at the end of refresh, so the shell's screens are created after the
        // database was opened and the kept command flushed.
        m_shell = new DesktopShell(m_readyPage);
        m_readyPage->layout()->addWidget(m_shell);
    }
    switch (phase) {
        case Phase::Loading:
            m_pages->setCurrentWidget(m_loadingPage);
            break;
        case Phase::Error:
            m_pages->setCurrentWidget(m_errorPage);
            break;
        case Phase::Login:
        case Phase::Otp:
            // The number and the code are two steps of one page, so both phases show the same
            // widget.
            m_signIn->showCodeStep(phase == Phase::Otp);
            m_pages->setCurrentWidget(m_signIn);
            break;
        case Phase::Ready:
            m_pages->setCurrentWidget(m_readyPage);
            break;
    }
    setMessage(message);
    emit phaseChanged(phase);
}

// Writes the message to the sign-in page and the error page alike, so it is in place whichever is
// shown. An empty message gets a general connection text on the error page, while m_message stays
// empty.
void WebAccountGate::setMessage(const QString& message) {
    m_message = message;
    m_signIn->setMessage(message);
    m_errorText->setMessage(message.isEmpty() ? u"ارتباط برقرار نشد."_s : message);
    // Signing out makes sense only with a session, so the button follows the session's current
    // state each time a message is set.
    m_errorSignOut->setVisible(isSignedIn(session()->state()));
}

void WebAccountGate::setBusy(bool busy) {
    m_busy = busy;
    m_signIn->setBusy(busy);
}

// Reads the session first: not signed in leads to Login. Otherwise it opens the database, flushes
// the kept command, reads the session again and goes to Ready. An exception in any step ends in
// Error with its text.
QCoro::Task<> WebAccountGate::refresh() {
    QPointer<WebAccountGate> self(this);
    setPhase(Phase::Loading);
    // The context outlives this page: the steps go on with it if the page goes meanwhile.
    ModeContext& context = m_context;
    const std::shared_ptr<WebSession> web = session();
    // Each path through the block below fills this, which the dereference at the end relies on.
    std::optional<Phase> next;
    QString failure;
    try {
        QFuture<Json> reading = web->refresh();
        const Json state = co_await std::move(reading);
        if (!isSignedIn(state)) {
            next = Phase::Login;
        } else {
            QFuture<void> opening = context.store().run([](AppDatabase& db) { db.database(); });
            co_await std::move(opening);
            // The command an earlier run left unconfirmed is settled before any screen shows data.
            const std::shared_ptr<SharedCommands> commands = context.heldSharedCommands();
            QFuture<void> flushing = commands->flush();
            co_await std::move(flushing);
            // The flush may itself change data, so the revision to compare with is read after it.
            // With the first reply's value, the next watch could take the program's own change for
            // a new one.
            QFuture<Json> rereading = web->refresh();
            const Json fresh = co_await std::move(rereading);
            if (self) {
                m_identity = SessionIdentity::of(fresh);
                m_dataRevision = dataRevisionOf(fresh);
            }
            next = Phase::Ready;
        }
    } catch (const std::exception& error) {
        failure = errorText(error);
        next = Phase::Error;
    }
    // If the phase moved on during the waits, the result is dropped and does not override the
    // newer phase.
    if (self && m_phase == Phase::Loading) {
        setPhase(*next, failure);
    }
}

QCoro::Task<> WebAccountGate::requestCode() {
    QPointer<WebAccountGate> self(this);
    static const QRegularExpression nonDigits(u"[^0-9]"_s);
    static const QRegularExpression mobile(u"^09\\d{9}$"_s);
    // Digits are converted before the rest is removed, since the filter keeps only 0-9 and would
    // delete Persian digits. "۰۹۱۲ ۱۲۳ ۴۵۶۷" becomes "09121234567" and passes; "+989121234567"
    // becomes "989121234567" and is refused, as it does not start with 09.
    const QString phone = inDigitScript(m_signIn->phoneField()->text(), DigitScript::Latin).remove(nonDigits);
    if (!mobile.match(phone).hasMatch()) {
        setMessage(u"شماره موبایل را مانند ۰۹۱۲۱۲۳۴۵۶۷ وارد کنید."_s);
        co_return;
    }
    setBusy(true);
    setMessage({});
    QString challenge;
    QString failure;
    try {
        // Each call makes a new random request_id, so pressing again is a distinct request.
        const Json body = {{"phone", toStd(phone)},
                           {"request_id", toStd(QUuid::createUuid().toString(QUuid::WithoutBraces))}};
        const std::shared_ptr<WebSession> web = session();
        QFuture<Json> asking = web->call(u"/auth/request"_s, body);
        const Json reply = co_await std::move(asking);
        challenge = challengeOf(reply);
        // Without a challenge_id the code could not be completed later, so such a reply is thrown
        // into the same handling as a failed call.
        if (challenge.isEmpty()) {
            throw AppError::state(u"ارسال کد تأیید نشد."_s);
        }
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self) {
        co_return;
    }
    // Only success replaces the challenge and restarts the countdown. A failed resend leaves the
    // earlier challenge in place, and the page stays on its current step.
    if (failure.isEmpty()) {
        m_challengeId = challenge;
        m_countdown = kResendSeconds;
        m_signIn->setCountdown(m_countdown);
        m_resendTimer->start();
        setPhase(Phase::Otp);
    } else {
        setMessage(failure);
    }
    setBusy(false);
}

// Counts from 60 down to 1 in 59 ticks; the 60th stops the timer and shows 0. A further call at 0
// leaves it at 0.
void WebAccountGate::tickResend() {
    if (m_countdown > 1) {
        --m_countdown;
    } else {
        m_resendTimer->stop();
        m_countdown = 0;
    }
    m_signIn->setCountdown(m_countdown);
}

QCoro::Task<> WebAccountGate::complete() {
    QPointer<WebAccountGate> self(this);
    // Without the Unicode option \d matches ASCII digits only, so the typed code is converted to
    // Latin digits before the match.
    static const QRegularExpression sixDigits(u"^\\d{6}$"_s);
    const QString code = inDigitScript(m_signIn->codeField()->text(), DigitScript::Latin).trimmed();
    if (!sixDigits.match(code).hasMatch()) {
        setMessage(u"کد ششرقمی را وارد کنید."_s);
        co_return;
    }
    setBusy(true);
    setMessage({});
    QString failure;
    try {
        const Json body = {{"challenge_id", toStd(m_challengeId)}, {"code", toStd(code)}};
        const std::shared_ptr<WebSession> web = session();
        QFuture<Json> checking = web->call(u"/auth/complete"_s, body);
        // The reply's content is not used: refresh reads the session anew and decides from that
        // whether sign-in worked.
        co_await std::move(checking);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self) {
        co_return;
    }
    if (failure.isEmpty()) {
        m_signIn->codeField()->clear();
        // Awaiting the whole opening keeps the sign-in page busy until it ends. After a refused
        // code the field keeps its text for correction.
        QCoro::Task<> opening = refresh();
        co_await std::move(opening);
    } else {
        setMessage(failure);
    }
    if (self) {
        setBusy(false);
    }
}

// Order matters: sync, upper pages and shell go first, so none of them is left working on the
// database when it closes. The phase is not changed here; the caller sets the next one. No member
// is used after the wait, so the page may vanish during it.
QCoro::Task<> WebAccountGate::closeAccount() {
    m_context.bookingSync().stop();
    if (Navigator* navigator = Navigator::of(this)) {
        navigator->popToFirst();
    }
    if (m_shell) {
        delete m_shell.data();
    }
    QFuture<void> closing = m_context.store().run([](AppDatabase& db) { db.close(); });
    try {
        co_await std::move(closing);
    } catch (const std::exception&) {
        // The shared close lets go of the connection whatever the server answers.
    }
}

QCoro::Task<> WebAccountGate::checkAccess() {
    if (m_phase != Phase::Ready || m_checkRunning) {
        co_return;
    }
    QPointer<WebAccountGate> self(this);
    // Set before the first wait, so a timer tick and a return to the foreground cannot run two
    // checks at once. It stays set during closeAccount too, while the phase is still Ready.
    m_checkRunning = true;
    std::optional<Json> reply;
    try {
        const std::shared_ptr<WebSession> web = session();
        QFuture<Json> reading = web->refresh();
        reply = co_await std::move(reading);
    } catch (const std::exception&) {
        // No network, a timeout, a refusal: the next tick asks again.
    }
    if (!self) {
        co_return;
    }
    // The phase is tested again because a sign-out may have finished while the reply was on its
    // way.
    if (reply && m_phase == Phase::Ready) {
        const bool signedIn = isSignedIn(*reply);
        if (signedIn && SessionIdentity::of(*reply) == m_identity) {
            const qint64 revision = dataRevisionOf(*reply);
            // Any difference counts, not just a higher number: with 7 stored, a reply of 8 or of 3
            // publishes to both counters, and 7 does nothing.
            if (revision != m_dataRevision) {
                m_dataRevision = revision;
                m_context.sharedRevision().publish();
                m_context.bookingSyncRevision().publish();
            }
        } else {
            QCoro::Task<> closing = closeAccount();
            co_await std::move(closing);
            if (self) {
                // A changed identity lands on the error page, where retry runs refresh and adopts
                // the new identity.
                setPhase(signedIn ? Phase::Error : Phase::Login, signedIn ? kIdentityChanged : QString());
            }
        }
    }
    if (self) {
        m_checkRunning = false;
    }
}

// Closes the database and then ends the session. An exception in the first step skips the second,
// and either failure leaves the phase as it was.
QCoro::Task<> WebAccountGate::logout() {
    QPointer<WebAccountGate> self(this);
    QCoro::Task<bool> asking =
        confirmAction(this, u"خروج از حساب سالن"_s,
                      u"اطلاعات سالن روی سرور باقی میماند. برای ورود دوباره کد پیامکی لازم است."_s, u"خروج"_s,
                      u"انصراف"_s, Consequence::Irreversible);
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed) {
        co_return;
    }
    ModeContext& context = m_context;
    const std::shared_ptr<WebSession> web = session();
    BookingNoticeBoard::instance().setNotice(std::nullopt);
    // Recorded before the waits: sign-out is also offered on the error page, where there is no
    // shell whose sync would need restarting.
    const bool syncWasRunning = m_phase == Phase::Ready;
    m_context.bookingSync().stop();
    QString failure;
    try {
        QFuture<void> closing = context.store().run([](AppDatabase& db) { db.close(); });
        co_await std::move(closing);
        QFuture<void> signingOut = web->logout();
        co_await std::move(signingOut);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self) {
        co_return;
    }
    if (!failure.isEmpty()) {
        // Still signed in: the shell goes on as before, its booking sync with it.
        if (syncWasRunning && m_phase == Phase::Ready) {
            m_context.bookingSync().start();
        }
        // The ready page has no label for setMessage to fill, so the failure appears in a snack
        // bar.
        showSnackBar(this, failure);
        co_return;
    }
    if (Navigator* navigator = Navigator::of(this)) {
        navigator->popToFirst();
    }
    setPhase(Phase::Login);
}
