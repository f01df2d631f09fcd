/*
 * Lists the staff and carries out what is chosen for one of them. reload reads the roster and
 * showStaff turns it into tiles, keeping m_staff in the same order, so that a row number from the
 * list finds its member. A card click goes to open, a menu entry to choose, which starts the
 * coroutine for that entry. Adding, editing and switching a member's activity lead back to reload,
 * so the list is redrawn from the database instead of being patched in place.
 */
#include "screens/staff/staff_screen.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "data/app_database.h"
#include "data/staff_records.h"
#include "screens/staff/new_staff_dialog.h"
#include "screens/staff/staff_account_screen.h"
#include "screens/staff/staff_commission_screen.h"
#include "screens/staff/staff_edit_dialog.h"
#include "screens/staff/staff_performance_screen.h"
#include "services/mode_context.h"
#include "ui/app_bar.h"
#include "ui/dialog_write.h"
#include "ui/dialogs.h"
#include "ui/floating_action_button.h"
#include "ui/latest_request.h"
#include "ui/navigator.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/snack_bar.h"
#include "ui/tile_list.h"

using namespace Qt::StringLiterals;

namespace {

// The name is taken by value because a coroutine keeps its own copy of such a parameter, while a
// reference could outlive the caller's temporary text. The screen is used only before the wait.
QCoro::Task<> openPerformance(QWidget* screen, qint64 id, QString name) {
    if (Navigator* navigator = Navigator::of(screen)) {
        QCoro::Task<QVariant> closed = navigator->push(new StaffPerformanceScreen(id, name));
        co_await std::move(closed);
    }
}

}  // namespace

StaffScreen::StaffScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* layout = addPageFrame(this, u"پرسنل"_s);

    m_list = new TileList(this);
    m_list->setObjectName(u"staffPlaceholder"_s);
    layout->addWidget(m_list, 1);
    connect(m_list, &TileList::rowClicked, this, [this](int row) { open(m_staff.at(row)); });
    connect(m_list, &TileList::menuChosen, this,
            [this](int row, const QString& value) { choose(m_staff.at(row), value); });

    auto* addButton = new FloatingActionButton(AppIconName::Add, u"پرسنل جدید"_s, this);
    addButton->setObjectName(u"newStaffButton"_s);
    connect(addButton, &QPushButton::clicked, this, [this] { startTask(this, add()); });

    // Created before the first reload, which passes it to loadLatest.
    m_request = new LatestRequest(this);
    // Only the first load shows its progress: a list read again stays in the user's hands.
    m_list->showProgress();
    startTask(this, reload());
    SharedRefresh::attach(this, [this] { startTask(this, reload()); });
}

QString StaffScreen::emptySentence() {
    return u"هنوز پرسنلی ثبت نشده است."_s;
}

// Rent and fixed salary are tested by name and every other type reads as commission: a
// commissionValue of 40 becomes "پورسانت 40٪". The amounts are the row's own text, with no
// formatting by toman.
QString StaffScreen::payModelText(const Row& staff) {
    const QString type = rowText(staff, StaffColumn::workType);
    if (type == WorkType::rent) {
        return u"اجاره صندلی "_s + rowText(staff, StaffColumn::monthlyRent) + u" تومان"_s;
    }
    if (type == WorkType::fixed) {
        return u"حقوق ثابت "_s + rowText(staff, StaffColumn::fixedSalary) + u" تومان"_s;
    }
    return u"پورسانت "_s + rowText(staff, StaffColumn::commissionValue) + u"٪"_s;
}

QCoro::Task<> StaffScreen::reload() {
    return loadLatest(
        m_request, [](AppDatabase& db) { return StaffRoster(db).staff(); },
        [this](const Rows& staff) { showStaff(staff); },
        [this](const QString& failure) { m_list->showError(u"خطا در دریافت پرسنل: "_s + failure); });
}

void StaffScreen::showStaff(const Rows& staff) {
    // Kept in step with the tiles built below, one row per member and in the same order. Skipping
    // or sorting members in the loop would make a click act on the wrong one.
    m_staff = staff;
    QList<TileRow> rows;
    rows.reserve(staff.size());
    // Only the shared account edits a member's details and pay.
    const bool editable = ModeContext::current().mode() == AppMode::SharedAccount;
    for (const Row& member : staff) {
        QList<TileMenuEntry> menu;
        if (editable) {
            menu.append({u"edit"_s, u"ویرایش پرسنل"_s});
        }
        menu.append({u"account"_s, u"حساب و تسویه"_s});
        // Per-service commissions are offered only to members paid by percent; rent and salary
        // members do not get the entry.
        if (rowText(member, StaffColumn::workType) == WorkType::percent) {
            menu.append({u"commission"_s, u"پورسانت اختصاصی خدمات"_s});
        }
        // Each entry says what it sets: an open menu shows its row as read again, and the entry
        // chosen does what it read then.
        menu.append(rowInt(member, StaffColumn::active) == 1
                        ? TileMenuEntry{u"deactivate"_s, u"غیرفعال کردن"_s}
                        : TileMenuEntry{u"activate"_s, u"فعال کردن"_s});
        rows.append({.title = rowText(member, StaffColumn::name),
                     .subtitle = payModelText(member),
                     .avatar = AppIconName::Badge,
                     .menu = menu,
                     .key = rowText(member, StaffColumn::id)});
    }
    m_list->setRows(std::move(rows), emptySentence());
}

