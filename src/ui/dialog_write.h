#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>
#include <optional>

#include "ui/dialogs.h"
#include "ui/screen_tasks.h"

// The lead of a write's failure shown inside a dialog.
inline QString notSavedText(const QString& failure) {
    return QStringLiteral("ثبت نشد: ") + failure;
}

// A dialog's submit step that writes: runs work(AppDatabase&) on the running mode's store and
// answers whether it was written. A failure stays in the open dialog as its error line, so the
// user sees it and the screen behind keeps what it showed.
template <class Work>
QCoro::Task<bool> writeInDialog(FormDialog* dialog, Work work) {
    QPointer<FormDialog> guard(dialog);
    QCoro::Task<std::optional<QString>> written = writeThenReload(dialog, std::move(work), [] {});
    const std::optional<QString> failure = co_await std::move(written);
    if (failure && guard) {
        guard->setError(notSavedText(*failure));
    }
    co_return !failure;
}
