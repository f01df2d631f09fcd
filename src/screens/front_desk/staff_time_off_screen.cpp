/*
 * Lists one staff member's time off and lets the user add or delete entries. Everything shown
 * comes through reload, which first reads the staff, settles which member is selected, and then
 * reads that member's entries into the list. It runs at construction, when another member is
 * picked, from the shared refresh callback, and after an add or a delete. The selected member id
 * is the state these paths share, so a path that changes it sets it before calling reload. Adding
 * and deleting also run the booking sync, and since each step may outlive the screen, a QPointer
 * is checked before the screen is used again.
 */
#include "screens/front_desk/staff_time_off_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "data/staff_records.h"
#include "services/automatic_booking_sync_service.h"
#include "ui/app_bar.h"
#include "ui/dialogs.h"
#include "ui/drop_down_list.h"
#include "ui/floating_action_button.h"
#include "ui/jalali_date_picker.h"
#include "ui/latest_request.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/tile_list.h"
#include "ui/time_picker.h"

using namespace Qt::StringLiterals;

namespace {

// Text that does not parse gives an invalid QDateTime, so the AppError stops here instead of
// breaking off the loop that builds the cards in reload.
QDateTime timeOf(const Row& row, QStringView column) {
    try {
        return parseIsoDateTime(rowText(row, column));
    } catch (const AppError&) {
        return {};
    }
}

QString timeText(const QTime& time) {
    return time.toString(u"HH:mm"_s);
}

// The staff read again leave the box as it is where they are the same (its list may be open).
void fillStaff(QComboBox* box, const Rows& staff, std::optional<qint64> selected) {
    // Each entry pairs the name shown with the member's id as data; the id is what currentData()
    // later yields for the selection and for a new time off. With nothing selected, an invalid
    // QVariant is passed.
    QList<DropDownEntry> entries;
    entries.reserve(staff.size());
    for (const Row& row : staff) {
        entries.append({rowText(row, StaffColumn::name), rowInt(row, StaffColumn::id)});
    }
    setDropDownEntries(box, entries, selected ? QVariant(*selected) : QVariant());
}

// Uses nothing of the screen, so it can still be awaited after the screen is destroyed.
QCoro::Task<> syncBookingPage() {
    QFuture<void> synced = AutomaticBookingSyncService::instance().syncNow();
    co_await synced;
}

}  // namespace

StaffTimeOffScreen::StaffTimeOffScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* layout = addPageFrame(this, u"مرخصی پرسنل"_s);
    // The page frame has to be built first, since the bar is found among this widget's children;
    // showStaff sets its title according to whether there is any staff.
    m_bar = findChild<AppBar*>();

    m_noStaff = new QLabel(noStaffSentence(), this);
    m_noStaff->setObjectName(u"noStaff"_s);
    m_noStaff->setProperty("role", u"emptyText"_s);
    m_noStaff->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_noStaff, 1);

    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* chooser = new QVBoxLayout;
    chooser->setContentsMargins(16, 8, 16, 0);
    chooser->setSpacing(4);
    m_staffBox = new QComboBox(m_content);
    m_staffBox->setObjectName(u"staffBox"_s);
    auto* caption = new QLabel(u"پرسنل"_s, m_content);
    caption->setProperty("role", u"fieldLabel"_s);
    caption->setBuddy(m_staffBox);
    chooser->addWidget(caption);
    chooser->addWidget(m_staffBox);
    column->addLayout(chooser);
    m_list = new TileList(m_content);
    m_list->setObjectName(u"timeOffList"_s);
    m_list->showEmpty(emptySentence());
    connect(m_list, &TileList::buttonClicked, this, [this](int row) {
        const TileListModel* rows = m_list->view()->tileModel();
        // The index is checked against the rows the model holds now, and one outside them is
        // ignored; the id is then taken from the row itself.
        if (row >= 0 && row < rows->rowCount()) {
            startTask(this, remove(rows->rowAt(row).key.toLongLong()));  // the key is its id
        }
    });
    column->addWidget(m_list, 1);
    // The content and the add button start hidden, so the sentence asking for staff is what shows
    // until showStaff finds a member.
    m_content->hide();
    layout->addWidget(m_content, 1);
    connect(m_staffBox, &QComboBox::currentIndexChanged, this, [this] {
        // Stored before reload starts, because reload compares m_selected with the listed member
        // at once to decide whether to show progress.
        m_selected = m_staffBox->currentData().toLongLong();
        startTask(this, reload());
    });

    m_add = new FloatingActionButton(AppIconName::Add, u"ثبت مرخصی"_s, this);
    m_add->setObjectName(u"addTimeOff"_s);
    m_add->hide();
    connect(m_add, &QPushButton::clicked, this, [this] { startTask(this, add()); });

    // Staff and time off each have their own request object, as reload runs the two reads one
    // after the other. Both must exist before the first reload below.
    m_staffRequest = new LatestRequest(this);
    m_listRequest = new LatestRequest(this);
    startTask(this, reload());
    SharedRefresh::attach(this, [this] { startTask(this, reload()); });
}

