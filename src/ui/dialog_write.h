#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>
#include <exception>
#include <optional>

#include "core/app_error.h"
#include "data/app_database.h"
#include "ui/dialogs.h"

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
    std::optional<QString> failure;
    try {
        auto written = AppDatabase::instance().run(std::move(work));
        co_await std::move(written);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (failure && guard) {
        guard->setError(notSavedText(*failure));
    }
    co_return !failure;
}
