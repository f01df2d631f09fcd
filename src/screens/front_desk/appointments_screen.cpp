/*
 * Shows the appointments of one day and leads to booking, free times and the row actions. Changes
 * of day go through rebuild, which sets the controls for a past or present day at once and starts
 * reload; the rows follow when the read answers. One read prepares both views of the day, so
 * switching between them needs no query. The rows and the two card lists run in parallel, and a
 * click or menu choice finds its appointment by index, so they must be replaced together.
 */
#include "screens/front_desk/appointments_screen.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/clock.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "data/app_database.h"
#include "data/appointments.h"
#include "data/catalogue.h"
#include "data/staff_records.h"
#include "screens/front_desk/appointment_day_history.h"
#include "screens/front_desk/appointment_row_actions.h"
#include "screens/front_desk/free_times_dialog.h"
#include "screens/front_desk/new_appointment_screen.h"
#include "services/appointment_notification_service.h"
#include "services/automatic_booking_sync_service.h"
#include "ui/app_bar.h"
#include "ui/floating_action_button.h"
#include "ui/jalali_date_picker.h"
#include "ui/label_tables.h"
#include "ui/latest_request.h"
#include "ui/navigator.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/tile_list.h"

using namespace Qt::StringLiterals;

namespace {

// The free-times dialog's lists: active staff and active services.
struct FreeTimesChoices {
    Rows staff;
    QList<SalonService> services;
};

// The icon is coloured from the theme current at this moment; the object name identifies the
// button, and the tip supplies the words it does not show.
QToolButton* iconButton(AppIconName icon, const QString& name, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setIcon(appIcon(icon, AppTheme::current().onSurface));
    button->setIconSize(QSize(24, 24));
    return button;
}

// The day's cards, made with the read off the screen's thread: a busy day holds hundreds.
struct DayCards {
    Rows rows;
    QList<TileRow> timeline;  // the start in bold over the end, the staff under the title
    QList<TileRow> plain;     // no time box, the start leading the staff
};

// The status chip's menu: the four statuses, a separator, payment, reminder and invoice.
QList<TileMenuEntry> rowMenu() {
    // These codes come back unchanged as the value given to AppointmentRowActions::run, where they
    // are written as the new status. They must stay the stored codes, while the label is only for
    // display.
    QList<TileMenuEntry> menu;
    for (const QString& status : {u"reserved"_s, u"done"_s, u"cancelled"_s, u"no_show"_s}) {
        menu.append({status, appointmentStatusLabel(status)});
    }
    // An entry without value or text is the separator.
    menu.append(TileMenuEntry{});
    // The three values below are matched literally in AppointmentRowActions::run; one renamed only
    // here would be taken there for a status.
    menu.append({u"pay"_s, u"ثبت پرداخت و تکمیل نوبت"_s});
    menu.append({u"reminder"_s, u"یادآوری نوبت"_s});
    menu.append({u"invoice"_s, u"اشتراک صورتحساب"_s});
    return menu;
}

// Makes one card per row for each view, in the order of the rows, so index i means the same
// appointment in all three lists. The rows are moved in and handed on with the cards.
DayCards cardsOf(Rows rows) {
    DayCards cards{std::move(rows), {}, {}};
    cards.timeline.reserve(cards.rows.size());
    cards.plain.reserve(cards.rows.size());
    // Built once, as the entries are the same for each card; the current status appears only in
    // the card's menuText.
    const QList<TileMenuEntry> menu = rowMenu();
    for (const Row& row : cards.rows) {
        const QDateTime start = parseIsoDateTime(rowText(row, AppointmentColumn::startAt));
        const QDateTime end = parseIsoDateTime(rowText(row, AppointmentColumn::endAt));
        const QString staff = rowText(row, AppointmentColumn::staffName);
        TileRow card{.title = rowText(row, AppointmentColumn::customerName) + u" • "_s +
                              rowText(row, AppointmentColumn::serviceTitle),
                     .subtitle = staff,
                     .menu = menu,
                     .leading = timeOfDay(start),
                     .leadingNote = timeOfDay(end),
                     .menuText = appointmentStatusLabel(rowText(row, AppointmentColumn::status)),
                     .key = rowText(row, AppointmentColumn::id)};
        // Appended as a copy, because the same card is then reshaped for the plain view.
        cards.timeline.append(card);
        // An appointment from 10:00 to 10:30 loses its time box here and reads "10:00 • " and the
        // staff name; the end time appears only in the timeline.
        card.subtitle = timeOfDay(start) + u" • "_s + staff;
        card.leading.clear();
        card.leadingNote.clear();
        cards.plain.append(std::move(card));
    }
    return cards;
}

}  // namespace

