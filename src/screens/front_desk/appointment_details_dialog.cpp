/*
 * Shows one appointment as a column of text lines, with a button to go on to the customer's
 * profile. The static lines builds the texts from the row alone and the constructor gives each its
 * own label; opening the profile is left to the caller.
 */
#include "screens/front_desk/appointment_details_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/formatters.h"
#include "core/iso_time.h"
#include "data/appointments.h"
#include "screens/front_desk/appointment_day_history.h"
#include "ui/icons.h"
#include "ui/label_tables.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

AppointmentDetailsDialog::AppointmentDetailsDialog(const Row& appointment, QWidget* parent)
    : FormDialog(rowText(appointment, AppointmentColumn::customerName), parent) {
    setObjectName(u"appointmentDetails"_s);
    for (const QString& line : lines(appointment)) {
        auto* label = new QLabel(line, this);
        // The note and the names are stored text, so they are shown literally instead of being
        // rendered when they resemble markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        body()->addWidget(label);
    }
    setButtons(u"پروفایل مشتری"_s, u"بستن"_s);
    acceptButton()->setIcon(appIcon(AppIconName::Person, AppTheme::current().onPrimary, 18));
}

QStringList AppointmentDetailsDialog::lines(const Row& appointment) {
    const QDateTime start = parseIsoDateTime(rowText(appointment, AppointmentColumn::startAt));
    QStringList lines = {
        jalaliDate(start) + u" • "_s + appointmentTimeRange(appointment),
        QString(),
        u"خدمات ثبتشده: "_s + rowText(appointment, AppointmentColumn::serviceTitle),
        u"پرسنل: "_s + rowText(appointment, AppointmentColumn::staffName),
        u"وضعیت: "_s + appointmentStatusLabel(rowText(appointment, AppointmentColumn::status)),
        u"مبلغ نوبت: "_s + toman(rowInt(appointment, AppointmentColumn::totalAmount)),
    };
    const QString note = rowText(appointment, AppointmentColumn::note);
    // Trimming serves just the test: a note of spaces adds no line, while a real note is shown
    // exactly as stored.
    if (!note.trimmed().isEmpty()) {
        lines.append(u"یادداشت: "_s + note);
    }
    return lines;
}
