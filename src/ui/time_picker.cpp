/*
 * Asks for a time of day with two drop-downs and hands it back through a coroutine.
 * showTimePicker() makes the dialog, suspends until the task from openDialog() gives a result
 * code, and reads selectedTime() only on QDialog::Accepted; any other outcome ends as an empty
 * optional.
 */
#include "ui/time_picker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QComboBox* twoDigitBox(int last, int chosen, QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (int n = 0; n <= last; ++n) {
        // The number rides along as item data ("07" carries 7), so reading the choice needs no
        // parsing.
        box->addItem(QString::number(n).rightJustified(2, u'0'), n);
    }
    // Entry n stands at index n. An invalid QTime gives -1 here, which leaves the box with nothing
    // selected.
    box->setCurrentIndex(chosen);
    box->setMinimumWidth(96);
    return box;
}

}  // namespace

TimePickerDialog::TimePickerDialog(const QTime& initial, QWidget* parent)
    : FormDialog(u"انتخاب ساعت"_s, parent) {
    m_hour = twoDigitBox(23, initial.hour(), this);
    m_hour->setObjectName(u"hour"_s);
    m_minute = twoDigitBox(59, initial.minute(), this);
    m_minute->setObjectName(u"minute"_s);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    for (const auto& [caption, box] : {std::pair{u"ساعت"_s, m_hour}, std::pair{u"دقیقه"_s, m_minute}}) {
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        auto* label = new QLabel(caption, this);
        label->setProperty("role", u"fieldLabel"_s);
        label->setBuddy(box);
        column->addWidget(label);
        column->addWidget(box);
        row->addLayout(column);
    }
    body()->addLayout(row);
    setButtons(u"تأیید"_s, u"انصراف"_s);
}

QTime TimePickerDialog::selectedTime() const {
    // A box with nothing selected has no data, which toInt() reads as 0.
    return {m_hour->currentData().toInt(), m_minute->currentData().toInt()};
}

QCoro::Task<std::optional<QTime>> showTimePicker(QWidget* context, const QTime& initial) {
    // The dialog may be destroyed while the coroutine is suspended; the pointer then turns null
    // and the answer stays empty.
    QPointer<TimePickerDialog> dialog = new TimePickerDialog(initial, context);
    QCoro::Task<int> answered = openDialog(dialog);
    const int result = co_await std::move(answered);
    std::optional<QTime> chosen;
    if (dialog) {
        if (result == QDialog::Accepted) {
            chosen = dialog->selectedTime();
        }
        dialog->deleteLater();
    }
    co_return chosen;
}
