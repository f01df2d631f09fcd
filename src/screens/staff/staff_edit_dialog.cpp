/*
 * Edits a member's name, phone, note and one amount, which is a rent, a salary or a commission
 * percent depending on the work type. The constructor picks the column and caption to match and
 * adds a date row for active monthly members, whose new amount applies from a chosen day. submit()
 * is registered with the form as its save step: it checks the amount, runs the update on the
 * database and returns whether it succeeded. A refusal is shown in the dialog, with the typed
 * answers still there.
 */
#include "screens/staff/staff_edit_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <cmath>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "core/staff_contract.h"
#include "data/app_database.h"
#include "data/staff_accounting.h"
#include "ui/icons.h"
#include "ui/jalali_date_picker.h"
#include "ui/number_fields.h"
#include "ui/screen_tasks.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

QLabel* helpLine(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text is set explicitly because a QLabel otherwise guesses from the content whether to
    // treat it as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setProperty("role", u"smallNote"_s);
    label->setWordWrap(true);
    return label;
}

// The refusal as the dialog shows it: the sentence without its type prefix.
QString refusalText(const std::exception& error) {
    QString text = errorText(error);
    // The state and argument prefixes are cut; an error of another kind keeps its own.
    for (AppError::Kind kind : {AppError::Kind::State, AppError::Kind::Argument}) {
        text = withoutLeading(text, AppError::prefix(kind));
    }
    return text;
}

}  // namespace

// The id and work type are copied out of the row, since submit() needs them after the reference
// has ended. The change date starts at today and is sent with the update even when no date row is
// shown.
StaffEditDialog::StaffEditDialog(const Row& staff, QWidget* parent)
    : FormDialog(u"ویرایش پرسنل"_s, parent),
      m_staffId(rowInt(staff, StaffColumn::id)),
      m_workType(rowText(staff, StaffColumn::workType)),
      m_changeDate(staffDate(Clock::now())) {
    setObjectName(u"staffEditDialog"_s);
    const bool monthly = m_workType == WorkType::fixed || m_workType == WorkType::rent;
    const bool active = rowInt(staff, StaffColumn::active) == 1;

    m_name = new QLineEdit(rowText(staff, StaffColumn::name), this);
    m_name->setObjectName(u"staffName"_s);
    m_phone = new QLineEdit(rowText(staff, StaffColumn::phone), this);
    m_phone->setObjectName(u"staffPhone"_s);
    // A hint for on-screen keyboards; it does not check what is typed.
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    const QStringView amountColumn = m_workType == WorkType::rent    ? StaffColumn::monthlyRent
                                     : m_workType == WorkType::fixed ? StaffColumn::fixedSalary
                                                                     : StaffColumn::commissionValue;
    m_amount = new QLineEdit(rowText(staff, amountColumn), this);
    m_amount->setObjectName(u"staffAmount"_s);
    markNumberField(m_amount);

    addField(u"نام"_s, m_name);
    addField(u"شماره تماس"_s, m_phone);
    addField(m_workType == WorkType::rent    ? u"اجاره ماهانه صندلی (تومان)"_s
             : m_workType == WorkType::fixed ? u"حقوق ماهانه (تومان)"_s
                                             : u"درصد پورسانت"_s,
             m_amount);
    // An inactive or percent member gets no date row, which is why submit() tests m_pickDate
    // before using it.
    if (monthly && active) {
        auto* row = new QHBoxLayout;
        m_dateText = new QLabel(this);
        m_dateText->setObjectName(u"changeDate"_s);
        m_dateText->setTextFormat(Qt::PlainText);
        m_pickDate = new QToolButton(this);
        m_pickDate->setObjectName(u"pickChangeDate"_s);
        m_pickDate->setToolTip(u"انتخاب تاریخ"_s);
        m_pickDate->setIcon(appIcon(AppIconName::CalendarMonth, AppTheme::current().primary));
        row->addWidget(m_dateText, 1);
        row->addWidget(m_pickDate);
        body()->addLayout(row);
        connect(m_pickDate, &QToolButton::clicked, this, [this] { startTask(this, pickChangeDate()); });
        showChangeDate();
    }
    body()->addWidget(helpLine(
        !monthly
            ? u"درصد جدید برای نوبتهای جدید است؛ پورسانت نوبتهای ثبتشده و درصد اختصاصی هر خدمت تغییر نمیکند."_s
        : active
            ? u"حقوق یا اجاره قبلی تا پیش از تاریخ انتخابی حفظ میشود و مبلغ جدید از آن تاریخ محاسبه میشود."_s
            : u"مبلغ پیشفرض ویرایش میشود؛ برای شروع مجدد همکاری، پرسنل را فعال و قرارداد جدید ثبت کنید."_s,
        this));
    // Made after the date row it follows, so Tab reaches them in the order shown.
    m_note = makeNoteField(2, this);
    m_note->setObjectName(u"staffNote"_s);
    m_note->setPlainText(rowText(staff, StaffColumn::note));
    addField(u"یادداشت"_s, m_note);
    setButtons(u"ذخیره تغییرات"_s, u"انصراف"_s);
    setMinimumWidth(400);
    setSubmit([this] { return submit(); });
}

