/*
 * Changes an appointment's status, either in the local database or through the shared account's
 * server. Both paths refuse or ask first, then write, and only after a successful write start the
 * booking sync. The local path judges by the row as it was listed and reports a failed write
 * itself, while the shared path reads the invoice anew, judges by that and lets failures reach its
 * caller. Both check that the screen still exists after a question, before anything is written.
 */
#include "screens/front_desk/appointment_status_change.h"

#include <qcoro/qcorofuture.h>
#include <QFuture>
#include <QPointer>
#include <QWidget>

#include "core/clock.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "data/appointments.h"
#include "data/inventory_accounting.h"
#include "services/appointment_notification_service.h"
#include "services/automatic_booking_sync_service.h"
#include "services/mode_context.h"
#include "services/shared/shared_commands.h"
#include "services/shared/shared_invoice.h"
#include "ui/dialogs.h"
#include "ui/screen_tasks.h"
#include "ui/snack_bar.h"

using namespace Qt::StringLiterals;

QString AppointmentStatusTexts::notStartedYet() {
    return u"هنوز زمان این نوبت نرسیده است و نمیتوان آن را انجامشده ثبت کرد."_s;
}

QString AppointmentStatusTexts::leaveDoneTitle() {
    return u"اصلاح ثبت انجامشدن"_s;
}

QString AppointmentStatusTexts::leaveDoneText() {
    return u"با اصلاح وضعیت، مصرف خودکار مواد به انبار برمیگردد و درآمد و پورسانت این خدمت حذف میشود. "
           u"فقط اگر خدمت واقعاً انجام نشده تأیید کنید. دریافتهای قبلی وجه حذف نمیشوند."_s;
}

namespace {

// The statuses as the shared check names them; a code outside the four shows as it is.
QString sharedStatusLabel(const QString& status) {
    // Built once, on the first call, and searched in order; with four entries a map would gain
    // nothing.
    static const QList<std::pair<QString, QString>> labels = {
        {AppointmentStatus::reserved, u"رزروشده"_s},
        {AppointmentStatus::done, u"انجامشده"_s},
        {AppointmentStatus::cancelled, u"لغوشده"_s},
        {AppointmentStatus::noShow, u"عدم مراجعه"_s},
    };
    for (const auto& [code, label] : labels) {
        if (code == status) {
            return label;
        }
    }
    return status;
}

// Whether the change needs a look first: the appointment changed since the list was read, a done
// appointment leaves "done" (its materials go back), or a paid one is cancelled or missed.
bool needsSharedCheck(const QString& listed, const SharedInvoice& invoice, const QString& chosen) {
    // Listed as reserved but done on the server asks whatever was chosen, even "done". Reserved in
    // both places with 500 paid asks for cancelled or no-show, but not for "done". Reserved in
    // both places with nothing paid never asks.
    return invoice.status != listed ||
           (invoice.status == AppointmentStatus::done && chosen != AppointmentStatus::done) ||
           (invoice.paid > 0 &&
            (chosen == AppointmentStatus::cancelled || chosen == AppointmentStatus::noShow));
}

}  // namespace

QString AppointmentStatusTexts::sharedCheckTitle() {
    return u"بررسی آخرین وضعیت نوبت"_s;
}

QString AppointmentStatusTexts::sharedCheckText(const QString& current, const QString& chosen, qint64 paid) {
    // The empty entry becomes the blank line that sets the warning apart from the three facts.
    return QStringList{
        u"وضعیت فعلی: "_s + sharedStatusLabel(current), u"وضعیت انتخابی: "_s + sharedStatusLabel(chosen),
        u"پرداخت ثبتشده: "_s + toman(paid), QString(),
        u"مصرف مواد متناسب با وضعیت اصلاح میشود. پرداختهای قبلی خودکار حذف یا بازپرداخت نمیشوند."_s}
        .join(u'\n');
}

