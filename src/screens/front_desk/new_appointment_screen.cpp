/*
 * Books an appointment in steps (customer, service, staff, day, start), or shows the day's history
 * when the chosen day is past. The choices live in members, and render() draws the whole screen
 * from them, so a handler changes the state first and then renders. A change of customer, service,
 * staff or day goes through refreshSlots(), which drops the chosen start and reads the grid again
 * once all four are ready. save() writes the booking and pops the page, or rereads the grid and
 * shows the refusal. A timer renders regularly, so starts that have passed become blocked.
 */
#include "screens/front_desk/new_appointment_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>
#include <memory>

#include "core/clock.h"
#include "core/formatters.h"
#include "data/app_database.h"
#include "data/appointments.h"
#include "data/booking_availability.h"
#include "data/catalogue.h"
#include "data/customers.h"
#include "data/staff_records.h"
#include "screens/front_desk/appointment_day_history.h"
#include "screens/front_desk/customer_search_page.h"
#include "screens/front_desk/free_times_dialog.h"
#include "screens/front_desk/start_time_box.h"
#include "ui/app_bar.h"
#include "ui/dialog_write.h"
#include "ui/dialogs.h"
#include "ui/drop_down_list.h"
#include "ui/flow_layout.h"
#include "ui/focus_keeper.h"
#include "ui/jalali_date_picker.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/message_label.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

// What the form offers: all customers, the active services and the active staff.
struct FormLists {
    // Only whether a customer exists is needed here; the customer is picked on a page of its own.
    bool hasCustomers = false;
    QList<SalonService> services;
    Rows staff;
};

// The role is a dynamic property for the style sheet to match. Plain text keeps Qt from reading a
// text that looks like markup as rich text.
QLabel* noteLabel(const QString& text, QWidget* parent, const QString& role = u"note"_s) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("role", role);
    return label;
}

// The pixmap is made for the parent's pixel ratio, so the icon stays sharp on a scaled display.
QLabel* symbol(AppIconName icon, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(
        appIconPixmap(icon, AppTheme::current().onSurfaceVariant, 24, parent->devicePixelRatioF()));
    return label;
}

QComboBox* choiceBox(const QString& name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    // The box spans the form; sized by its longest choice it would measure every service's text
    // each time the form is laid out. A choice wider than the box is cut short instead.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

}  // namespace

