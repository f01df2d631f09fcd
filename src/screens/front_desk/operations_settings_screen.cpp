/*
 * Shows the salon's opening hour, closing hour and fixed closed weekdays in a form, and writes
 * them back when the save button is clicked. The constructor builds the form, puts progress in its
 * place and starts a single load, whose row fills the widgets before the form is shown. The
 * widgets themselves hold the unsaved choices, so a save reads them back through the public
 * getters. A save checks the hours, stores them, runs the booking sync, and reports success only
 * after both steps are done.
 */
#include "screens/front_desk/operations_settings_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "data/settings.h"
#include "services/automatic_booking_sync_service.h"
#include "ui/app_bar.h"
#include "ui/icons.h"
#include "ui/label_tables.h"
#include "ui/latest_request.h"
#include "ui/placeholder_view.h"
#include "ui/screen_tasks.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

// Items run from 0 to 23 without a gap, so an item's index equals its hour: hour 9 reads "09:00",
// sits at index 9 and carries 9 as data. showHours selects by index while the getters read the
// data, so a list that started later or skipped an hour would make the two disagree.
QComboBox* hourBox(const QString& name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (int hour = 0; hour < 24; ++hour) {
        box->addItem(QString::number(hour).rightJustified(2, u'0') + u":00"_s, hour);
    }
    return box;
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(u"tileTitle"_s);
    return label;
}

// A stored hour as a whole number, fallback when it does not read or lies outside the day.
int hourOf(const Row& hours, QStringView column, int fallback) {
    // For example " 8 " gives 8, while "24", "-1" and empty text all give the fallback.
    bool ok = false;
    const int hour = rowText(hours, column).trimmed().toInt(&ok);
    return ok && hour >= 0 && hour < 24 ? hour : fallback;
}

}  // namespace

OperationsSettingsScreen::OperationsSettingsScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* layout = addPageFrame(this, u"ساعات کاری و تعطیلات"_s);
    m_view = new PlaceholderView(this);
    layout->addWidget(m_view, 1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget(scroll);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(12);
    scroll->setWidget(form);

    column->addWidget(heading(u"ساعات کاری سالن"_s, form));
    m_opening = hourBox(u"openingHour"_s, form);
    m_closing = hourBox(u"closingHour"_s, form);
    for (const auto& [caption, box] : {std::pair{u"شروع کار"_s, m_opening}, std::pair{u"پایان کار"_s, m_closing}}) {
        auto* label = new QLabel(caption, form);
        label->setProperty("role", u"fieldLabel"_s);
        label->setBuddy(box);
        column->addWidget(label);
        column->addWidget(box);
    }
    column->addWidget(heading(u"روزهای تعطیل ثابت"_s, form));
    for (int day = 1; day <= 7; ++day) {
        auto* box = new QCheckBox(weekdayName(day), form);
        box->setObjectName(u"weekday"_s + QString::number(day));
        // Appended in day order, so day d sits at index d - 1; closedWeekdays and showHours both
        // rely on that.
        m_weekdays.append(box);
        column->addWidget(box);
    }
    auto* save = new QPushButton(u"ذخیره تنظیمات"_s, form);
    save->setObjectName(u"saveHours"_s);
    save->setIcon(appIcon(AppIconName::Save, AppTheme::current().onPrimary));
    // The local button named save hides the method of the same name, hence this->save().
    connect(save, &QPushButton::clicked, this, [this] { startTask(this, this->save()); });
    column->addWidget(save);
    column->addStretch(1);

    m_view->setContent(scroll);
    m_view->showProgress();
    // Must exist before load() runs, which hands it to loadLatest.
    m_request = new LatestRequest(this);
    // Loaded once: a change on the shared account leaves the loaded hours and unsaved choices as
    // they are.
    startTask(this, load());
}

int OperationsSettingsScreen::openingHour() const {
    // Before showHours has run, the box stands on its first item, so this returns 0 rather than a
    // stored hour.
    return m_opening->currentData().toInt();
}

int OperationsSettingsScreen::closingHour() const {
    return m_closing->currentData().toInt();
}

QSet<int> OperationsSettingsScreen::closedWeekdays() const {
    QSet<int> days;
    for (int day = 1; day <= 7; ++day) {
        if (m_weekdays[day - 1]->isChecked()) {
            days.insert(day);
        }
    }
    return days;
}

QSet<int> OperationsSettingsScreen::weekdaysFrom(const QString& stored) {
    QSet<int> days;
    // "5, x,,7" gives {5, 7}: the empty part is skipped and "x" does not convert. The range is not
    // checked here, so "9" is kept in the set.
    for (const QString& item : stored.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int day = item.trimmed().toInt(&ok);
        if (ok) {
            days.insert(day);
        }
    }
    return days;
}

QCoro::Task<> OperationsSettingsScreen::load() {
    return loadLatest(
        m_request, [](AppDatabase& db) { return SalonSettings(db).businessHours(); },
        [this](const Row& hours) { showHours(hours); }, [this](const QString& failure) { m_view->showError(failure); });
}

void OperationsSettingsScreen::showHours(const Row& hours) {
    m_opening->setCurrentIndex(hourOf(hours, BusinessHoursColumn::openingHour, 9));
    m_closing->setCurrentIndex(hourOf(hours, BusinessHoursColumn::closingHour, 21));
    const QSet<int> closed = weekdaysFrom(rowText(hours, BusinessHoursColumn::closedWeekdays));
    // Every box is set, ticked or not, so the form mirrors the stored value exactly. A stored
    // number outside 1 to 7 matches no box and is therefore dropped by the next save.
    for (int day = 1; day <= 7; ++day) {
        m_weekdays[day - 1]->setChecked(closed.contains(day));
    }
    m_view->showContent();
}

QCoro::Task<> OperationsSettingsScreen::save() {
    const int opening = openingHour();
    const int closing = closingHour();
    // Equal hours are refused too, and so is a day that runs past midnight, such as 22 to 2.
    // Nothing is stored in that case and the choices stay in the form.
    if (opening >= closing) {
        showSnackBar(this, u"ساعت پایان باید بعد از ساعت شروع باشد."_s);
        co_return;
    }
    QPointer<OperationsSettingsScreen> self(this);
    // Read before the first co_await, as the screen may be gone once the coroutine resumes; the
    // database work gets copies of all three values.
    const QSet<int> closed = closedWeekdays();
    auto saving = AppDatabase::instance().run(
        [opening, closing, closed](AppDatabase& db) { SalonSettings(db).saveBusinessHours(opening, closing, closed); });
    co_await saving;
    QFuture<void> synced = AutomaticBookingSyncService::instance().syncNow();
    co_await synced;
    if (self) {
        showSnackBar(self, u"ساعات کاری ذخیره و با رزرو آنلاین همگام شد."_s);
    }
}