// The two tests exclude each other: choosing "done" is checked against the clock, and any other
// status asks only when the listed status is "done". Reserved to cancelled therefore goes straight
// to the write.
QCoro::Task<bool> changeAppointmentStatus(QWidget* screen, Row row, QString status) {
    QPointer<QWidget> guard(screen);
    const qint64 id = rowInt(row, AppointmentColumn::id);
    if (status == AppointmentStatus::done) {
        // A start equal to the present moment passes; only a later one is refused, before anything
        // is written.
        if (parseIsoDateTime(rowText(row, AppointmentColumn::startAt)) > Clock::now()) {
            showSnackBar(screen, AppointmentStatusTexts::notStartedYet());
            co_return false;
        }
    } else if (rowText(row, AppointmentColumn::status) == AppointmentStatus::done) {
        QCoro::Task<bool> asked = confirmAction(screen, AppointmentStatusTexts::leaveDoneTitle(),
                                                AppointmentStatusTexts::leaveDoneText(), u"اصلاح وضعیت"_s,
                                                u"انصراف"_s, Consequence::Irreversible);
        // Declining and losing the screen during the question end the same way, with nothing
        // written.
        if (!co_await std::move(asked) || !guard) {
            co_return false;
        }
    }
    // "done" completes (materials out once); the others reverse a consumption and set the status.
    QCoro::Task<std::optional<QString>> written = writeThenReload(
        screen,
        [id, status](AppDatabase& db) {
            // The lambda works on copies of id and status, so it does not depend on this screen or
            // its row.
            if (status == AppointmentStatus::done) {
                InventoryAccounting(db).completeAppointment(id);
            } else {
                InventoryAccounting(db).setAppointmentStatus(id, status);
            }
        },
        [] {});
    const std::optional<QString> failure = co_await std::move(written);
    // A filled optional is the failure text, an empty one means success. The text is shown only if
    // the screen is still there, but false is answered either way, so the list is not read again.
    if (failure) {
        if (guard) {
            showSnackBar(guard, *failure);
        }
        co_return false;
    }
    // Reached only after a successful write, and not tied to the screen: the sync runs even if the
    // page was closed meanwhile.
    QFuture<void> synced = AutomaticBookingSyncService::instance().syncNow();
    co_await std::move(synced);
    co_return true;
}

// Runs in a fixed order: read the invoice, ask if needed, send, sync the booking page, plan the
// notifications. An exception at any wait leaves the later steps undone and goes to the caller.
QCoro::Task<bool> changeSharedStatus(QWidget* screen, Row row, QString status) {
    QPointer<QWidget> guard(screen);
    const qint64 id = rowInt(row, AppointmentColumn::id);
    // The outbox the status was read through sends it too, though the session be swapped meanwhile.
    const std::shared_ptr<SharedCommands> commands = ModeContext::current().heldSharedCommands();
    QFuture<Json> reading = commands->invoice(id);
    const Json read = co_await std::move(reading);
    if (!guard) {
        co_return false;
    }
    // From here the server's status, paid sum, etag and epoch all come from this one read, so the
    // question and the command speak of the same state.
    const SharedInvoice invoice = SharedInvoice::of(read);
    // No start-time check before "done": the server decides whether the appointment may be completed.
    if (needsSharedCheck(rowText(row, AppointmentColumn::status), invoice, status)) {
        // The text names the status the server gave, not the listed one, so the user sees what
        // changed since the list was read.
        QCoro::Task<bool> asked = confirmAction(
            screen, AppointmentStatusTexts::sharedCheckTitle(),
            AppointmentStatusTexts::sharedCheckText(invoice.status, status, invoice.paid),
            u"تأیید تغییر وضعیت"_s, u"انصراف"_s,
            // Completing loses nothing; cancelling or a no-show takes back its work.
            status == AppointmentStatus::done ? Consequence::Undoable : Consequence::Irreversible);
        if (!co_await std::move(asked) || !guard) {
            co_return false;
        }
    }
    const Json data = {{"appointment_id", id}, {"etag", toStd(invoice.etag)}, {"status", toStd(status)}};
    QFuture<Json> sent =
        commands->send(QString::fromLatin1(SharedCommands::kAppointmentStatus), data, invoice.epoch);
    // The answer itself is not used; the wait matters because a failure is thrown here, before the
    // sync and the planning.
    co_await std::move(sent);
    QFuture<void> synced = AutomaticBookingSyncService::instance().syncNow();
    co_await std::move(synced);
    QFuture<void> planned = AppointmentNotificationService::instance().rescheduleAll();
    co_await std::move(planned);
    co_return true;
}
