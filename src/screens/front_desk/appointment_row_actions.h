#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <functional>

#include "core/row.h"

class QWidget;

// What the row menu of the appointments screen starts: the status changes, the payment, the
// reminder and the invoice. The list is read again (rebuild) after each one that changed something.
// One payment runs at a time: choosing it again meanwhile does nothing, so it cannot be recorded
// twice. In the shared account a status change is one at a time too, and a failure of either is
// said over the screen without its "Bad state: " lead.
class AppointmentRowActions : public QObject {
    Q_OBJECT
public:
    AppointmentRowActions(QWidget* screen, std::function<void()> rebuild);

    // Starts the action of the menu entry value for row.
    void run(const QString& value, const Row& row);
    bool paymentRunning() const { return m_paying; }
    bool statusChangeRunning() const { return m_changingStatus; }

private:
    using BusyFlag = bool AppointmentRowActions::*;

    QCoro::Task<> rebuildAfter(QCoro::Task<bool> action);
    // Runs action behind flag, which the caller has set; cleared however the action ends.
    QCoro::Task<> whileBusy(BusyFlag flag, QCoro::Task<bool> action);
    QCoro::Task<> openInvoice(qint64 appointmentId);

    QWidget* m_screen;
    std::function<void()> m_rebuild;
    bool m_paying = false;
    bool m_changingStatus = false;  // shared account only
};