void StaffScreen::open(const Row& member) {
    startTask(this,
              openPerformance(this, rowInt(member, StaffColumn::id), rowText(member, StaffColumn::name)));
}

// The values are the ones showStaff puts in the menu, so an entry added there needs a branch here;
// an unknown value does nothing. Both activity entries share setActive, "deactivate" arriving as
// active = false.
void StaffScreen::choose(const Row& member, const QString& value) {
    if (value == u"edit"_s) {
        startTask(this, edit(member));
    } else if (value == u"account"_s) {
        startTask(this, openAccount(member));
    } else if (value == u"commission"_s) {
        startTask(this, openCommission(member));
    } else if (value == u"activate"_s || value == u"deactivate"_s) {
        startTask(this, setActive(member, value == u"activate"_s));
    }
}

QCoro::Task<> StaffScreen::add() {
    QPointer<StaffScreen> self(this);
    auto* dialog = new NewStaffDialog(this);
    QCoro::Task<bool> asked = accepted(this, dialog);
    if (!co_await std::move(asked)) {
        co_return;
    }
    // Two kinds of failure end up in this one text: member() throwing while it reads the dialog,
    // and the write itself failing. In the first case member stays empty and nothing is written.
    std::optional<QString> failure;
    std::optional<NewStaffMember> member;
    try {
        member = dialog->member();
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (member) {
        // The job gets its own copy of the new member, as it runs apart from this coroutine's
        // local variables.
        QCoro::Task<std::optional<QString>> written = writeThenReload(
            this, [member = *member](AppDatabase& db) { StaffRoster(db).addStaff(member); },
            [this] { startTask(this, reload()); });
        failure = co_await std::move(written);
    }
    // The write can finish after the screen is gone, and then there is nowhere to show the
    // message.
    if (failure && self) {
        showSnackBar(this, u"ثبت انجام نشد: "_s + *failure);
    }
}

QCoro::Task<> StaffScreen::edit(Row staff) {
    QPointer<StaffScreen> self(this);
    // The dialog saves before it closes as accepted.
    QCoro::Task<bool> saved = accepted(this, new StaffEditDialog(staff, this));
    // The order matters: the left side waits for the dialog first, so self is looked at only
    // afterwards and tells whether the screen outlived it. A cancelled dialog changes nothing and
    // reads nothing.
    if (co_await std::move(saved) && self) {
        startTask(this, reload());
    }
}

// The row is taken by value because a reload during the confirmation can replace m_staff, and the
// id is read from the row after that wait.
QCoro::Task<> StaffScreen::setActive(Row staff, bool active) {
    QPointer<StaffScreen> self(this);
    // Only ending a monthly contract is confirmed. Activating a member, or deactivating one paid
    // by percent, goes straight to the write.
    if (!active && rowText(staff, StaffColumn::workType) != WorkType::percent) {
        const QString title = u"غیرفعال کردن پرسنل"_s;
        const QString text =
            u"قرارداد ماهانه تا پایان امروز محاسبه میشود و مانده قبلی باقی میماند. برای فعالسازی مجدد باید قرارداد جدید ثبت کنید."_s;
        QCoro::Task<bool> asked =
            confirmAction(this, title, text, u"غیرفعال کردن"_s, u"انصراف"_s, Consequence::Irreversible);
        const bool confirmed = co_await std::move(asked);
        // Stops on a refusal and also when the screen was destroyed while the question was open,
        // since the write below needs it.
        if (!confirmed || !self) {
            co_return;
        }
    }
    const qint64 id = rowInt(staff, StaffColumn::id);
    // The job captures the id and the wanted state, not a toggle, so it sets what the chosen entry
    // said even if the member has changed since the list was read.
    QCoro::Task<std::optional<QString>> written = writeThenReload(
        this, [id, active](AppDatabase& db) { StaffRoster(db).setStaffActive(id, active); },
        [this] { startTask(this, reload()); });
    const std::optional<QString> failure = co_await std::move(written);
    // The store's refusal (the member already stands so) says why, and the list shows how the member
    // stands; any other failure shows no message, the list as it was.
    if (failure && self && failure->startsWith(AppError::prefix(AppError::Kind::State))) {
        showSnackBar(this, withoutStatePrefix(*failure));
        startTask(this, reload());
    }
}

QCoro::Task<> StaffScreen::openAccount(Row staff) {
    QPointer<StaffScreen> self(this);
    Navigator* navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    QCoro::Task<QVariant> closed = navigator->push(
        new StaffAccountScreen(rowInt(staff, StaffColumn::id), rowText(staff, StaffColumn::name)));
    co_await std::move(closed);
    // Returning from the account reads the list again, unlike returning from the performance or
    // commission page; the check is needed because the screen may be gone by then.
    if (self) {
        startTask(this, reload());
    }
}

// Touches nothing of the screen after the wait, so it holds no QPointer; without a navigator it
// simply ends.
QCoro::Task<> StaffScreen::openCommission(Row staff) {
    if (Navigator* navigator = Navigator::of(this)) {
        QCoro::Task<QVariant> closed = navigator->push(
            new StaffCommissionScreen(rowInt(staff, StaffColumn::id), rowText(staff, StaffColumn::name)));
        co_await std::move(closed);
    }
}
