/*
 * Runs coroutines for a screen that may be gone before they end. startTask() hands the work to
 * watch(), which turns an exception into a snack bar, or into a log line without the screen;
 * accepted() waits for a dialog's answer.
 */
#include "ui/screen_tasks.h"

#include <QLoggingCategory>

#include "ui/dialogs.h"
#include "ui/focus_keeper.h"
#include "ui/row_acts.h"
#include "ui/snack_bar.h"

namespace {

Q_LOGGING_CATEGORY(screenTasks, "vyr.screens")

QCoro::Task<> watch(QPointer<QWidget> screen, QCoro::Task<> task) {
    std::optional<QString> failure;
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        failure = errorText(error);
    } catch (...) {
        failure = QStringLiteral("خطای ناشناخته");
    }
    if (!failure) {
        co_return;
    }
    if (screen) {
        showSnackBar(screen, *failure);
    } else {
        qCWarning(screenTasks).noquote() << *failure;
    }
}

}  // namespace

void startTask(QWidget* screen, QCoro::Task<> task) {
    // watch() never fails, so its own task may go unawaited.
    watch(screen, std::move(task));
}

QCoro::Task<bool> accepted(QWidget* screen, QDialog* dialog) {
    // Both guards are taken before the wait, since either widget may be destroyed during it and a
    // raw pointer would not tell.
    QPointer<QWidget> guard(screen);
    QPointer<QDialog> asked(dialog);
    QCoro::Task<int> answered = openDialog(dialog);
    const int answer = co_await std::move(answered);
    if (!asked) {
        co_return false;
    }
    asked->deleteLater();
    // Given up, the act that asked leaves its row to others' changes (see row_acts.h).
    if (answer != QDialog::Accepted && guard) {
        forgetRowActs(keyboardScope(guard));
    }
    // An accepted dialog still answers false once the screen is gone, so true means the caller's
    // screen exists.
    co_return answer == QDialog::Accepted&& guard;
}