QString StaffTimeOffScreen::noStaffSentence() {
    return u"ابتدا پرسنل تعریف کنید."_s;
}

QString StaffTimeOffScreen::emptySentence() {
    return u"مرخصی یا عدم حضوری ثبت نشده است."_s;
}

std::pair<QDateTime, QDateTime> StaffTimeOffScreen::timeOffRange(const QDate& day, bool wholeDay,
                                                                 const QTime& from, const QTime& to) {
    // A whole day ends at the start of the next one, since the end is exclusive: time off on the
    // 10th runs from the start of the 10th to the start of the 11th. The from and to times are
    // ignored then.
    if (wholeDay) {
        return {startOfLocalDay(day), startOfLocalDay(day.addDays(1))};
    }
    return {QDateTime(day, from), QDateTime(day, to)};
}

QString StaffTimeOffScreen::subtitle(const Row& timeOff) {
    const QDateTime start = timeOf(timeOff, StaffTimeOffColumn::startAt);
    const QDateTime end = timeOf(timeOff, StaffTimeOffColumn::endAt);
    // The start date is left out because reload puts it in the card's title. The end carries its
    // own date, as a whole day off ends on the following day.
    return timeOfDay(start) + u" تا "_s + jalaliDate(end) + u" "_s + timeOfDay(end) + u" • "_s +
           rowText(timeOff, StaffTimeOffColumn::note);
}

void StaffTimeOffScreen::showProgressIfAnew() {
    // Does nothing while no member is selected, as on the very first reload, or when the member is
    // the one already listed, so a plain refresh keeps the rows on screen.
    if (m_selected && m_listing.anew(*m_selected)) {
        m_list->showProgress();
    }
}

QCoro::Task<> StaffTimeOffScreen::reload() {
    QPointer<StaffTimeOffScreen> self(this);
    // Another member chosen: the list shows only its progress from now on, not the time off of the
    // member before (whose delete buttons would still answer).
    showProgressIfAnew();
    // No staff, a failed read and a read still running all show the sentence that asks for staff.
    QCoro::Task<std::optional<Rows>> readingStaff = m_staffRequest->loadOrEmpty(
        [] { return AppDatabase::instance().run([](AppDatabase& db) { return StaffRoster(db).staff(); }); });
    const std::optional<Rows> staff = co_await std::move(readingStaff);
    // Without a result the page stays as it was. The screen is checked first because it may have
    // been closed during the read.
    if (!self || !staff) {
        co_return;
    }
    showStaff(*staff);
    if (staff->isEmpty()) {
        co_return;
    }
    // Safe to dereference: with a non-empty staff list, showStaff always leaves a member selected.
    // The copy ties the query and the listing to this member even if the selection changes during
    // the read.
    const qint64 member = *m_selected;
    // Checked a second time because showStaff may have just selected a member, on the first load
    // or when the earlier one is gone from the staff.
    showProgressIfAnew();
    QCoro::Task<> readingList = loadLatestOrEmpty(
        m_listRequest, [member](AppDatabase& db) { return StaffRoster(db).staffTimeOff(member); },
        [this, member](const Rows& rows) {
            QList<TileRow> cards;
            for (const Row& row : rows) {
                cards.append({.title = jalaliDate(timeOf(row, StaffTimeOffColumn::startAt)),
                              .subtitle = subtitle(row),
                              .buttonIcon = AppIconName::Close,
                              .buttonColor = AppTheme::current().error,
                              .buttonTip = u"حذف"_s,
                              .key = rowText(row, StaffTimeOffColumn::id)});
            }
            // m_listing learns the member only when the rows arrive, so until then a reload for
            // this member still counts as anew.
            m_list->setRows(std::move(cards), emptySentence(), m_listing.show(member));
        });
    co_await std::move(readingList);
}

void StaffTimeOffScreen::showStaff(const Rows& staff) {
    m_staff = staff;
    const bool any = !staff.isEmpty();
    m_bar->setTitle(any ? u"شیفت و مرخصی پرسنل"_s : u"مرخصی پرسنل"_s);
    m_noStaff->setVisible(!any);
    m_content->setVisible(any);
    m_add->setVisible(any);
    // m_selected is left alone here, so a member who is in the staff at a later read is selected
    // again.
    if (!any) {
        return;
    }
    // Keeps the selection while its id is still in the staff, else takes the first member: with
    // ids 3, 5 and 8, a selected 5 stays, but once 5 is gone the selection becomes 3.
    if (!m_selected || std::none_of(staff.begin(), staff.end(), [this](const Row& row) {
            return rowInt(row, StaffColumn::id) == *m_selected;
        })) {
        m_selected = rowInt(staff.first(), StaffColumn::id);
    }
    fillStaff(m_staffBox, staff, m_selected);
}

// The delete and the sync use only the id, so neither needs the screen; it is checked just before
// the list is read again.
QCoro::Task<> StaffTimeOffScreen::remove(qint64 id) {
    QPointer<StaffTimeOffScreen> self(this);
    auto deleting =
        AppDatabase::instance().run([id](AppDatabase& db) { StaffRoster(db).deleteStaffTimeOff(id); });
    co_await deleting;
    QCoro::Task<> synced = syncBookingPage();
    co_await std::move(synced);
    if (self) {
        QCoro::Task<> again = self->reload();
        co_await std::move(again);
    }
}

