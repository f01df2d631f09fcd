#include "screens/staff/staff_screen.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "data/app_database.h"
#include "data/staff_records.h"
#include "screens/staff/new_staff_dialog.h"
#include "screens/unbuilt_section_page.h"
#include "ui/app_bar.h"
#include "ui/card_list.h"
#include "ui/dialogs.h"
#include "ui/floating_action_button.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/snack_bar.h"

using namespace Qt::StringLiterals;

StaffScreen::StaffScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* layout = addPageFrame(this, u"پرسنل"_s);

    m_list = new CardList(this);
    m_list->setObjectName(u"staffPlaceholder"_s);
    layout->addWidget(m_list, 1);

    auto* addButton = new FloatingActionButton(AppIconName::Add, u"پرسنل جدید"_s, this);
    addButton->setObjectName(u"newStaffButton"_s);
    connect(addButton, &QPushButton::clicked, this, [this] { startTask(this, add()); });

    m_request = new LatestRequest(this);
    startTask(this, reload());
    SharedRefresh::attach(this, [this] { startTask(this, reload()); });
}

QString StaffScreen::emptySentence() {
    return u"هنوز پرسنلی ثبت نشده است."_s;
}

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
    m_list->showProgress();
    return loadLatest(
        m_request, [](AppDatabase& db) { return StaffRoster(db).staff(); },
        [this](const Rows& staff) { showStaff(staff); },
        [this](const QString& failure) { m_list->showError(u"خطا در دریافت پرسنل: "_s + failure); });
}

void StaffScreen::showStaff(const Rows& staff) {
    QList<QWidget*> cards;
    for (const Row& member : staff) {
        const QString name = rowText(member, StaffColumn::name);
        auto* tile = new ListTile;
        tile->setObjectName(u"staffTile"_s);
        tile->setLeading(new Avatar(AppIconName::Badge));
        tile->setTitle(name);
        tile->setSubtitle(payModelText(member));
        auto* menu = new PopupMenuButton(tile);
        menu->addEntry(u"account"_s, u"حساب و تسویه"_s);
        if (rowText(member, StaffColumn::workType) == WorkType::percent) {
            menu->addEntry(u"commission"_s, u"پورسانت اختصاصی خدمات"_s);
        }
        menu->addEntry(u"toggle"_s,
                       rowInt(member, StaffColumn::active) == 1 ? u"غیرفعال کردن"_s : u"فعال کردن"_s);
        tile->setTrailing(menu);
        // The account, commission and performance screens are not built yet.
        connect(tile, &ListTile::clicked, this,
                [this, name] { startTask(this, openPage(u"عملکرد "_s + name)); });
        connect(menu, &PopupMenuButton::chosen, this, [this, member, name](const QString& value) {
            if (value == u"account"_s) {
                startTask(this, openAccount(member));
            } else if (value == u"commission"_s) {
                startTask(this, openPage(u"پورسانت خدمات • "_s + name));
            } else {
                startTask(this, toggle(member));
            }
        });
        cards.append(tile);
    }
    m_list->setCards(cards, emptySentence());
}

QCoro::Task<> StaffScreen::add() {
    QPointer<StaffScreen> self(this);
    auto* dialog = new NewStaffDialog(this);
    QCoro::Task<bool> asked = accepted(this, dialog);
    if (!co_await std::move(asked)) {
        co_return;
    }
    std::optional<QString> failure;
    std::optional<NewStaffMember> member;
    try {
        member = dialog->member();
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (member) {
        QCoro::Task<std::optional<QString>> written = writeThenReload(
            this, [member = *member](AppDatabase& db) { StaffRoster(db).addStaff(member); },
            [this] { startTask(this, reload()); });
        failure = co_await std::move(written);
    }
    if (failure && self) {
        showSnackBar(this, u"ثبت انجام نشد: "_s + *failure);
    }
}

QCoro::Task<> StaffScreen::toggle(Row staff) {
    QPointer<StaffScreen> self(this);
    const bool active = rowInt(staff, StaffColumn::active) == 1;
    if (active && rowText(staff, StaffColumn::workType) != WorkType::percent) {
        const QString title = u"غیرفعال کردن پرسنل"_s;
        const QString text =
            u"قرارداد ماهانه تا پایان امروز محاسبه میشود و مانده قبلی باقی میماند. برای فعالسازی مجدد باید قرارداد جدید ثبت کنید."_s;
        QCoro::Task<bool> asked = confirmAction(this, title, text, u"غیرفعال کردن"_s, u"انصراف"_s);
        const bool confirmed = co_await std::move(asked);
        if (!confirmed || !self) {
            co_return;
        }
    }
    const qint64 id = rowInt(staff, StaffColumn::id);
    // A failed change shows no message; the list stays as it was.
    QCoro::Task<std::optional<QString>> written = writeThenReload(
        this, [id, active](AppDatabase& db) { StaffRoster(db).setStaffActive(id, !active); },
        [this] { startTask(this, reload()); });
    co_await std::move(written);
}

QCoro::Task<> StaffScreen::openAccount(Row staff) {
    QPointer<StaffScreen> self(this);
    const QString title = u"حساب "_s + rowText(staff, StaffColumn::name);
    QCoro::Task<> closed = openPage(title);
    co_await std::move(closed);
    if (self) {
        startTask(this, reload());
    }
}

QCoro::Task<> StaffScreen::openPage(const QString& title) {
    if (Navigator* navigator = Navigator::of(this)) {
        QCoro::Task<QVariant> closed = navigator->push(new UnbuiltSectionPage(title));
        co_await std::move(closed);
    }
}
