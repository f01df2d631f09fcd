/*
 * Collects the details of a new staff member and turns them into a NewStaffMember, without storing
 * anything itself. A single amount field serves every work type: showType changes its caption and
 * hides the contract part for percentage staff, and member puts the number into the field that
 * fits the type. The contract's start date is kept in m_contractStart, with the button's text
 * following it.
 */
#include "screens/staff/new_staff_dialog.h"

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
#include "ui/icons.h"
#include "ui/jalali_date_picker.h"
#include "ui/label_tables.h"
#include "ui/number_fields.h"
#include "ui/screen_tasks.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

NewStaffDialog::NewStaffDialog(QWidget* parent)
    : FormDialog(u"پرسنل جدید"_s, parent), m_contractStart(staffDate(Clock::now())) {
    setObjectName(u"newStaffDialog"_s);
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"staffName"_s);
    m_phone = new QLineEdit(this);
    m_phone->setObjectName(u"staffPhone"_s);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_type = new QComboBox(this);
    m_type->setObjectName(u"staffWorkType"_s);
    for (const CodeLabel& type : workTypes()) {
        // The code travels as the item's data, so the logic compares codes and the visible label
        // can change freely.
        m_type->addItem(type.label, type.code);
    }
    m_amount = new QLineEdit(u"0"_s, this);
    m_amount->setObjectName(u"staffAmount"_s);
    markNumberField(m_amount);

    addField(u"نام"_s, m_name);
    addField(u"شماره تماس"_s, m_phone);
    addField(u"نوع همکاری"_s, m_type);
    // The caption stays empty until showType fills it at the end of the constructor.
    m_amountCaption = addField(QString(), m_amount);

    m_contract = new QWidget(this);
    auto* contract = new QVBoxLayout(m_contract);
    contract->setContentsMargins(0, 0, 0, 0);
    contract->setSpacing(6);
    m_contractButton = new QPushButton(m_contract);
    m_contractButton->setObjectName(u"contractStartButton"_s);
    m_contractButton->setProperty("variant", u"outlined"_s);
    m_contractButton->setIcon(appIcon(AppIconName::CalendarMonth, AppTheme::current().primary));
    // Push buttons in a dialog are auto-default in Qt; without this, Enter could open the date
    // picker.
    m_contractButton->setAutoDefault(false);
    contract->addWidget(m_contractButton);
    auto* due = new QLabel(u"سررسید پایان ماه شمسی؛ ماه ناقص به نسبت روز محاسبه میشود."_s, m_contract);
    due->setProperty("role", u"smallNote"_s);
    due->setWordWrap(true);
    contract->addWidget(due);
    body()->addWidget(m_contract);

    // Made after the contract button it follows, so Tab reaches them in the order shown.
    m_note = makeNoteField(2, this);
    m_note->setObjectName(u"staffNote"_s);
    addField(u"یادداشت"_s, m_note);
    setButtons(u"ذخیره"_s, u"انصراف"_s);
    setMinimumWidth(400);

    // Connected after the list is filled: adding the first item changes the current index, and
    // showType would then run before the caption and contract part exist. Since that first change
    // goes unheard, showType is called directly below.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { showType(); });
    connect(m_contractButton, &QPushButton::clicked, this, [this] { startTask(this, pickContractStart()); });
    showType();
    showContractStart();
}

QString NewStaffDialog::workType() const {
    return m_type->currentData().toString();
}

// Reads the amount both as a real and as a whole number. A percentage needs only the real one, so
// 12.5 can be a commission, while the other types also need the whole one. It throws before
// filling anything, so no half-made member is returned. For rent with 3000000 typed, monthlyRent
// is 3000000, commission and salary are 0 and the contract date is set.
NewStaffMember NewStaffDialog::member() const {
    const QString type = workType();
    const std::optional<double> real = readStaffNumber(m_amount->text());
    const std::optional<qint64> whole = readTypedAmount(m_amount->text());
    if (!real || (type != WorkType::percent && !whole)) {
        throw AppError::state(u"درصد یا مبلغ واردشده معتبر نیست."_s);
    }
    NewStaffMember member;
    member.name = m_name->text().trimmed();
    member.phone = m_phone->text().trimmed();
    member.note = m_note->toPlainText().trimmed();
    member.workType = type;
    member.commissionValue = type == WorkType::percent ? *real : 0;
    member.monthlyRent = type == WorkType::rent ? *whole : 0;
    member.fixedSalary = type == WorkType::fixed ? *whole : 0;
    if (type != WorkType::percent) {
        member.contractStart = m_contractStart;
    }
    return member;
}

// Hiding the contract part leaves m_contractStart alone, so a picked date is still there when the
// user switches back from percentage.
void NewStaffDialog::showType() {
    const QString type = workType();
    m_amountCaption->setText(type == WorkType::percent ? u"درصد پورسانت"_s
                             : type == WorkType::rent  ? u"اجاره ماهانه صندلی (تومان)"_s
                                                       : u"مبلغ ماهانه (تومان)"_s);
    m_contract->setVisible(type != WorkType::percent);
}

void NewStaffDialog::showContractStart() {
    m_contractButton->setText(u"شروع قرارداد: "_s + jalaliDate(m_contractStart));
}

// The dialog may be destroyed while the picker is open, hence the guard. Without a picked date,
// the old one and the button's text stay.
QCoro::Task<> NewStaffDialog::pickContractStart() {
    QPointer<NewStaffDialog> self(this);
    const std::optional<QDateTime> picked = co_await showJalaliDatePickerSimple(this, m_contractStart);
    if (self && picked) {
        m_contractStart = *picked;
        showContractStart();
    }
}
