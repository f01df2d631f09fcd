/*
 * Lists the staff with how each is paid, and lets the user add a member, switch one on or off and
 * open pages about them. The dialog only gathers answers and turns them into a record; the screen
 * writes that record through the database and reads the list again. The actions are coroutines
 * that can outlive the widgets they began on, so each one that touches the screen after a wait
 * first checks a QPointer to it. Reads pass through one shared request object, and failures come
 * back as exceptions that are turned into text.
 */
#include "screens/staff_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "core/staff_contract.h"
#include "data/app_database.h"
#include "data/staff_records.h"
#include "screens/unbuilt_section_page.h"
#include "ui/app_bar.h"
#include "ui/card_list.h"
#include "ui/dialogs.h"
#include "ui/floating_action_button.h"
#include "ui/jalali_date_picker.h"
#include "ui/label_tables.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"
#include "ui/number_fields.h"
#include "ui/silent_write.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

// The new-staff dialog: name, phone, work type, the amount its type asks for, for the monthly
// types the first contract's start day, and a note. Nothing is checked while it is open.
class NewStaffDialog : public FormDialog {
public:
    // The contract start begins as the current date. The two show methods run last because they
    // fill in widgets made earlier here: the amount's caption, the contract group and its date
    // button.
    explicit NewStaffDialog(QWidget* parent)
        : FormDialog(u"پرسنل جدید"_s, parent), m_contractStart(staffDate(Clock::now())) {
        setObjectName(u"newStaffDialog"_s);
        makeScrollable();
        m_name = new QLineEdit(this);
        m_name->setObjectName(u"staffName"_s);
        m_phone = new QLineEdit(this);
        m_phone->setObjectName(u"staffPhone"_s);
        m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        m_type = new QComboBox(this);
        m_type->setObjectName(u"staffWorkType"_s);
        for (const CodeLabel& type : workTypes()) {
            m_type->addItem(type.label, type.code);
        }
        m_amount = new QLineEdit(u"0"_s, this);
        m_amount->setObjectName(u"staffAmount"_s);
        m_note = makeNoteField(2, this);
        m_note->setObjectName(u"staffNote"_s);

        addField(u"نام"_s, m_name);
        addField(u"شماره تماس"_s, m_phone);
        addField(u"نوع همکاری"_s, m_type);
        // The caption starts empty and is kept, because showType rewrites it for the chosen work
        // type.
        m_amountCaption = addField(QString(), m_amount);

        m_contract = new QWidget(this);
        auto* contract = new QVBoxLayout(m_contract);
        contract->setContentsMargins(0, 0, 0, 0);
        contract->setSpacing(6);
        m_contractButton = new QPushButton(m_contract);
        m_contractButton->setObjectName(u"contractStartButton"_s);
        m_contractButton->setProperty("variant", u"outlined"_s);
        m_contractButton->setIcon(appIcon(AppIconName::CalendarMonth, AppTheme::current().primary));
        // Push buttons in a QDialog are auto-default, so without this Enter in a text field could
        // open the date picker.
        m_contractButton->setAutoDefault(false);
        contract->addWidget(m_contractButton);
        auto* due = new QLabel(u"سررسید پایان ماه شمسی؛ ماه ناقص به نسبت روز محاسبه میشود."_s, m_contract);
        due->setProperty("role", u"smallNote"_s);
        due->setWordWrap(true);
        contract->addWidget(due);
        body()->addWidget(m_contract);

        addField(u"یادداشت"_s, m_note);
        setButtons(u"ذخیره"_s, u"انصراف"_s);
        setMinimumWidth(400);

        // Connected only after the box is filled: the first addItem already changes the current
        // index, and showType would then run before the caption and contract group exist.
        connect(m_type, &QComboBox::currentIndexChanged, this, [this] { showType(); });
        connect(m_contractButton, &QPushButton::clicked, this, [this] { pickContractStart(); });
        showType();
        showContractStart();
    }

