#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>
#include <optional>

#include "services/shared/shared_commands.h"
#include "ui/dialogs.h"
#include "ui/screen_tasks.h"

// The failure's text without a leading "Bad state: " (the store's refusals carry it).
inline QString withoutStatePrefix(const QString& failure) {
    return withoutLeading(failure, AppError::prefix(AppError::Kind::State));
}

// The lead of a write's failure shown inside a dialog. The shared account's outbox may keep a write
// whose result is not yet confirmed: its own sentence says so (and not to record it again), where
// "not saved" would be untrue and invite a second payment.
inline QString notSavedText(const QString& failure) {
    if (SharedCommands::isUnconfirmed(failure)) {
        return withoutStatePrefix(failure);
    }
    return QStringLiteral("ثبت نشد: ") + failure;
}

// A dialog's submit step that writes: runs work(AppDatabase&) on the running mode's store and
// answers whether it was written. A failure stays in the open dialog as its error line, so the
// user sees it and the screen behind keeps what it showed.
// plainRefusal drops "Bad state: " before the store's refusal, so the desk reads its sentence alone.
template <class Work>
QCoro::Task<bool> writeInDialog(FormDialog* dialog, Work work, bool plainRefusal = false) {
    QPointer<FormDialog> guard(dialog);
    QCoro::Task<std::optional<QString>> written = writeThenReload(dialog, std::move(work), [] {});
    const std::optional<QString> failure = co_await std::move(written);
    if (failure && guard) {
        guard->setError(notSavedText(plainRefusal ? withoutStatePrefix(*failure) : *failure));
    }
    co_return !failure;
}
