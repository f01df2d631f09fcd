#include "services/appointment_notification_service.h"

#include <QFuture>

AppointmentNotificationService& AppointmentNotificationService::instance() {
    static AppointmentNotificationService service;
    return service;
}

QFuture<void> AppointmentNotificationService::rescheduleAll() {
    return QtFuture::makeReadyFuture();
}