    // The code stored with the entry, not the label on show, is what gets compared and saved.
    QString workType() const { return m_type->currentData().toString(); }
    // The member the answers describe, or the state error when the amount cannot be read.
    NewStaffMember member() const {
        const QString type = workType();
        const QString amount = normalizeStaffNumber(m_amount->text());
        const std::optional<double> real = readRealNumber(amount);
        const std::optional<qint64> whole = readWholeNumber(amount);
        // A percentage only has to read as a real number, while the monthly types need a whole
        // amount too. Text that reads as a real number but not as a whole one is therefore
        // accepted for percent and refused for rent and fixed pay.
        if (!real || (type != WorkType::percent && !whole)) {
            throw AppError::state(u"درصد یا مبلغ واردشده معتبر نیست."_s);
        }
        NewStaffMember member;
        member.name = m_name->text().trimmed();
        member.phone = m_phone->text().trimmed();
        member.note = m_note->toPlainText().trimmed();
        member.workType = type;
        // At most one of the three amounts is filled, the one its type uses; the others are zero.
        // With rent and 5000 typed, monthlyRent is 5000 while commissionValue and fixedSalary are
        // 0.
        member.commissionValue = type == WorkType::percent ? *real : 0;
        member.monthlyRent = type == WorkType::rent ? *whole : 0;
        member.fixedSalary = type == WorkType::fixed ? *whole : 0;
        // A percent member leaves contractStart at its default, even if a day was picked before
        // the type was changed.
        if (type != WorkType::percent) {
            member.contractStart = m_contractStart;
        }
        return member;
    }

private:
    // Runs at construction and on each change of type. Any code other than percent and rent gets
    // the last caption, and only percent hides the contract group.
    void showType() {
        const QString type = workType();
        m_amountCaption->setText(type == WorkType::percent ? u"درصد پورسانت"_s
                                 : type == WorkType::rent ? u"اجاره ماهانه صندلی (تومان)"_s
                                                          : u"مبلغ ماهانه (تومان)"_s);
        m_contract->setVisible(type != WorkType::percent);
    }

    void showContractStart() { m_contractButton->setText(u"شروع قرارداد: "_s + jalaliDate(m_contractStart)); }

    // The dialog may be gone by the time the picker answers, hence the pointer check before any
    // member is touched. A picker closed without a choice keeps the earlier day.
    QCoro::Task<> pickContractStart() {
        QPointer<NewStaffDialog> self(this);
        const std::optional<QDateTime> picked = co_await showJalaliDatePickerSimple(this, m_contractStart);
        if (self && picked) {
            m_contractStart = *picked;
            showContractStart();
        }
    }

    QLineEdit* m_name;
    QLineEdit* m_phone;
    QComboBox* m_type;
    QLineEdit* m_amount;
    QLabel* m_amountCaption;
    QWidget* m_contract;
    QPushButton* m_contractButton;
    QPlainTextEdit* m_note;
    // Kept while the contract group is hidden, so going to percent and back shows the same day.
    QDateTime m_contractStart;
};

}  // namespace

StaffScreen::StaffScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* layout = addPageFrame(this, u"پرسنل"_s);

    m_list = new CardList(this);
    m_list->setObjectName(u"staffPlaceholder"_s);
    layout->addWidget(m_list, 1);

    auto* addButton = new FloatingActionButton(AppIconName::Add, u"پرسنل جدید"_s, this);
    addButton->setObjectName(u"newStaffButton"_s);
    connect(addButton, &QPushButton::clicked, this, [this] { add(); });

    // Must exist before reload, which loads through it.
    m_request = new LatestRequest(this);
    reload();
}

QString StaffScreen::emptySentence() {
    return u"هنوز پرسنلی ثبت نشده است."_s;
}

// Rent and fixed pay are named by their codes, and any other type reads as a commission. The
// amounts are the row's own text, with no digit grouping added here.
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