NewAppointmentScreen::NewAppointmentScreen(std::optional<QDate> initialDate, QWidget* parent)
    : QWidget(parent), m_date(initialDate.value_or(Clock::now().date())) {
    QVBoxLayout* layout = addPageFrame(this, u"ثبت نوبت"_s);
    // Found once the frame is up and kept, because render() changes the title between booking and
    // history.
    m_appBar = findChild<AppBar*>();

    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);

    m_progressPage = new QWidget(m_pages);
    auto* progressLayout = new QVBoxLayout(m_progressPage);
    progressLayout->addWidget(new BusyIndicator(m_progressPage), 0, Qt::AlignCenter);
    m_pages->addWidget(m_progressPage);

    m_historyPage = new QWidget(m_pages);
    auto* historyLayout = new QVBoxLayout(m_historyPage);
    historyLayout->setContentsMargins(16, 8, 16, 0);
    m_pastDateTile = new ListTile(m_historyPage);
    m_pastDateTile->setObjectName(u"pastDateTile"_s);
    m_pastDateTile->setLeading(symbol(AppIconName::CalendarMonth, m_pastDateTile));
    historyLayout->addWidget(m_pastDateTile);
    historyLayout->addWidget(
        noteLabel(u"این روز گذشته است؛ برای دیدن خدمات و پروفایل مشتری، روی نوبت بزنید."_s, m_historyPage));
    m_history = new AppointmentDayHistory(m_historyPage);
    historyLayout->addWidget(m_history, 1);
    m_pages->addWidget(m_historyPage);

    auto* scroll = new QScrollArea(m_pages);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_formPage = new QWidget(scroll);
    // Placed in its scroll area while still empty: placing it shows and styles what it holds, which
    // would be styled again once the screen moves into the window.
    scroll->setWidget(m_formPage);
    auto* form = new QVBoxLayout(m_formPage);
    form->setContentsMargins(16, 16, 16, 16);
    form->setSpacing(12);

    m_customerTile = new ListTile(m_formPage);
    m_customerTile->setObjectName(u"customerTile"_s);
    m_customerTile->setTrailing(symbol(AppIconName::Search, m_customerTile));
    form->addWidget(m_customerTile);

    m_serviceBox = choiceBox(u"serviceBox"_s, m_formPage);
    form->addWidget(noteLabel(u"۲. خدمت"_s, m_formPage, u"fieldLabel"_s));
    form->addWidget(m_serviceBox);
    m_staffBox = choiceBox(u"staffBox"_s, m_formPage);
    form->addWidget(noteLabel(u"۳. پرسنل"_s, m_formPage, u"fieldLabel"_s));
    form->addWidget(m_staffBox);

    m_dateTile = new ListTile(m_formPage);
    m_dateTile->setObjectName(u"dateTile"_s);
    m_dateTile->setTrailing(symbol(AppIconName::CalendarMonth, m_dateTile));
    form->addWidget(m_dateTile);

    m_slotsProgress = new BusyIndicator(m_formPage);
    form->addWidget(m_slotsProgress, 0, Qt::AlignHCenter);
    m_startHint = noteLabel(
        u"ساعت شروع را انتخاب کنید. ساعتهای هاشورخورده قابل انتخاب نیستند؛ مدت کامل خدمت بررسی میشود."_s,
        m_formPage);
    form->addWidget(m_startHint);
    m_boxes = new QWidget(m_formPage);
    m_flow = new FlowLayout(m_boxes);
    form->addWidget(m_boxes);
    m_noFreeTime = noteLabel(noFreeTimeSentence(), m_formPage);
    m_noFreeTime->setObjectName(u"noFreeTime"_s);
    form->addWidget(m_noFreeTime);
    m_errorLabel = new MessageLabel(m_formPage);
    m_errorLabel->setProperty("role", u"error"_s);
    m_errorLabel->setObjectName(u"formError"_s);
    form->addWidget(m_errorLabel);
    m_missingLists = noteLabel(missingListsSentence(), m_formPage);
    m_missingLists->setObjectName(u"missingLists"_s);
    form->addWidget(m_missingLists);

    m_note = makeNoteField(2, m_formPage);
    m_note->setObjectName(u"noteField"_s);
    form->addWidget(noteLabel(u"توضیحات"_s, m_formPage, u"fieldLabel"_s));
    form->addWidget(m_note);
    m_save = new QPushButton(m_formPage);
    m_save->setObjectName(u"saveAppointmentButton"_s);
    form->addWidget(m_save);
    // A refused save's answer, above the note, comes into view with it.
    m_errorLabel->answer(m_save);
    form->addStretch();
    // The third page added, so its index is 2, and render() fetches it by that number. A page
    // inserted before it would have to change the number there.
    m_pages->addWidget(scroll);

    m_loadRequest = new LatestRequest(this);
    m_slotsRequest = new LatestRequest(this);
    m_check = new QTimer(this);
    m_check->setInterval(kCheckMs);
    m_check->start();

    connect(m_customerTile, &ListTile::clicked, this, [this] { startTask(this, chooseCustomer()); });
    connect(m_dateTile, &ListTile::clicked, this, [this] { startTask(this, pickDate()); });
    connect(m_pastDateTile, &ListTile::clicked, this, [this] { startTask(this, pickDate()); });
    // This fires for changes made in code too. load() and render() therefore block the boxes'
    // signals while they fill or set them, and chooseService() and chooseStaff() hear only of real
    // choices.
    connect(m_serviceBox, &QComboBox::currentIndexChanged, this, &NewAppointmentScreen::chooseService);
    // A service taken from the list: the staff is what comes next, as the service after the customer.
    onChoiceFromList(m_serviceBox, this, [this](int) { giveKeyboardTo(m_staffBox); });
    connect(m_staffBox, &QComboBox::currentIndexChanged, this, &NewAppointmentScreen::chooseStaff);
    connect(m_save, &QPushButton::clicked, this, [this] { startTask(this, save()); });
    connect(m_check, &QTimer::timeout, this, &NewAppointmentScreen::checkChosenStart);

    render();
    startTask(this, load());
    // A change on the shared account shows the form again; the lists and the grid stay as loaded.
    SharedRefresh::attach(this, [this] { render(); });
}

