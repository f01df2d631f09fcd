#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/app_error.h"
#include "data/app_database.h"
#include "ui/latest_request.h"

// The scaffolding every screen is built from: how a task starts from a signal, how a screen loads,
// how it writes and reloads, and how it asks a dialog.
//
// GCC 12 destroys a temporary of a co_await expression twice: make a task whose arguments are
// temporaries (lambdas, futures) in a statement of its own, then co_await std::move(task).

// Runs a task that a signal handler starts to its end. An error escaping it is shown in a snack bar
// over screen (or logged once the screen is gone), never dropped with the task.
void startTask(QWidget* screen, QCoro::Task<> task);

// Opens dialog (owned by the caller, deleted later here) and answers whether it was accepted while
// screen is still shown. Read the dialog's fields right after: it is deleted on the next turn of
// the event loop.
QCoro::Task<bool> accepted(QWidget* screen, QDialog* dialog);

// The load of a screen: runs work(AppDatabase&) on the running mode's store as request's latest
// request; when the answer comes and request is still the latest (its screen still shown, no newer
// load started), show(value).
// A failure of the latest load calls fail(text) instead (text as errorText() gives it).
template <class Work, class Show, class Fail>
QCoro::Task<> loadLatest(LatestRequest* request, Work work, Show show, Fail fail) {
    using Value = std::invoke_result_t<Work&, AppDatabase&>;
    std::optional<Value> value;
    std::optional<QString> failure;
    try {
        QCoro::Task<std::optional<Value>> loading =
            request->load([&work] { return AppDatabase::instance().run(std::move(work)); });
        value = co_await std::move(loading);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (failure) {
        fail(*failure);
    } else if (value) {
        show(std::move(*value));
    }
}

// As loadLatest, a failure showing an empty value (the list's empty sentence).
template <class Work, class Show>
QCoro::Task<> loadLatestOrEmpty(LatestRequest* request, Work work, Show show) {
    QCoro::Task<std::optional<std::invoke_result_t<Work&, AppDatabase&>>> loading =
        request->loadOrEmpty([&work] { return AppDatabase::instance().run(std::move(work)); });
    auto value = co_await std::move(loading);
    if (value) {
        show(std::move(*value));
    }
}

// The write of a screen: runs work(AppDatabase&) on the running mode's store; once written, and
// while screen is still shown, reload(). Answers the failure's text, nothing when it was written.
template <class Work, class Reload>
QCoro::Task<std::optional<QString>> writeThenReload(QWidget* screen, Work work, Reload reload) {
    QPointer<QWidget> guard(screen);
    std::optional<QString> failure;
    try {
        auto written = AppDatabase::instance().run(std::move(work));
        co_await std::move(written);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!failure && guard) {
        reload();
    }
    co_return failure;
}
