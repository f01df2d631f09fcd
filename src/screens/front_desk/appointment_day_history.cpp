/*
 * Shows the appointments of one day and leads from them to the day's appointments screen or to the
 * customer's profile. showDay sets m_day and starts the read; the rows that come back are turned
 * into tiles as the view needs them. Clicking a tile runs showAppointmentHistoryDetails, a free
 * function that needs just a widget and a row, while the tile's button opens the whole day. The
 * coroutines here can outlast the widget they began on, so the details path checks a guarded
 * pointer after its waits.
 */
#include "screens/front_desk/appointment_day_history.h"

#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/clock.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "data/app_database.h"
#include "data/appointments.h"
#include "data/customers.h"
#include "screens/customers/customer_profile_screen.h"
#include "screens/front_desk/appointment_details_dialog.h"
#include "screens/front_desk/appointments_screen.h"
#include "ui/card_list.h"
#include "ui/label_tables.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"
#include "ui/screen_tasks.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

// Compares dates, not moments: at 00:10 a time of 23:50 the evening before is already past, though
// 20 minutes old.
bool isPastBookingDay(const QDateTime& day) {
    return day.date() < Clock::now().date();
}

QString appointmentTimeRange(const Row& appointment) {
    return timeOfDay(parseIsoDateTime(rowText(appointment, AppointmentColumn::startAt))) + u" تا "_s +
           timeOfDay(parseIsoDateTime(rowText(appointment, AppointmentColumn::endAt)));
}

AppointmentDayHistory::AppointmentDayHistory(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new CardList(this);
    m_list->setObjectName(u"dayHistoryList"_s);
    layout->addWidget(m_list);
    m_request = new LatestRequest(this);
}

QString AppointmentDayHistory::emptySentence() {
    return u"برای این روز نوبتی ثبت نشده است.\nامکان رزرو نوبت جدید در گذشته وجود ندارد."_s;
}

void AppointmentDayHistory::showDay(QDate date) {
    // showRows files whatever arrives under the current m_day. Once the day has changed, an
    // earlier read must not deliver its rows, or they would be listed as the new day's; hence the
    // invalidate before the new read.
    if (date != m_day) {
        m_day = date;
        m_request->invalidate();
        m_list->showProgress();
    }
    startTask(this, reload());
}

QCoro::Task<> AppointmentDayHistory::reload() {
    // Copied so that the database function works on the day asked for, even if m_day moves on
    // meanwhile.
    const QDate day = m_day;
    return loadLatest(
        m_request,
        [day](AppDatabase& db) {
            // Runs from the start of the day to the start of the next. Asking Qt for each start,
            // rather than adding 24 hours, keeps the range right on days that a clock change makes
            // shorter or longer.
            return AppointmentBook(db).appointments(day.startOfDay(), day.addDays(1).startOfDay());
        },
        [this](const Rows& rows) { showRows(rows); },
        [this](const QString& failure) { m_list->showError(u"خطا در دریافت سوابق: "_s + failure); });
}

void AppointmentDayHistory::showRows(const Rows& rows) {
    // A busy day holds hundreds: each card is made as the view nears it. The same day read again keeps
    // its place; another day starts at its top.
    m_list->setCards(
        int(rows.size()), [this, rows](int index) { return historyTile(rows.at(index)); }, emptySentence(),
        m_listing.show(m_day), {},
        [rows](int index) { return rowText(rows.at(index), AppointmentColumn::id); });
}

// Offers two separate actions: the button goes to the day, a click on the tile to this
// appointment's details. The row is copied into the click handler, so the tile does not depend on
// the list it was made from.
QWidget* AppointmentDayHistory::historyTile(const Row& row) {
    auto* tile = new ListTile;
    tile->setObjectName(u"historyTile"_s);
    tile->setTitle(appointmentTimeRange(row) + u" • "_s + rowText(row, AppointmentColumn::customerName));
    tile->setSubtitle(rowText(row, AppointmentColumn::serviceTitle) + u"\n"_s +
                      rowText(row, AppointmentColumn::staffName) + u" • "_s +
                      appointmentStatusLabel(rowText(row, AppointmentColumn::status)));
    auto* open = new QToolButton(tile);
    open->setObjectName(u"openDayButton"_s);
    open->setIcon(appIcon(AppIconName::History, AppTheme::current().primary));
    open->setToolTip(u"تغییر وضعیت و ثبت پرداخت"_s);
    tile->setTrailing(open);
    connect(open, &QToolButton::clicked, this, [this] { startTask(this, openDay()); });
    connect(tile, &ListTile::clicked, this,
            [this, row] { startTask(this, showAppointmentHistoryDetails(this, row)); });
    return tile;
}

QCoro::Task<> AppointmentDayHistory::openDay() {
    if (Navigator* navigator = Navigator::of(this)) {
        // Opens the day held in m_day at the moment of the click; without a navigator around the
        // widget nothing happens.
        QCoro::Task<QVariant> closed = navigator->push(new AppointmentsScreen(m_day));
        co_await std::move(closed);
    }
}

// Takes the row by value because it is read again after the dialog closes, when the caller's row
// may be gone.
QCoro::Task<> showAppointmentHistoryDetails(QWidget* context, Row appointment) {
    QPointer<QWidget> guard(context);
    auto* dialog = new AppointmentDetailsDialog(appointment, context);
    QCoro::Task<bool> asked = accepted(context, dialog);
    if (!co_await std::move(asked) || !guard) {
        co_return;
    }
    const qint64 customerId = rowInt(appointment, AppointmentColumn::customerId);
    // The outcome is kept in variables and reported after the try block, so failure, missing
    // customer and success share one check that context still exists.
    std::optional<QString> failure;
    std::optional<Customer> customer;
    try {
        QFuture<std::optional<Customer>> found = AppDatabase::instance().run(
            [customerId](AppDatabase& db) { return CustomerStore(db).customerById(customerId); });
        customer = co_await std::move(found);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // The database read is a second wait, so the check made after the dialog no longer holds.
    if (!guard) {
        co_return;
    }
    if (failure) {
        showSnackBar(context, u"خطا در نمایش مشتری: "_s + *failure);
        co_return;
    }
    // A read that worked but found nobody, told apart from a failed read so the user gets the
    // right sentence.
    if (!customer) {
        showSnackBar(context, u"مشتری پیدا نشد."_s);
        co_return;
    }
    if (Navigator* navigator = Navigator::of(context)) {
        QCoro::Task<QVariant> closed = navigator->push(new CustomerProfileScreen(*customer));
        co_await std::move(closed);
    }
}