QString NewAppointmentScreen::missingListsSentence() {
    return u"ابتدا مشتری، خدمت و پرسنل فعال تعریف کنید."_s;
}

QString NewAppointmentScreen::noFreeTimeSentence() {
    return u"برای این پرسنل و مدت خدمت در این روز وقت آزاد وجود ندارد."_s;
}

bool NewAppointmentScreen::showsHistory() const {
    return m_pages->currentWidget() == m_historyPage;
}

QString NewAppointmentScreen::errorText() const {
    return m_error;
}

// The direct children come in the order they were created, which is the grid's order; renderGrid()
// relies on this when it pairs boxes with slots by index.
QList<StartTimeBox*> NewAppointmentScreen::startBoxes() const {
    return m_boxes->findChildren<StartTimeBox*>(Qt::FindDirectChildrenOnly);
}

// No value means the start can be chosen. The clock is tested before the slot's own reason: at
// 10:00 exactly a 10:00 start is already past, whatever its reason, while a 10:15 start gives the
// slot's reason, if it has one.
std::optional<QString> NewAppointmentScreen::blockingText(const BookingSlot& slot, const QDateTime& now) {
    if (slot.start() <= now) {
        return u"زمان گذشته"_s;
    }
    return slot.reason();
}

// Fills the two drop-downs once, from the constructor. Success and failure both end the loading
// state and render, so the progress page does not outlast the answer.
QCoro::Task<> NewAppointmentScreen::load() {
    return loadLatest(
        m_loadRequest,
        [](AppDatabase& db) {
            FormLists lists{!CustomerStore(db).customerPage({}, std::nullopt, 1).isEmpty(), {}, {}};
            for (const SalonService& service : Catalogue(db).services()) {
                if (service.active()) {
                    lists.services.append(service);
                }
            }
            lists.staff = StaffRoster(db).staff(true);
            return lists;
        },
        [this](const FormLists& lists) {
            m_hasCustomers = lists.hasCustomers;
            m_services = lists.services;
            m_staff = lists.staff;
            // Adding the first item makes it current, which would call chooseService(0) and pick a
            // service for the user. The signals stay blocked through the render() below, which
            // sets the boxes back to the real choice, here none.
            const QSignalBlocker serviceSignals(m_serviceBox);
            const QSignalBlocker staffSignals(m_staffBox);
            for (const SalonService& service : m_services) {
                // The rows follow the order of m_services, since chooseService() uses the row as
                // an index into that list.
                m_serviceBox->addItem(serviceChoiceText(service), service.id().value_or(0));
            }
            for (const Row& member : m_staff) {
                m_staffBox->addItem(rowText(member, StaffColumn::name), rowInt(member, StaffColumn::id));
            }
            m_loading = false;
            render();
        },
        [this](const QString& failure) {
            // The lists stay empty after a failure, so the form shows this text together with the
            // missing-lists note.
            m_error = failure;
            m_loading = false;
            render();
        });
}

QCoro::Task<> NewAppointmentScreen::chooseCustomer() {
    Navigator* navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    // The coroutine is suspended while the search page is open, and the screen may be destroyed in
    // that time. The pointer then reads null, and no member may be touched.
    QPointer<NewAppointmentScreen> self(this);
    auto chosen = std::make_shared<std::optional<Customer>>();
    auto* page = new CustomerSearchPage;
    // The choice comes back through a shared value, not through the result of push(). The handler
    // holds a share of its own, so the value is there for as long as either side needs it.
    connect(page, &CustomerSearchPage::customerChosen, page,
            [chosen](const Customer& customer) { *chosen = customer; });
    QCoro::Task<QVariant> searching = navigator->push(page);
    co_await std::move(searching);
    // Going back without choosing leaves the earlier customer, the chosen start and the grid as
    // they were.
    if (!self || !*chosen) {
        co_return;
    }
    m_customer = **chosen;
    // A QCoro task runs at once up to its first suspension, so refreshSlots() has already rendered
    // and enabled the service box when the keyboard moves there. Awaiting it first would hold the
    // keyboard back until the slots are read.
    QCoro::Task<> refreshing = refreshSlots();
    // The service is what comes next, now that it can be chosen.
    giveKeyboardTo(m_serviceBox);
    co_await std::move(refreshing);
}

