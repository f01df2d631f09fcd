/*
 * Lists the services with one member's commission on them and lets a click on a card change it.
 * reload() reads the rows, showRows() hands them to the card list, and commissionTile() connects a
 * card to edit(). That coroutine waits for a CommissionDialog, turns the answers into a
 * StaffServiceCommission, writes it and has the list read again. A null commission type in a row
 * stands for the member's general commission, and both the card text and the dialog's starting
 * mode depend on it.
 */
#include "screens/staff/staff_commission_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "core/app_error.h"
#include "core/formatters.h"
#include "core/number_display.h"
#include "data/staff_records.h"
#include "ui/app_bar.h"
#include "ui/card_list.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/number_fields.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/snack_bar.h"

using namespace Qt::StringLiterals;

namespace {

// Item data for the mode box alone; neither code is written to the record that edit() saves.
const QString kDefault = u"default"_s;
const QString kCustom = u"custom"_s;

}  // namespace

StaffCommissionScreen::StaffCommissionScreen(qint64 staffId, const QString& name, QWidget* parent)
    : QWidget(parent), m_staffId(staffId) {
    QVBoxLayout* layout = addPageFrame(this, u"پورسانت خدمات • "_s + name);
    m_list = new CardList(this);
    m_list->setObjectName(u"commissionList"_s);
    // The sentence stands there while the rows load.
    m_list->showEmpty(emptySentence());
    layout->addWidget(m_list, 1);
    m_request = new LatestRequest(this);
    startTask(this, reload());
    // A change of the shared data reads the rows again, not just redraws them, as the screen keeps
    // no copy of its own.
    SharedRefresh::attach(this, [this] { startTask(this, reload()); });
}

QString StaffCommissionScreen::emptySentence() {
    return u"ابتدا خدمات سالن را تعریف کنید."_s;
}

// The type decides how the value reads. Null means no override, so the value is not looked at;
// fixed shows it as an amount of money; anything else shows it as a percent.
QString StaffCommissionScreen::commissionText(const Row& row) {
    const QVariant type = row.value(StaffServiceCommissionColumn::commissionType);
    if (type.isNull()) {
        return u"پورسانت عمومی پرسنل"_s;
    }
    const QVariant value = row.value(StaffServiceCommissionColumn::commissionValue);
    if (type.toString() == CommissionType::fixed) {
        return u"اختصاصی: "_s + toman(value.toDouble());
    }
    return u"اختصاصی: "_s + numberAsHeld(value) + u"٪"_s;
}

QCoro::Task<> StaffCommissionScreen::reload() {
    const qint64 staffId = m_staffId;
    return loadLatest(
        m_request, [staffId](AppDatabase& db) { return StaffRoster(db).staffServiceCommissions(staffId); },
        [this](const Rows& rows) { showRows(rows); },
        [this](const QString& failure) { m_list->showError(u"خطا در دریافت پورسانت خدمات: "_s + failure); });
}

// Both callbacks hold their own copy of the rows, because the list may call them after the
// reference passed in here has ended. The service id identifies a card from one load to the next.
void StaffCommissionScreen::showRows(const Rows& rows) {
    m_list->setCards(
        int(rows.size()), [this, rows](int index) { return commissionTile(rows.at(index)); }, emptySentence(),
        CardList::Place::Kept, {},
        [rows](int index) { return rowText(rows.at(index), StaffServiceCommissionColumn::serviceId); });
}

QWidget* StaffCommissionScreen::commissionTile(const Row& row) {
    auto* tile = new ListTile;
    tile->setObjectName(u"commissionTile"_s);
    tile->setTitle(rowText(row, StaffServiceCommissionColumn::title));
    tile->setSubtitle(rowText(row, StaffServiceCommissionColumn::category) + u" • "_s + commissionText(row));
    tile->setTrailingIcon(AppIconName::Tune, 22);
    // The row is captured by value, so the dialog opens with the values this card shows.
    connect(tile, &ListTile::clicked, this, [this, row] { startTask(this, edit(row)); });
    return tile;
}

