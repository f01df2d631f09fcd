#include "screens/front_desk/appointment_row_actions.h"

#include <QPointer>
#include <QWidget>

#include "data/appointments.h"
#include "screens/front_desk/appointment_payment.h"
#include "screens/front_desk/appointment_reminder_dialog.h"
#include "screens/front_desk/appointment_status_change.h"
#include "screens/front_desk/invoice_screen.h"
#include "ui/navigator.h"
#include "ui/screen_tasks.h"

using namespace Qt::StringLiterals;

AppointmentRowActions::AppointmentRowActions(QWidget* screen, std::function<void()> rebuild)
    : QObject(screen), m_screen(screen), m_rebuild(std::move(rebuild)) {}

void AppointmentRowActions::run(const QString& value, const Row& row) {
    if (value == u"pay"_s) {
        if (!m_paying) {
            m_paying = true;
            startTask(m_screen, pay(row));
        }
    } else if (value == u"reminder"_s) {
        startTask(m_screen, rebuildAfter(editAppointmentReminder(m_screen, row)));
    } else if (value == u"invoice"_s) {
        startTask(m_screen, openInvoice(rowInt(row, AppointmentColumn::id)));
    } else {
        startTask(m_screen, rebuildAfter(changeAppointmentStatus(m_screen, row, value)));
    }
}

QCoro::Task<> AppointmentRowActions::rebuildAfter(QCoro::Task<bool> action) {
    QPointer<AppointmentRowActions> self(this);
    const bool changed = co_await std::move(action);
    if (changed && self) {
        m_rebuild();
    }
}

QCoro::Task<> AppointmentRowActions::pay(Row row) {
    QPointer<AppointmentRowActions> self(this);
    // Cleared however the payment ends, a failure included.
    struct Running {
        QPointer<AppointmentRowActions> owner;
        ~Running() {
            if (owner) {
                owner->m_paying = false;
            }
        }
    } running{self};
    QCoro::Task<> paid = rebuildAfter(payForAppointment(m_screen, std::move(row)));
    co_await std::move(paid);
}

QCoro::Task<> AppointmentRowActions::openInvoice(qint64 appointmentId) {
    Navigator* navigator = Navigator::of(m_screen);
    if (!navigator) {
        co_return;
    }
    QPointer<AppointmentRowActions> self(this);
    QCoro::Task<QVariant> closed = navigator->push(new InvoiceScreen(appointmentId));
    co_await std::move(closed);
    if (self) {
        m_rebuild();
    }
}
