/*
 * Turns a chosen menu entry into a running task and has the list read again afterwards. run picks
 * the action; rebuildAfter waits for its answer and calls the rebuild callback on true, while
 * whileBusy wraps that same path with a busy flag and shows failures itself. The object is a child
 * of the screen, so a live self also means that m_screen can be used after a wait.
 */
#include "screens/front_desk/appointment_row_actions.h"

#include <QPointer>
#include <QWidget>

#include "data/app_database.h"
#include "data/appointments.h"
#include "screens/front_desk/appointment_payment.h"
#include "screens/front_desk/appointment_reminder_dialog.h"
#include "screens/front_desk/appointment_status_change.h"
#include "screens/front_desk/invoice_screen.h"
#include "ui/dialog_write.h"
#include "ui/navigator.h"
#include "ui/screen_tasks.h"
#include "ui/snack_bar.h"

using namespace Qt::StringLiterals;

AppointmentRowActions::AppointmentRowActions(QWidget* screen, std::function<void()> rebuild)
    : QObject(screen), m_screen(screen), m_rebuild(std::move(rebuild)) {}

// Payment, reminder and invoice are matched first; whatever else arrives is taken as a status code
// and goes to the shared or the local change, depending on the mode.
void AppointmentRowActions::run(const QString& value, const Row& row) {
    // A task starts running when it is made: the flag is checked first.
    if (value == u"pay"_s) {
        if (!m_paying) {
            // Must be set before the next statement: payForAppointment is called as an argument,
            // so it is already under way before whileBusy is entered.
            m_paying = true;
            startTask(m_screen,
                      whileBusy(&AppointmentRowActions::m_paying, payForAppointment(m_screen, row)));
        }
    } else if (value == u"reminder"_s) {
        startTask(m_screen, rebuildAfter(editAppointmentReminder(m_screen, row)));
    } else if (value == u"invoice"_s) {
        startTask(m_screen, openInvoice(rowInt(row, AppointmentColumn::id)));
    } else if (AppDatabase::instance().mode() == AppMode::SharedAccount) {
        if (!m_changingStatus) {
            m_changingStatus = true;
            startTask(m_screen, whileBusy(&AppointmentRowActions::m_changingStatus,
                                          changeSharedStatus(m_screen, row, value)));
        }
    } else {
        startTask(m_screen, rebuildAfter(changeAppointmentStatus(m_screen, row, value)));
    }
}

QCoro::Task<> AppointmentRowActions::rebuildAfter(QCoro::Task<bool> action) {
    QPointer<AppointmentRowActions> self(this);
    // A failure of the action is thrown here and skips the rebuild.
    const bool changed = co_await std::move(action);
    if (changed && self) {
        m_rebuild();
    }
}

QCoro::Task<> AppointmentRowActions::whileBusy(BusyFlag flag, QCoro::Task<bool> action) {
    QPointer<AppointmentRowActions> self(this);
    struct Running {
        // The actions object can be destroyed while the task waits, so the destructor writes the
        // flag only if the owner still exists.
        QPointer<AppointmentRowActions> owner;
        BusyFlag flag;
        ~Running() {
            if (owner) {
                owner.data()->*flag = false;
            }
        }
    } running{self, flag};
    // Kept past the try block, so the message is shown in one place and the failure ends here.
    std::optional<QString> failure;
    try {
        QCoro::Task<> rebuilt = rebuildAfter(std::move(action));
        co_await std::move(rebuilt);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (failure && self) {
        // The shared account's outbox and server speak in sentences of their own ("not yet
        // confirmed", a refusal): shown without the state lead.
        const bool shared = AppDatabase::instance().mode() == AppMode::SharedAccount;
        showSnackBar(m_screen, shared ? withoutStatePrefix(*failure) : *failure);
    }
}

QCoro::Task<> AppointmentRowActions::openInvoice(qint64 appointmentId) {
    Navigator* navigator = Navigator::of(m_screen);
    if (!navigator) {
        co_return;
    }
    QPointer<AppointmentRowActions> self(this);
    QCoro::Task<QVariant> closed = navigator->push(new InvoiceScreen(appointmentId));
    co_await std::move(closed);
    // The invoice page's result is not looked at: the list is read again after each visit.
    if (self) {
        m_rebuild();
    }
}
