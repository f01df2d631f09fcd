#include "screens/front_desk/appointment_status_change.h"

#include <qcoro/qcorofuture.h>
#include <QFuture>
#include <QPointer>
#include <QWidget>

#include "core/clock.h"
#include "core/iso_time.h"
#include "data/appointments.h"
#include "data/inventory_accounting.h"
#include "services/automatic_booking_sync_service.h"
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

QCoro::Task<bool> changeAppointmentStatus(QWidget* screen, Row row, QString status) {
    QPointer<QWidget> guard(screen);
    const qint64 id = rowInt(row, AppointmentColumn::id);
    if (status == AppointmentStatus::done) {
        if (parseIsoDateTime(rowText(row, AppointmentColumn::startAt)) > Clock::now()) {
            showSnackBar(screen, AppointmentStatusTexts::notStartedYet());
            co_return false;
        }
    } else if (rowText(row, AppointmentColumn::status) == AppointmentStatus::done) {
        QCoro::Task<bool> asked =
            confirmAction(screen, AppointmentStatusTexts::leaveDoneTitle(),
                          AppointmentStatusTexts::leaveDoneText(), u"اصلاح وضعیت"_s, u"انصراف"_s);
        if (!co_await std::move(asked) || !guard) {
            co_return false;
        }
    }
    // "done" completes (materials out once); the others reverse a consumption and set the status.
    QCoro::Task<std::optional<QString>> written = writeThenReload(
        screen,
        [id, status](AppDatabase& db) {
            if (status == AppointmentStatus::done) {
                InventoryAccounting(db).completeAppointment(id);
            } else {
                InventoryAccounting(db).setAppointmentStatus(id, status);
            }
        },
        [] {});
    const std::optional<QString> failure = co_await std::move(written);
    if (failure) {
        if (guard) {
            showSnackBar(guard, *failure);
        }
        co_return false;
    }
    QFuture<void> synced = AutomaticBookingSyncService::instance().syncNow();
    co_await std::move(synced);
    co_return true;
}
