/*
 * Asks for the reminder of one appointment and stores the answer. editAppointmentReminder reads
 * the stored reminder on the database side, turns its moment into whole hours for the dialog, and
 * after acceptance turns the typed hours back into a moment before the start. The write comes
 * next, and the notifications are planned again only after it, so the plan is made from the new
 * state. The screen may close during a wait, so it is tested again before it is used.
 */
#include "screens/front_desk/appointment_reminder_dialog.h"

#include <qcoro/qcorofuture.h>
#include <QCheckBox>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/iso_time.h"
#include "data/app_database.h"
#include "data/appointments.h"
#include "services/appointment_notification_service.h"
#include "ui/number_fields.h"
#include "ui/screen_tasks.h"
#include "ui/snack_bar.h"

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kDefaultHours = 24;
// Far beyond any real reminder; keeps the start minus the hours a valid moment.
constexpr qint64 kMostHours = 24 * 366 * 10;
}  // namespace

// The note, caption and number field share one container, so the switch can hide them together
// without clearing the typed text.
AppointmentReminderDialog::AppointmentReminderDialog(bool enabled, qint64 hours, QWidget* parent)
    : FormDialog(u"یادآوری نوبت"_s, parent) {
    setObjectName(u"reminderDialog"_s);
    m_switch = new QCheckBox(u"یادآوری فعال باشد"_s, this);
    m_switch->setObjectName(u"reminderSwitch"_s);
    m_switch->setChecked(enabled);
    body()->addWidget(m_switch);

    m_hoursBox = new QWidget(this);
    auto* column = new QVBoxLayout(m_hoursBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = new QLabel(u"چند ساعت قبل از نوبت؟"_s, m_hoursBox);
    caption->setProperty("role", u"fieldLabel"_s);
    m_hours = new QLineEdit(QString::number(hours), m_hoursBox);
    m_hours->setObjectName(u"reminderHours"_s);
    markNumberField(m_hours);
    caption->setBuddy(m_hours);
    auto* note = new QLabel(u"این یادآوری داخل برنامه ثبت میشود و در بخش «یادآوری نوبتها» قابل پیگیری است."_s,
                            m_hoursBox);
    note->setProperty("role", u"note"_s);
    note->setWordWrap(true);
    column->addWidget(caption);
    column->addWidget(m_hours);
    column->addWidget(note);
    body()->addWidget(m_hoursBox);

    setButtons(u"ذخیره"_s, u"انصراف"_s);
    setMinimumWidth(380);
    // Called by hand because the switch got its state before the signal was connected; without it
    // a reminder that is off would open with its hours showing.
    showHours(enabled);
    connect(m_switch, &QCheckBox::toggled, this, &AppointmentReminderDialog::showHours);
}

void AppointmentReminderDialog::showHours(bool enabled) {
    m_hoursBox->setVisible(enabled);
    adjustSize();
}

bool AppointmentReminderDialog::enabled() const {
    return m_switch->isChecked();
}

qint64 AppointmentReminderDialog::hours() const {
    // With an upper bound of 87840 hours, the later multiplication by 3600 gives 316224000
    // seconds, well inside qint64.
    return std::clamp<qint64>(readTypedAmount(m_hours->text()).value_or(kDefaultHours), 0, kMostHours);
}

qint64 AppointmentReminderDialog::hoursBefore(const std::optional<QDateTime>& remindAt,
                                              const QDateTime& start) {
    if (!remindAt) {
        return kDefaultHours;
    }
    // A reminder at 08:30 for a start at 11:00 is 9000 seconds ahead, and integer division makes
    // that 2 hours.
    const qint64 hours = remindAt->secsTo(start) / 3600;
    return hours < 1 ? kDefaultHours : hours;
}

QCoro::Task<bool> editAppointmentReminder(QWidget* screen, Row row) {
    QPointer<QWidget> guard(screen);
    const qint64 id = rowInt(row, AppointmentColumn::id);
    const QDateTime start = parseIsoDateTime(rowText(row, AppointmentColumn::startAt));
    QFuture<std::optional<Row>> reading = AppDatabase::instance().run(
        [id](AppDatabase& db) { return AppointmentBook(db).appointmentReminder(id); });
    const std::optional<Row> reminder = co_await std::move(reading);
    if (!guard) {
        co_return false;
    }
    std::optional<QDateTime> remindAt;
    if (reminder) {
        remindAt = parseIsoDateTime(rowText(*reminder, ReminderColumn::remindAt));
    }
    auto* dialog = new AppointmentReminderDialog(
        reminder.has_value(), AppointmentReminderDialog::hoursBefore(remindAt, start), screen);
    QCoro::Task<bool> asked = accepted(screen, dialog);
    if (!co_await std::move(asked)) {
        co_return false;
    }
    const bool enabled = dialog->enabled();
    // 3 hours before a 15:00 start is 10800 seconds back, so 12:00.
    const QDateTime at = start.addSecs(-dialog->hours() * 3600);
    // The lambda holds copies of plain values, so the write needs neither the dialog nor the
    // screen.
    QFuture<void> written = AppDatabase::instance().run([id, enabled, at](AppDatabase& db) {
        if (enabled) {
            AppointmentBook(db).addReminder(id, at);
        } else {
            AppointmentBook(db).removeAppointmentReminder(id);
        }
    });
    co_await std::move(written);
    QFuture<void> planned = AppointmentNotificationService::instance().rescheduleAll();
    co_await std::move(planned);
    // Tested only now, so the write and the planning finish even when the screen has closed; false
    // then means there is no list left to read again.
    if (!guard) {
        co_return false;
    }
    showSnackBar(guard, enabled ? u"یادآوری نوبت ذخیره شد و اعلان گوشی زمانبندی شد."_s
                                : u"یادآوری این نوبت غیرفعال شد."_s);
    co_return true;
}
