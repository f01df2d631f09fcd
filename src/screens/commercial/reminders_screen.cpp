/*
 * Shows the pending reminders as cards, each with a button that texts the customer and one that
 * marks the reminder done. reload() reads the rows and showRows() gives them to the list, which
 * builds the cards on demand. Texting runs through sendSms(), which checks the time and the phone,
 * into sendChosen(), which asks for the way and hands the text over. A failure on that path
 * travels back as an exception and ends as a snack bar. Marking done writes to the database first
 * and then reloads.
 */
#include "screens/commercial/reminders_screen.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "core/sms_message.h"
#include "data/appointments.h"
#include "screens/messaging/salon_sms_screen.h"
#include "ui/app_bar.h"
#include "ui/card_list.h"
#include "ui/dialogs.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/snack_bar.h"
#include "ui/tab_order.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

// An unreadable time becomes an invalid QDateTime instead of an exception, so one bad row does not
// keep the other cards from being built. Where a time decides something, the callers test
// isValid().
QDateTime timeOf(const Row& row, QStringView column) {
    try {
        return parseIsoDateTime(rowText(row, column));
    } catch (const AppError&) {
        return {};
    }
}

}  // namespace

RemindersScreen::RemindersScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* layout = addPageFrame(this, u"یادآوری نوبتها"_s);
    m_list = new CardList(this);
    m_list->setObjectName(u"remindersList"_s);
    m_list->showEmpty(emptySentence());
    layout->addWidget(m_list, 1);
    // Made before the first reload(), which passes it to the loader.
    m_request = new LatestRequest(this);
    startTask(this, reload());
    SharedRefresh::attach(this, [this] { startTask(this, reload()); });
}

QString RemindersScreen::emptySentence() {
    return u"یادآوری در انتظار ندارید."_s;
}

// U+2066 opens a left-to-right isolate around the phone and U+2069 closes it. Both are needed: an
// isolate left open would run on to the end of its line.
QString RemindersScreen::subtitle(const Row& reminder, const QDateTime& now) {
    const QDateTime start = timeOf(reminder, PendingReminderColumn::startAt);
    const QDateTime remindAt = timeOf(reminder, PendingReminderColumn::remindAt);
    // The phone keeps its own left-to-right order ("+98 912 ...") inside the right-to-left line.
    const QString first = jalaliDate(start) + u" • "_s + timeOfDay(start) + u" • "_s + QChar(0x2066) +
                          rowText(reminder, PendingReminderColumn::phone) + QChar(0x2069);
    // A reminder time equal to now, or one that does not read, counts as reached. With now at
    // 10:00, a reminder for 10:01 is shown as set for its date and one for 10:00 as due.
    const QString second = remindAt.isValid() && remindAt > now
                               ? u"یادآوری برای "_s + jalaliDate(remindAt) + u" تنظیم شده"_s
                               : u"زمان یادآوری رسیده است"_s;
    return first + u'\n' + second;
}

// The start comes in already parsed, and sendSms() has made sure that it is valid and still ahead,
// so the date and time in the text are real ones.
QString RemindersScreen::message(const Row& reminder, const QDateTime& start) {
    return u"یادآوری نوبت ژوک: "_s + rowText(reminder, PendingReminderColumn::serviceTitle) + u"، تاریخ "_s +
           jalaliDate(start) + u" ساعت "_s + timeOfDay(start) +
           u". در صورت نیاز به تغییر یا لغو نوبت، لطفاً از پنل رزرو استفاده کنید."_s;
}

QCoro::Task<> RemindersScreen::reload() {
    // Before the first answer and after a failed read the list shows its empty sentence.
    return loadLatestOrEmpty(
        m_request, [](AppDatabase& db) { return AppointmentBook(db).pendingReminders(); },
        [this](const Rows& rows) { showRows(rows); });
}

void RemindersScreen::showRows(const Rows& rows) {
    // A busy salon has thousands open: each card is made as it is scrolled to, all as of this load.
    const QDateTime now = Clock::now();
    // The last function names a card by its reminder's id, which outlives a change of index. When
    // the first of the reminders 7, 8 and 9 is marked done, 8 moves from index 1 to 0 but keeps
    // its name.
    m_list->setCards(
        int(rows.size()), [this, rows, now](int index) { return card(rows.at(index), now); }, emptySentence(),
        CardList::Place::Kept, {},
        [rows](int index) { return rowText(rows.at(index), PendingReminderColumn::id); });
}