// Builds the page from top to bottom, then the request, the actions and the timer, then the
// connections. The first rebuild comes last because it uses the day controls, the list and
// m_request.
AppointmentsScreen::AppointmentsScreen(std::optional<QDate> initialDay, QWidget* parent)
    : QWidget(parent), m_day(initialDay.value_or(Clock::now().date())) {
    const QString pageTitle = u"نوبتها"_s;
    QVBoxLayout* layout = addPageFrame(this, pageTitle);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 0);
    body->setSpacing(8);
    auto* dayBar = new QHBoxLayout;
    // Right to left: the previous day on the right (a chevron pointing right), the next on the left.
    QToolButton* previous = iconButton(AppIconName::Backward, u"previousDayButton"_s, u"روز قبل"_s, this);
    QToolButton* next = iconButton(AppIconName::Forward, u"nextDayButton"_s, u"روز بعد"_s, this);
    m_dayButton = new QPushButton(this);
    m_dayButton->setObjectName(u"dayButton"_s);
    m_dayButton->setProperty("variant", u"text"_s);
    QFont title = m_dayButton->font();
    title.setPixelSize(16);
    title.setWeight(QFont::Medium);
    m_dayButton->setFont(title);
    dayBar->addWidget(previous);
    dayBar->addStretch();
    dayBar->addWidget(m_dayButton);
    dayBar->addStretch();
    dayBar->addWidget(next);
    body->addLayout(dayBar);

    auto* tools = new QHBoxLayout;
    m_freeTimes = new QPushButton(this);
    m_freeTimes->setObjectName(u"freeTimesButton"_s);
    m_freeTimes->setProperty("variant", u"outlined"_s);
    m_freeTimes->setIcon(appIcon(AppIconName::Clock, AppTheme::current().primary, 18));
    m_timelineButton = iconButton(AppIconName::EventNote, u"timelineButton"_s, u"نمای زمانی"_s, this);
    m_listButton = iconButton(AppIconName::Dashboard, u"listButton"_s, u"نمای فهرست"_s, this);
    // A button group is exclusive by default, so checking one view button unchecks the other.
    auto* views = new QButtonGroup(this);
    for (QToolButton* button : {m_timelineButton, m_listButton}) {
        button->setCheckable(true);
        button->setProperty("role", u"chip"_s);
        views->addButton(button);
    }
    // Checked before the toggled signal is connected, so it does not call showCards while the list
    // is still to be made.
    m_timelineButton->setChecked(true);
    tools->addWidget(m_freeTimes);
    tools->addStretch();
    tools->addWidget(m_timelineButton);
    tools->addWidget(m_listButton);
    body->addLayout(tools);

    m_pastHint = new QLabel(pastDaySentence(), this);
    m_pastHint->setObjectName(u"pastDayHint"_s);
    m_pastHint->setProperty("role", u"note"_s);
    m_pastHint->setWordWrap(true);
    body->addWidget(m_pastHint);
    layout->addLayout(body);

    m_list = new TileList(this);
    m_list->setObjectName(u"appointmentList"_s);
    // A screen reader names the list by the page's title: it has no heading of its own.
    m_list->view()->setAccessibleName(pageTitle);
    m_list->showEmpty(emptySentence());
    layout->addWidget(m_list, 1);
    connect(m_list, &TileList::rowClicked, this, [this](int row) {
        // The index comes from the list widget; one outside the rows held now is ignored instead
        // of being read out of range.
        if (row >= 0 && row < m_rows.size()) {
            startTask(this, showAppointmentHistoryDetails(this, m_rows.at(row)));
        }
    });
    connect(m_list, &TileList::menuChosen, this, [this](int row, const QString& value) {
        if (row >= 0 && row < m_rows.size()) {
            m_actions->run(value, m_rows.at(row));
        }
    });

    m_addButton = new FloatingActionButton(AppIconName::Add, u"نوبت جدید"_s, this);
    m_addButton->setObjectName(u"newAppointmentButton"_s);

    m_request = new LatestRequest(this);
    // The actions object is a child of this screen and goes with it, so the callback's captured
    // pointer does not outlive the screen.
    m_actions = new AppointmentRowActions(this, [this] { rebuild(); });
    m_refresh = new QTimer(this);
    m_refresh->setInterval(kRefreshMs);
    m_refresh->start();

    connect(previous, &QToolButton::clicked, this, [this] { stepDay(-1); });
    connect(next, &QToolButton::clicked, this, [this] { stepDay(1); });
    connect(m_dayButton, &QPushButton::clicked, this, [this] { startTask(this, pickDay()); });
    connect(m_freeTimes, &QPushButton::clicked, this, [this] { startTask(this, showFreeSlots()); });
    // One connection serves both buttons: choosing the list view unchecks this button, which
    // arrives here as false.
    connect(m_timelineButton, &QToolButton::toggled, this, [this](bool timeline) {
        m_timeline = timeline;
        showCards();
    });
    connect(m_addButton, &QPushButton::clicked, this, [this] { startTask(this, add()); });
    connect(m_refresh, &QTimer::timeout, this, &AppointmentsScreen::refreshIfShown);
    // Reads only the rows again; the day and its controls stay as they are.
    SharedRefresh::attach(this, [this] { startTask(this, reload()); });
    rebuild();
}