void StaffEditDialog::showChangeDate() {
    m_dateText->setText(u"اعمال مبلغ جدید از: "_s + jalaliDate(m_changeDate));
}

// The calendar opens on the day chosen last, not on today. An empty answer keeps that day.
QCoro::Task<> StaffEditDialog::pickChangeDate() {
    QPointer<StaffEditDialog> self(this);
    QCoro::Task<std::optional<QDateTime>> picking = showJalaliDatePickerSimple(this, m_changeDate);
    const std::optional<QDateTime> picked = co_await std::move(picking);
    if (self && picked) {
        m_changeDate = *picked;
        showChangeDate();
    }
}

QCoro::Task<bool> StaffEditDialog::submit() {
    QPointer<StaffEditDialog> self(this);
    // Clears the message of an earlier attempt, so it does not stand beside a new result.
    setError({});
    // The same text is read in two ways: as a real number for the percent, where fractions are
    // allowed, and as a whole amount for a salary or rent.
    const std::optional<double> real = readStaffNumber(m_amount->text());
    const std::optional<qint64> whole = readTypedAmount(m_amount->text());
    // Shared by both branches: a number was read, it is finite and it is not negative. The percent
    // branch relies on this before it dereferences the number to test the upper limit, so 12.5 and
    // 100 pass, while 100.5 and -1 are refused.
    const bool readable = real && std::isfinite(*real) && *real >= 0;
    if (m_workType == WorkType::fixed || m_workType == WorkType::rent) {
        if (!readable || !whole) {
            setError(u"مبلغ معتبر و بدون اعشار وارد کنید."_s);
            co_return false;
        }
    } else if (!readable || *real > 100) {
        setError(u"درصد باید بین صفر و ۱۰۰ باشد."_s);
        co_return false;
    }
    const bool monthly = m_workType == WorkType::fixed || m_workType == WorkType::rent;
    // The figure that does not apply to the work type is sent as 0: a salary of 9000000 goes out
    // with a percent of 0, and a percent of 40 with a monthly amount of 0. The action takes its
    // own copy, so later typing cannot change what is being saved.
    const StaffUpdate update{.staffId = m_staffId,
                             .name = m_name->text(),
                             .phone = m_phone->text(),
                             .note = m_note->toPlainText(),
                             .commissionPercent = monthly ? 0 : *real,
                             .monthlyAmount = monthly ? *whole : 0,
                             .changeDate = m_changeDate};
    // The date row waits with the buttons.
    if (m_pickDate) {
        m_pickDate->setEnabled(false);
    }
    std::optional<QString> refusal;
    try {
        QFuture<void> saving = AppDatabase::instance().run(
            [update](AppDatabase& db) { StaffAccounting(db).updateStaff(update); });
        co_await std::move(saving);
    } catch (const std::exception& error) {
        // Just the text is kept here; showing it waits until the dialog is known to exist.
        refusal = refusalText(error);
    }
    // The dialog may have been destroyed during the save. The false returned then says nothing
    // about whether the update was written.
    if (!self) {
        co_return false;
    }
    // Enabled again after success and refusal alike, so another day can be picked before a second
    // attempt.
    if (m_pickDate) {
        m_pickDate->setEnabled(true);
    }
    if (refusal) {
        setError(*refusal);
    }
    co_return !refusal;
}
