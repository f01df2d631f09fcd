#pragma once

#include <QFuture>

// Plans the desktop reminders before the coming appointments. Until the reminders are shown, a
// re-planning has nothing to do and is done at once.
class AppointmentNotificationService {
public:
    static AppointmentNotificationService& instance();

    // Plans the reminders anew from the stored ones; completes when they are planned.
    QFuture<void> rescheduleAll();
};