QString AppointmentsScreen::emptySentence() {
    return u"برای این روز نوبتی ثبت نشده است."_s;
}

QString AppointmentsScreen::pastDaySentence() {
    return u"برای نوبتهای گذشته هم تغییر وضعیت، ثبت پرداخت و صورتحساب در دسترس است. از منوی وضعیت کنار هر نوبت استفاده کنید."_s;
}

// Goes through rebuild rather than reload, so each tick also judges again whether the day is past
// and sets the buttons and the hint to match.
void AppointmentsScreen::refreshIfShown() {
    // Under another page the screen keeps its rows, its scroll position and the focus.
    if (isVisible()) {
        rebuild();
    }
}

void AppointmentsScreen::rebuild() {
    // One answer drives all the controls: a past day disables the free-times button and gives it
    // another caption, shows the hint and hides the add button.
    const bool past = isPastBookingDay(m_day.startOfDay());
    m_dayButton->setText(jalaliDate(m_day.startOfDay()));
    m_freeTimes->setText(past ? u"سوابق روز انتخابشده"_s : u"زمانهای آزاد"_s);
    m_freeTimes->setEnabled(!past);
    m_pastHint->setVisible(past);
    m_addButton->setVisible(!past);
    startTask(this, reload());
}

// The bounds are copied into the query, so stepping to another day during the read does not alter
// the question already asked. The cards are made inside the query function, which leaves only the
// moves and the display to the screen.
QCoro::Task<> AppointmentsScreen::reload() {
    // The day runs from its midnight to the next calendar day's (23 or 25 hours on a clock change).
    const QDateTime from = m_day.startOfDay();
    const QDateTime to = m_day.addDays(1).startOfDay();
    // Until the first answer, and when the query fails, the day counts as empty.
    return loadLatestOrEmpty(
        m_request,
        [from, to](AppDatabase& db) { return cardsOf(AppointmentBook(db).appointments(from, to)); },
        [this](DayCards cards) {
            // All three lists are exchanged before showCards runs, so a card on show matches the
            // row at its index.
            m_rows = std::move(cards.rows);
            m_timelineCards = std::move(cards.timeline);
            m_plainCards = std::move(cards.plain);
            showCards();
        });
}