// The row is taken by value on purpose: the coroutine is suspended while the dialog is open, and a
// reference could outlive the row it points to.
QCoro::Task<> StaffCommissionScreen::edit(Row row) {
    QPointer<StaffCommissionScreen> self(this);
    auto* dialog = new CommissionDialog(row, this);
    QCoro::Task<bool> asked = accepted(this, dialog);
    if (!co_await std::move(asked)) {
        co_return;
    }
    // In the default mode the type and value are left as constructed, so the record names just the
    // member and the service.
    StaffServiceCommission commission;
    commission.staffId = m_staffId;
    commission.serviceId = rowInt(row, StaffServiceCommissionColumn::serviceId);
    std::optional<QString> failure;
    if (dialog->custom()) {
        const std::optional<double> value = readStaffNumber(dialog->valueText());
        if (value) {
            commission.commissionType = dialog->type();
            commission.commissionValue = *value;
        } else {
            // An unreadable value takes the same way out as a refused write: it fills failure,
            // which skips the write and is shown at the end.
            failure = AppError::state(u"درصد یا مبلغ معتبر وارد کنید."_s).text();
        }
    }
    if (!failure) {
        QCoro::Task<std::optional<QString>> written = writeThenReload(
            this, [commission](AppDatabase& db) { StaffRoster(db).setStaffServiceCommission(commission); },
            [this] { startTask(this, reload()); });
        failure = co_await std::move(written);
    }
    // The failure shows whole, its kind's prefix included.
    if (failure && self) {
        showSnackBar(this, *failure);
    }
}

CommissionDialog::CommissionDialog(const Row& row, QWidget* parent)
    : FormDialog(rowText(row, StaffServiceCommissionColumn::title), parent) {
    setObjectName(u"commissionDialog"_s);
    const QVariant type = row.value(StaffServiceCommissionColumn::commissionType);
    m_mode = new QComboBox(this);
    m_mode->setObjectName(u"commissionMode"_s);
    m_mode->addItem(u"استفاده از پورسانت عمومی پرسنل"_s, kDefault);
    m_mode->addItem(u"پورسانت اختصاصی این خدمت"_s, kCustom);
    // The indexes follow the order of the addItem calls above, for this box and the type box
    // alike; reordering the items means changing these numbers too.
    m_mode->setCurrentIndex(type.isNull() ? 0 : 1);
    m_type = new QComboBox(this);
    m_type->setObjectName(u"commissionType"_s);
    m_type->addItem(u"درصدی"_s, CommissionType::percent);
    m_type->addItem(u"مبلغ ثابت"_s, CommissionType::fixed);
    // A service without an override starts on percent, as does a type other than fixed.
    m_type->setCurrentIndex(type.toString() == CommissionType::fixed ? 1 : 0);
    // Without an override the field starts at 0; otherwise it shows the stored number.
    m_value = new QLineEdit(
        type.isNull() ? u"0"_s : numberAsHeld(row.value(StaffServiceCommissionColumn::commissionValue)),
        this);
    m_value->setObjectName(u"commissionValue"_s);
    markNumberField(m_value);
    addField(u"روش محاسبه پورسانت"_s, m_mode);
    m_typeCaption = addField(u"نوع پورسانت"_s, m_type);
    m_valueCaption = addField(QString(), m_value);
    setButtons(u"ذخیره"_s, u"انصراف"_s);
    setMinimumWidth(400);
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this] { showMode(); });
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { showMode(); });
    // Called by hand because the starting indexes were set before the signals were connected. It
    // also gives the value field its first caption, which was added empty.
    showMode();
}

bool CommissionDialog::custom() const {
    return m_mode->currentData().toString() == kCustom;
}

QString CommissionDialog::type() const {
    return m_type->currentData().toString();
}

QString CommissionDialog::valueText() const {
    return m_value->text();
}

// Hides the fields without clearing them, so the typed value survives a switch to the general
// commission and back. The caption is set even while hidden, so it is right as soon as it appears.
void CommissionDialog::showMode() {
    const bool shown = custom();
    for (QWidget* widget : std::initializer_list<QWidget*>{m_typeCaption, m_type, m_valueCaption, m_value}) {
        widget->setVisible(shown);
    }
    m_valueCaption->setText(type() == CommissionType::fixed ? u"مبلغ (تومان)"_s : u"درصد"_s);
    // Hidden rows change the height the form needs, so the window is fitted to it again.
    adjustSize();
}