QWidget* RemindersScreen::card(const Row& row, const QDateTime& now) {
    auto* frame = new QFrame;
    frame->setObjectName(u"reminderCard"_s);
    frame->setProperty("role", u"card"_s);
    // The reminders are one Tab stop; Tab from one reaches its two buttons.
    markListEntry(frame);
    auto* lines = new QVBoxLayout(frame);
    lines->setContentsMargins(0, 0, 0, 12);
    auto* tile = new ListTile(frame);
    tile->setObjectName(u"reminderTile"_s);
    tile->setTitle(rowText(row, PendingReminderColumn::customerName) + u" • "_s +
                   rowText(row, PendingReminderColumn::serviceTitle));
    tile->setSubtitle(subtitle(row, now));
    lines->addWidget(tile);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->setSpacing(8);
    auto* sms = new QPushButton(u"پیامک"_s, frame);
    sms->setObjectName(u"sendSms"_s);
    sms->setProperty("variant", u"outlined"_s);
    sms->setIcon(appIcon(AppIconName::Sms, AppTheme::current().primary, 18));
    // The whole row is copied into the click, because sending needs its start, phone and service
    // title after this call has returned. Marking done needs the id alone.
    connect(sms, &QPushButton::clicked, this, [this, row] { startTask(this, sendSms(row)); });
    auto* done = new QPushButton(u"انجام شد"_s, frame);
    done->setObjectName(u"markDone"_s);
    const qint64 id = rowInt(row, PendingReminderColumn::id);
    connect(done, &QPushButton::clicked, this, [this, id] { startTask(this, markDone(id)); });
    buttons->addWidget(sms, 1);
    buttons->addWidget(done, 1);
    lines->addLayout(buttons);
    return frame;
}

QCoro::Task<> RemindersScreen::markDone(qint64 id) {
    QPointer<RemindersScreen> self(this);
    auto marking =
        AppDatabase::instance().run([id](AppDatabase& db) { AppointmentBook(db).markReminderSent(id); });
    // A write that throws ends the coroutine here, so the list is read again only after the
    // reminder has really been marked.
    co_await marking;
    if (self) {
        QCoro::Task<> again = self->reload();
        co_await std::move(again);
    }
}

QCoro::Task<> RemindersScreen::sendSms(Row row) {
    const QDateTime start = timeOf(row, PendingReminderColumn::startAt);
    // The time is checked at the click, since the card may have been on the screen for hours. An
    // appointment at 10:00 can be texted about at 9:59 but no longer at 10:00. An unreadable start
    // is refused in the same way, which keeps a message without a proper date from going out.
    if (!start.isValid() || start <= Clock::now()) {
        showSnackBar(this, u"زمان این نوبت گذشته است؛ پیام یادآوری ارسال نکنید."_s);
        co_return;
    }
    // Trimmed first, so that a phone of nothing but spaces counts as missing.
    const QString phone = rowText(row, PendingReminderColumn::phone).trimmed();
    if (phone.isEmpty()) {
        showSnackBar(this, u"برای این مشتری شماره موبایل ثبت نشده است."_s);
        co_return;
    }
    QPointer<RemindersScreen> self(this);
    std::optional<QString> failure;
    try {
        QCoro::Task<> sending = sendChosen(phone, message(row, start));
        co_await std::move(sending);
    } catch (const std::exception& error) {
        // The prefixes of the State and Format kinds are taken off in turn, which leaves the snack
        // bar the plain sentence.
        failure = withoutLeading(withoutLeading(errorText(error), AppError::prefix(AppError::Kind::State)),
                                 AppError::prefix(AppError::Kind::Format));
    }
    if (failure && self) {
        showSnackBar(self, *failure);
    }
}

// Returns quietly when the question is dismissed and throws when the SMS application does not
// open, so the caller has only failures to report.
QCoro::Task<> RemindersScreen::sendChosen(QString phone, QString text) {
    QPointer<RemindersScreen> self(this);
    auto* dialog = new FormDialog(u"روش ارسال پیامک"_s, this);
    dialog->setObjectName(u"smsWayDialog"_s);
    dialog->setButtons(u"پنل شخصی سالن"_s, u"برنامه پیامک گوشی"_s);
    // The phone's answer is its own result, apart from closing the question without an answer.
    disconnect(dialog->rejectButton(), &QPushButton::clicked, dialog, nullptr);
    connect(dialog->rejectButton(), &QPushButton::clicked, dialog, [dialog] { dialog->done(PhoneApp); });
    // The dialog is a child of the screen and goes with it. The guarded pointer keeps
    // deleteLater() from being called on a dialog that is already gone.
    QPointer<FormDialog> asked(dialog);
    QCoro::Task<int> answering = openDialog(dialog);
    // Dismissed and SalonPanel have the values of QDialog's Rejected (0) and Accepted (1). The
    // phone's answer therefore needs a value outside both, 2, to be told from a closed dialog.
    const int way = co_await std::move(answering);
    if (asked) {
        asked->deleteLater();
    }
    // The screen must be known to exist before the navigator is looked up from it below.
    if (!self || way == Dismissed) {
        co_return;
    }
    if (way == SalonPanel) {
        Navigator* navigator = Navigator::of(this);
        if (navigator) {
            QCoro::Task<QVariant> closed = navigator->push(salonSmsScreen(phone, text));
            co_await std::move(closed);
        }
        co_return;
    }
    const QUrl link(smsMessageUri(phone, text));
    // Only the SMS application is ever asked to open a link from here.
    if (link.scheme() != u"sms"_s || !QDesktopServices::openUrl(link)) {
        // Thrown rather than shown here: sendSms() catches it, takes off the prefix and shows the
        // sentence if the screen is still there.
        throw AppError::state(u"برنامه پیامک روی گوشی باز نشد."_s);
    }
}
