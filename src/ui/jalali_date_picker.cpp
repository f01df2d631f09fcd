/*
 * Builds a date dialog from three number boxes and hands the choice to a coroutine caller. Each
 * box keeps its number as item data, and every reading goes through that data, never through text
 * or index. A change of month or year refills the day box, so the three together name a day that
 * exists when the result is read.
 */
#include "ui/jalali_date_picker.h"

#include <QCalendar>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QCalendar& jalali() {
    static const QCalendar calendar(QCalendar::System::Jalali);
    return calendar;
}

QComboBox* numberBox(int first, int last, QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (int n = first; n <= last; ++n) {
        box->addItem(QString::number(n), n);
    }
    return box;
}

void select(QComboBox* box, int value) {
    // A value the box lacks gives index -1, which leaves nothing selected.
    box->setCurrentIndex(box->findData(value));
}

}  // namespace

JalaliDatePickerDialog::JalaliDatePickerDialog(const QDateTime& initial, QWidget* parent)
    : FormDialog(u"انتخاب تاریخ شمسی"_s, parent) {
    const QCalendar::YearMonthDay start = jalali().partsFromDate(initial.date());

    m_day = numberBox(1, jalali().daysInMonth(start.month, start.year), this);
    m_day->setObjectName(u"day"_s);
    m_month = numberBox(1, 12, this);
    m_month->setObjectName(u"month"_s);
    m_year = numberBox(start.year - 2, start.year + 5, this);
    m_year->setObjectName(u"year"_s);
    select(m_day, start.day);
    select(m_month, start.month);
    select(m_year, start.year);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    const std::pair<QString, QComboBox*> fields[] = {
        {u"روز"_s, m_day},
        {u"ماه"_s, m_month},
        {u"سال"_s, m_year},
    };
    for (const auto& [caption, box] : fields) {
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        auto* label = new QLabel(caption, this);
        label->setProperty("role", u"fieldLabel"_s);
        label->setBuddy(box);
        column->addWidget(label);
        column->addWidget(box);
        box->setMinimumWidth(96);
        row->addLayout(column);
    }
    body()->addLayout(row);
    setButtons(u"تأیید"_s, u"انصراف"_s);

    // Connected only after the initial selection: with 30/12/1403, selecting the month while the
    // year box still stood on 1401 would cut the day to 29, and it would stay there.
    connect(m_month, &QComboBox::currentIndexChanged, this, &JalaliDatePickerDialog::fillDays);
    connect(m_year, &QComboBox::currentIndexChanged, this, &JalaliDatePickerDialog::fillDays);
}

void JalaliDatePickerDialog::fillDays() {
    const int length = jalali().daysInMonth(m_month->currentData().toInt(), m_year->currentData().toInt());
    // Read before the box is cleared. Day 31 of month 6 becomes 30 in month 7, and stays 30 on
    // going back.
    const int day = std::min(m_day->currentData().toInt(), length);
    // Listeners to the day box hear nothing of the refill, nor of a shortened day.
    const QSignalBlocker blocker(m_day);
    m_day->clear();
    for (int n = 1; n <= length; ++n) {
        m_day->addItem(QString::number(n), n);
    }
    select(m_day, day);
}

QDateTime JalaliDatePickerDialog::selectedDateTime() const {
    const QDate date(m_year->currentData().toInt(), m_month->currentData().toInt(),
                     m_day->currentData().toInt(), jalali());
    // Where a clock change skips midnight, this is the day's first valid moment.
    return date.startOfDay();
}

QCoro::Task<std::optional<QDateTime>> showJalaliDatePickerSimple(QWidget* context, const QDateTime& initial) {
    QPointer<JalaliDatePickerDialog> dialog = new JalaliDatePickerDialog(initial, context);
    const int result = co_await openDialog(dialog);
    std::optional<QDateTime> chosen;
    // The dialog is its context's child and may be destroyed with it during the wait; the result
    // is then empty.
    if (dialog) {
        if (result == QDialog::Accepted) {
            chosen = dialog->selectedDateTime();
        }
        dialog->deleteLater();
    }
    co_return chosen;
}