// Shows the progress state, then reads the roster through the shared request. The catch only keeps
// the error text, so that the list is touched after the check that the screen still exists.
QCoro::Task<> StaffScreen::reload() {
    QPointer<StaffScreen> self(this);
    m_list->showProgress();
    QFuture<Rows> work = AppDatabase::instance().run([](AppDatabase& db) { return StaffRoster(db).staff(); });
    std::optional<Rows> staff;
    std::optional<QString> failure;
    try {
        staff = co_await m_request->load(std::move(work));
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self) {
        co_return;
    }
    // When there is neither a failure nor a result, the list is left as it is.
    if (failure) {
        m_list->showError(u"خطا در دریافت پرسنل: "_s + *failure);
    } else if (staff) {
        showStaff(*staff);
    }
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
        // Only percent staff are offered the per-service commission entry.
        if (rowText(member, StaffColumn::workType) == WorkType::percent) {
            menu->addEntry(u"commission"_s, u"پورسانت اختصاصی خدمات"_s);
        }
        menu->addEntry(u"toggle"_s,
                       rowInt(member, StaffColumn::active) == 1 ? u"غیرفعال کردن"_s : u"فعال کردن"_s);
        tile->setTrailing(menu);
        // The account, commission and performance screens are not built yet.
        connect(tile, &ListTile::clicked, this, [this, name] { openPage(u"عملکرد "_s + name); });
        // The row and name are captured by value, as the rows passed in need not outlive this
        // call. Any value other than the two tested here toggles the member, so a new menu entry
        // needs its own branch before the last one.
        connect(menu, &PopupMenuButton::chosen, this, [this, member, name](const QString& value) {
            if (value == u"account"_s) {
                openAccount(member);
            } else if (value == u"commission"_s) {
                openPage(u"پورسانت خدمات • "_s + name);
            } else {
                toggle(member);
            }
        });
        cards.append(tile);
    }
    m_list->setCards(cards, emptySentence());
}

// Runs the dialog, reads its answers, writes the member and reloads. A failure to read the amount
// and a failure to write end in the same message, and the list is reloaded only on success.
QCoro::Task<> StaffScreen::add() {
    QPointer<StaffScreen> self(this);
    QPointer<NewStaffDialog> dialog = new NewStaffDialog(this);
    const int answer = co_await openDialog(dialog);
    if (!dialog) {
        co_return;
    }
    // This only schedules the deletion. The answers can still be read below because nothing is
    // awaited in between; a wait placed before that read could leave the dialog deleted.
    dialog->deleteLater();
    if (answer != QDialog::Accepted || !self) {
        co_return;
    }
    QString failure;
    std::optional<NewStaffMember> member;
    try {
        member = dialog->member();
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (member) {
        // The job owns a copy of the member, so it depends on neither the dialog nor the screen.
        QFuture<void> written = AppDatabase::instance().run(
            [member = *member](AppDatabase& db) { StaffRoster(db).addStaff(member); });
        try {
            co_await std::move(written);
        } catch (const std::exception& error) {
            failure = errorText(error);
        }
    }
    if (!self) {
        co_return;
    }
    if (!failure.isEmpty()) {
        showSnackBar(this, u"ثبت انجام نشد: "_s + failure);
    } else {
        reload();
    }
}

// Takes the row by value because it is read again after the question is answered. Only switching
// off someone on a monthly type asks first; percent staff and anyone being switched on go straight
// to the write.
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
    // The new state is the opposite of the one in the row on show: active 1 writes false, anything
    // else writes true.
    QFuture<void> written = AppDatabase::instance().run(
        [id, active](AppDatabase& db) { StaffRoster(db).setStaffActive(id, !active); });
    // A failed change shows no message; the list stays as it was.
    const bool saved = co_await finishedWithoutError(std::move(written));
    if (saved && self) {
        reload();
    }
}

// Reads the list again once the account page is closed, which the other two pages opened from a
// tile do not do.
QCoro::Task<> StaffScreen::openAccount(Row staff) {
    QPointer<StaffScreen> self(this);
    const QString title = u"حساب "_s + rowText(staff, StaffColumn::name);
    QCoro::Task<> closed = openPage(title);
    co_await std::move(closed);
    if (self) {
        reload();
    }
}

// Completes at once when there is no navigator. The title is a reference, possibly to a temporary
// of the caller, so it may be used only before the first wait; code that needs it later must copy
// it.
QCoro::Task<> StaffScreen::openPage(const QString& title) {
    if (Navigator* navigator = Navigator::of(this)) {
        QCoro::Task<QVariant> closed = navigator->push(new UnbuiltSectionPage(title));
        co_await std::move(closed);
    }
}