void NewAppointmentScreen::chooseService(int index) {
    // The index is -1 when the box has no current row; a choice is not cleared that way.
    if (index < 0 || index >= m_services.size()) {
        return;
    }
    m_service = m_services.at(index);
    // A new service asks for the staff again. With no staff readyForSlots() is false, so the
    // refresh empties the grid and reads nothing until chooseStaff() runs.
    m_staffId.reset();
    startTask(this, refreshSlots());
}

void NewAppointmentScreen::chooseStaff(int index) {
    if (index < 0) {
        return;
    }
    // The id comes from the item data set in load(), so it doesn't depend on the row's position in
    // m_staff.
    m_staffId = m_staffBox->itemData(index).toLongLong();
    startTask(this, refreshSlots());
}

QCoro::Task<> NewAppointmentScreen::pickDate() {
    QPointer<NewAppointmentScreen> self(this);
    QCoro::Task<std::optional<QDateTime>> picking = showJalaliDatePickerSimple(this, m_date.startOfDay());
    const std::optional<QDateTime> picked = co_await std::move(picking);
    // A cancelled picker changes nothing, not even the chosen start.
    if (!picked || !self) {
        co_return;
    }
    // Only the day is kept; a time of day in the picked value is dropped.
    m_date = picked->date();
    QCoro::Task<> refreshing = refreshSlots();
    co_await std::move(refreshing);
}

// The customer counts as well, since the grid is read for that customer too. A past day has no
// grid: render() shows its history instead.
bool NewAppointmentScreen::readyForSlots() const {
    return !isPastBookingDay(m_date.startOfDay()) && m_customer && m_service && m_staffId;
}

// The common path after any change to what the grid depends on. The chosen start is dropped first
// because it belonged to the old grid and may be blocked in the new one. The state is rendered
// before the read starts, so the progress or the emptied grid shows meanwhile.
QCoro::Task<> NewAppointmentScreen::refreshSlots(bool keepShown) {
    m_chosenStart.reset();
    m_error.clear();
    const bool ready = readyForSlots();
    // Read again after a refused save, the starts shown stay meanwhile (the form takes no clicks
    // while it saves): the same starts keep their boxes, and the page its place.
    if (!keepShown || !ready) {
        m_slots.clear();
        m_slotsLoading = ready;
    }
    if (!ready) {
        // A request still under way is no longer the latest.
        m_slotsRequest->invalidate();
        render();
        co_return;
    }
    render();
    // The choices are copied before the read, so a change made while it runs can't mix into it;
    // such a change calls this method again with its own request.
    const QDateTime day = m_date.startOfDay();
    const qint64 minutes = m_service->durationMinutes();
    const qint64 staffId = *m_staffId;
    const std::optional<qint64> customerId = m_customer->id();
    QCoro::Task<> loading = loadLatest(
        m_slotsRequest,
        [day, minutes, staffId, customerId](AppDatabase& db) {
            return BookingAvailability(db).bookingSlots(day, minutes, staffId, customerId);
        },
        [this](const QList<BookingSlot>& grid) {
            m_slots = grid;
            m_slotsLoading = false;
            render();
        },
        [this](const QString& failure) {
            // After a failed read the grid is empty, or, with keepShown, still the one read
            // before.
            m_error = failure;
            m_slotsLoading = false;
            render();
        });
    co_await std::move(loading);
}

// Runs on each timer tick. A start chosen at 9:58 for 10:00 is dropped on the first tick at or
// after 10:00, and the save button goes off with it. A save under way holds its own copy of the
// start, so dropping it here doesn't affect that write. The render also blocks starts that have
// passed since the last tick.
void NewAppointmentScreen::checkChosenStart() {
    if (m_chosenStart && *m_chosenStart <= Clock::now()) {
        m_chosenStart.reset();
    }
    render();
}

