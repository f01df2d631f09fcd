/*
 * Answers each check with an already finished future, ignoring both arguments.
 */
#include "services/app_updates.h"

QFuture<void> AppUpdates::check(QObject* context, bool manual) {
    Q_UNUSED(context);
    Q_UNUSED(manual);
    return QtFuture::makeReadyFuture();
}