QCoro::Task<> StaffTimeOffScreen::add() {
    QPointer<StaffTimeOffScreen> self(this);
    const Rows staff = m_staff;
    auto* dialog = new FormDialog(u"مرخصی / عدم حضور"_s, this);
    dialog->setObjectName(u"timeOffDialog"_s);
    auto* member = new QComboBox(dialog);
    member->setObjectName(u"timeOffStaff"_s);
    fillStaff(member, staff, m_selected);
    dialog->addField(u"پرسنل"_s, member);

    // The dialog's inputs live as long as the dialog; the pickers write into them.
    auto* day = new QPushButton(dialog);
    day->setObjectName(u"timeOffDate"_s);
    day->setProperty("variant", u"outlined"_s);
    // The chosen date lives in this dynamic property and the button's text only displays it. The
    // picker opens on the property, and the value is read back from it once the dialog is
    // accepted.
    day->setProperty("date", Clock::now());
    day->setText(u"تاریخ: "_s + jalaliDate(Clock::now()));
    dialog->body()->addWidget(day);
    auto* wholeDay = new QCheckBox(u"مرخصی تمام روز"_s, dialog);
    wholeDay->setObjectName(u"wholeDay"_s);
    wholeDay->setChecked(true);
    dialog->body()->addWidget(wholeDay);
    auto timeButton = [dialog](const QString& name, const QString& lead, const QTime& time) {
        auto* button = new QPushButton(lead + timeText(time), dialog);
        button->setObjectName(name);
        button->setProperty("variant", u"outlined"_s);
        button->setProperty("time", time);
        // Matches the whole day box, which was ticked before its toggled handler was connected, so
        // that handler has not run to hide the time buttons.
        button->hide();
        dialog->body()->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, button, lead] {
            // The lambda captures nothing and takes its values as parameters: a coroutine keeps
            // its parameters in its own frame, while captures would vanish with this temporary
            // lambda at the first suspension. The QPointer turns null if the button is destroyed
            // while the picker is open.
            startTask(dialog, [](QPointer<QPushButton> target, QString text) -> QCoro::Task<> {
                QCoro::Task<std::optional<QTime>> picking =
                    showTimePicker(target, target->property("time").toTime());
                const std::optional<QTime> picked = co_await std::move(picking);
                if (picked && target) {
                    target->setProperty("time", *picked);
                    target->setText(text + timeText(*picked));
                }
            }(button, lead));
        });
        return button;
    };
    QPushButton* from = timeButton(u"timeOffFrom"_s, u"از "_s, QTime(9, 0));
    QPushButton* to = timeButton(u"timeOffTo"_s, u"تا "_s, QTime(21, 0));
    // Hiding the buttons keeps their times, so unticking the box again brings back what was picked
    // before.
    connect(wholeDay, &QCheckBox::toggled, dialog, [from, to](bool whole) {
        from->setVisible(!whole);
        to->setVisible(!whole);
    });
    connect(day, &QPushButton::clicked, dialog, [dialog, day] {
        startTask(dialog, [](QPointer<QPushButton> target) -> QCoro::Task<> {
            QCoro::Task<std::optional<QDateTime>> picking =
                showJalaliDatePickerSimple(target, target->property("date").toDateTime());
            const std::optional<QDateTime> picked = co_await std::move(picking);
            if (picked && target) {
                target->setProperty("date", *picked);
                target->setText(u"تاریخ: "_s + jalaliDate(*picked));
            }
        }(day));
    });
    auto* note = new QLineEdit(dialog);
    note->setObjectName(u"timeOffNote"_s);
    dialog->addField(u"توضیح"_s, note);
    dialog->setButtons(u"ثبت"_s, u"انصراف"_s);

    QCoro::Task<bool> asking = accepted(this, dialog);
    const bool chosen = co_await std::move(asking);
    if (!chosen || !self) {
        co_return;
    }
    const qint64 staffId = member->currentData().toLongLong();
    const auto range = timeOffRange(day->property("date").toDateTime().date(), wholeDay->isChecked(),
                                    from->property("time").toTime(), to->property("time").toTime());
    const QString description = note->text().trimmed();
    // The error is kept as text so that the check for a living screen comes before the snack bar
    // is shown on it.
    std::optional<QString> failure;
    try {
        auto adding = AppDatabase::instance().run([staffId, range, description](AppDatabase& db) {
            return StaffRoster(db).addStaffTimeOff(staffId, range.first, range.second, description);
        });
        co_await adding;
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        showSnackBar(self, *failure);
        co_return;
    }
    // Moves the page to the member the entry was added for, who may differ from the one listed
    // before; reload then selects that member in the box.
    m_selected = staffId;
    QCoro::Task<> again = reload();
    co_await std::move(again);
    // Runs after the list is read, so the new entry does not wait for the sync to appear.
    QCoro::Task<> synced = syncBookingPage();
    co_await std::move(synced);
}