QCoro::Task<> NewAppointmentScreen::save() {
    // A second click during a save is ignored, and the checks guard the dereferences below.
    if (m_saving || !m_chosenStart || !m_customer || !m_service || !m_staffId) {
        co_return;
    }
    QPointer<NewAppointmentScreen> self(this);
    m_saving = true;
    render();
    const qint64 customerId = m_customer->id().value_or(0);
    const qint64 staffId = *m_staffId;
    const SalonService service = *m_service;
    const QDateTime start = *m_chosenStart;
    // The duration is in minutes and addSecs() takes seconds: 45 minutes become 2700, so a 10:00
    // start ends at 10:45.
    const QDateTime end = start.addSecs(service.durationMinutes() * 60);
    const QString note = m_note->toPlainText().trimmed();
    QCoro::Task<std::optional<QString>> written = writeThenReload(
        this,
        [customerId, staffId, service, start, end, note](AppDatabase& db) {
            return AppointmentBook(db).addAppointment(customerId, staffId, service, start, end, note);
        },
        [this] {
            // Popped only while this page is on top; otherwise the pop would take away another
            // page opened above it.
            if (Navigator* navigator = Navigator::of(this); navigator && navigator->currentPage() == this) {
                navigator->pop(true);
            }
        });
    const std::optional<QString> failure = co_await std::move(written);
    // No value means the booking was written. m_saving then stays set, so the form can't send the
    // same booking again while the page is going away.
    if (!failure || !self) {
        co_return;
    }
    // The grid is read again first, so the refusal shows over the grid as it now stands.
    QCoro::Task<> refreshing = refreshSlots(true);
    co_await std::move(refreshing);
    if (self) {
        // Held through the reread as well, so nothing can be clicked on a grid about to be
        // replaced.
        m_saving = false;
        // Set after the refresh, because refreshSlots() clears m_error when it starts. The refusal
        // also takes the place of an error from the reread itself.
        m_error = notSavedText(*failure);
        render();
    }
}