// Runs after a read and after a switch of view; the switch only picks the other prepared list.
void AppointmentsScreen::showCards() {
    // The same day read again keeps its place; another day opens at its top.
    m_list->setRows(m_timeline ? m_timelineCards : m_plainCards, emptySentence(), m_listing.show(m_day));
}

void AppointmentsScreen::stepDay(int days) {
    // Calendar arithmetic: one day on from the last of a month is the first of the next.
    m_day = m_day.addDays(days);
    rebuild();
}

QCoro::Task<> AppointmentsScreen::pickDay() {
    QPointer<AppointmentsScreen> self(this);
    QCoro::Task<std::optional<QDateTime>> picking = showJalaliDatePickerSimple(this, m_day.startOfDay());
    const std::optional<QDateTime> picked = co_await std::move(picking);
    // Nothing picked keeps the day as it was and starts no read.
    if (picked && self) {
        m_day = picked->date();
        rebuild();
    }
}

QCoro::Task<> AppointmentsScreen::add() {
    // Asked again at the click, since the button shows the state of the last rebuild. If the day
    // has become past, the rebuild hides the button and no booking page opens.
    if (isPastBookingDay(m_day.startOfDay())) {
        rebuild();
        co_return;
    }
    Navigator* navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    QPointer<AppointmentsScreen> self(this);
    QCoro::Task<QVariant> booking = navigator->push(new NewAppointmentScreen(m_day));
    const QVariant result = co_await std::move(booking);
    // Only a result of exactly true counts as a booking; leaving the page with another result or
    // none skips the sync, the rebuild and the planning.
    if (result != QVariant(true)) {
        co_return;
    }
    // The booking page learns the new busy time before the list and the reminders follow.
    QFuture<void> synced = AutomaticBookingSyncService::instance().syncNow();
    co_await std::move(synced);
    // Only the rebuild depends on the screen; the reminders are planned even if it was closed
    // during the sync.
    if (self) {
        rebuild();
    }
    QFuture<void> planned = AppointmentNotificationService::instance().rescheduleAll();
    co_await std::move(planned);
}

QCoro::Task<> AppointmentsScreen::showFreeSlots() {
    QPointer<AppointmentsScreen> self(this);
    // Staff and services are fetched in one database task, so there is a single wait and a single
    // check of the screen after it.
    QFuture<FreeTimesChoices> loading = AppDatabase::instance().run([](AppDatabase& db) {
        FreeTimesChoices choices{StaffRoster(db).staff(true), {}};
        for (const SalonService& service : Catalogue(db).services()) {
            if (service.active()) {
                choices.services.append(service);
            }
        }
        return choices;
    });
    const FreeTimesChoices choices = co_await std::move(loading);
    if (!self) {
        co_return;
    }
    // A free time is sought for a member of staff and a service, so if either list is empty the
    // user is told to define them first.
    if (choices.staff.isEmpty() || choices.services.isEmpty()) {
        showSnackBar(this, u"ابتدا پرسنل و خدمت تعریف کنید."_s);
        co_return;
    }
    // The lists are those just read, and the dialog opens on the day on show. Its answer is not
    // used and no rebuild follows.
    auto* dialog = new FreeTimesDialog(m_day, choices.staff, choices.services, this);
    QCoro::Task<bool> shown = accepted(this, dialog);
    co_await std::move(shown);
}