// Draws everything from the members and may be called at any time: by the timer, by a shared
// change or by a handler. Loading comes before the past-day check, and each of these two shows its
// own page and returns, leaving the form's widgets untouched.
void NewAppointmentScreen::render() {
    const bool past = isPastBookingDay(m_date.startOfDay());
    const QString day = jalaliDate(m_date.startOfDay());
    m_appBar->setTitle(past ? u"سوابق نوبتها"_s : u"ثبت نوبت"_s);
    if (m_loading) {
        m_pages->setCurrentWidget(m_progressPage);
        return;
    }
    if (past) {
        m_pastDateTile->setTitle(u"تاریخ: "_s + day);
        m_pages->setCurrentWidget(m_historyPage);
        m_history->showDay(m_date);
        return;
    }
    m_customerTile->setTitle(m_customer ? u"۱. "_s + m_customer->name() : u"۱. انتخاب و جستوجوی مشتری"_s);
    m_customerTile->setSubtitle(m_customer ? m_customer->phone() : u"جستوجو با نام یا شماره تلفن"_s);
    {
        // Setting the index with signals on would call chooseService(), which resets the staff,
        // reads the slots and renders again from inside this render.
        const QSignalBlocker serviceSignals(m_serviceBox);
        const QSignalBlocker staffSignals(m_staffBox);
        int serviceIndex = -1;
        for (int i = 0; m_service && i < m_services.size(); ++i) {
            if (m_services.at(i).id() == m_service->id()) {
                serviceIndex = i;
                break;
            }
        }
        // With no match the index stays -1, which leaves the box empty and lets its placeholder
        // text show.
        m_serviceBox->setCurrentIndex(serviceIndex);
        m_staffBox->setCurrentIndex(m_staffId ? m_staffBox->findData(*m_staffId) : -1);
    }
    // While saving the form takes no clicks and no typing. The note only stops taking typing: the
    // keyboard waits there for the save at work, at its side (not on the page's back arrow).
    m_serviceBox->setEnabled(m_customer.has_value() && !m_saving);
    m_staffBox->setEnabled(m_service.has_value() && !m_saving);
    for (QWidget* part : std::initializer_list<QWidget*>{m_customerTile, m_dateTile, m_boxes}) {
        part->setEnabled(!m_saving);
    }
    m_note->setReadOnly(m_saving);
    // An empty drop-down says what it waits for.
    m_serviceBox->setPlaceholderText(m_customer ? u"خدمت را انتخاب کنید"_s : u"ابتدا مشتری را انتخاب کنید"_s);
    m_staffBox->setPlaceholderText(m_service ? u"پرسنل را انتخاب کنید"_s : u"ابتدا خدمت را انتخاب کنید"_s);
    m_dateTile->setTitle(u"۴. تاریخ: "_s + day);
    renderGrid();
    m_errorLabel->setMessage(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    // Any one of the three missing makes a booking impossible, so one note covers them all.
    m_missingLists->setVisible(!m_hasCustomers || m_services.isEmpty() || m_staff.isEmpty());
    m_save->setText(m_saving ? u"در حال ثبت…"_s : u"ثبت نوبت"_s);
    // The clock is checked here as well as in checkChosenStart(), because a start may pass between
    // two ticks and another render may come first.
    m_save->setEnabled(m_chosenStart && *m_chosenStart > Clock::now() && !m_saving && !m_slotsLoading);
    // Shown once filled in: a part shown inside a form already on screen lays the whole window out
    // at once.
    m_pages->setCurrentWidget(m_pages->widget(2));
}

// Brings the boxes in line with m_slots: it updates them in place when the starts are the same and
// builds them anew when they differ. The grid shows only once a staff member is chosen and no read
// is under way.
void NewAppointmentScreen::renderGrid() {
    m_slotsProgress->setVisible(m_slotsLoading);
    const bool shown = !m_slotsLoading && m_staffId.has_value();
    m_startHint->setVisible(shown);
    m_boxes->setVisible(shown);
    // A hidden grid counts as empty, so boxes left from an earlier choice differ from it and are
    // cleared below.
    const QList<BookingSlot> grid = shown ? m_slots : QList<BookingSlot>();
    const QList<StartTimeBox*> boxes = startBoxes();
    // The same starts drawn again (the periodic check, a choice, a shared change) keep their boxes,
    // and with them the keyboard; new starts (another day, staff or service) are new boxes.
    const bool sameStarts = std::equal(
        grid.cbegin(), grid.cend(), boxes.cbegin(), boxes.cend(),
        [](const BookingSlot& slot, const StartTimeBox* box) { return slot.start() == box->start(); });
    // The comparison covers the length too: 10:00 and 10:15 against a lone 10:00 box are not the
    // same starts. Blocked or chosen states don't count, as setState() can change them in place.
    if (!sameStarts) {
        m_flow->clear();
    }
    bool anyFree = false;
    // Read once, so that all slots of one pass are judged against the same moment.
    const QDateTime now = Clock::now();
    for (qsizetype i = 0; i < grid.size(); ++i) {
        const BookingSlot& slot = grid.at(i);
        const std::optional<QString> blocked = blockingText(slot, now);
        // Without a chosen start the optional is empty and equals no slot's start.
        const bool chosen = m_chosenStart == slot.start();
        anyFree = anyFree || !blocked;
        if (sameStarts) {
            // The same starts also mean the same number of boxes, so the index is valid here.
            boxes.at(i)->setState(blocked, chosen);
            continue;
        }
        auto* box = new StartTimeBox(slot.start(), blocked, chosen, m_boxes);
        // Copied for the click handler: slot refers into the local grid, which is gone by the time
        // a click comes.
        const QDateTime start = slot.start();
        // Queued: a render that draws new starts deletes the box whose click is being handled.
        connect(
            box, &QPushButton::clicked, this,
            [this, start] {
                m_chosenStart = start;
                render();
                // A start taken: the keyboard goes on to the note, then the save.
                giveKeyboardTo(m_note);
            },
            Qt::QueuedConnection);
        m_flow->addWidget(box);
    }
    // Also shown for an empty grid. One free start is enough to hide it, and it stays hidden while
    // slots load.
    m_noFreeTime->setVisible(shown && !anyFree);
}
