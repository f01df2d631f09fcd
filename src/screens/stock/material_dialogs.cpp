/*
 * Builds the two stock forms and turns their typed text into the records the data layer takes. The
 * fields are created in each constructor and parsed only when item() or move() is called, through
 * readQuantity and readWholeAmount, which throw on text that does not read. A purchase and a
 * consumption share one dialog: the type given to the constructor decides which fields exist, and
 * move() tests the same type before touching them. The running purchase total is for display only
 * and counts unreadable text as zero, so half-typed numbers raise no error.
 */
#include "screens/stock/material_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>

#include "core/app_error.h"
#include "core/formatters.h"
#include "core/rounding.h"
#include "ui/number_fields.h"
#include "ui/right_to_left.h"

using namespace Qt::StringLiterals;

namespace {

QLineEdit* numberField(const QString& preset, const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(preset, parent);
    field->setObjectName(name);
    markNumberField(field);
    return field;
}

QLabel* note(const QString& text, QWidget* parent, const QString& role = u"note"_s) {
    auto* label = new QLabel(rightToLeftText(text), parent);
    // A note can hold a material's title, which is typed by the user. Plain text keeps a title
    // such as <b>x</b> as written instead of letting the label render it as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("role", role);
    return label;
}

}  // namespace

double readQuantity(const QString& text, const QString& field) {
    const std::optional<double> value = readStaffNumber(text);
    if (!value) {
        throw AppError::format(u"«%1» عدد معتبری نیست."_s.arg(field));
    }
    return *value;
}

// The counterpart of readQuantity for money: it stays in qint64 all the way, so a large sum loses
// no digits to a double.
qint64 readWholeAmount(const QString& text, const QString& field) {
    const std::optional<qint64> value = readTypedAmount(text);
    if (!value) {
        throw AppError::format(u"«%1» عدد صحیح معتبری نیست."_s.arg(field));
    }
    return *value;
}

NewMaterialDialog::NewMaterialDialog(QWidget* parent) : FormDialog(u"ماده / کالای جدید"_s, parent) {
    setObjectName(u"newMaterialDialog"_s);
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"materialName"_s);
    addField(u"نام"_s, m_name);
    m_unit = new QLineEdit(u"عدد"_s, this);
    m_unit->setObjectName(u"materialUnit"_s);
    addField(u"واحد؛ مثال گرم، میلیلیتر، عدد"_s, m_unit);
    m_stock = numberField(u"0"_s, u"openingStock"_s, this);
    addField(u"موجودی اولیه"_s, m_stock);
    m_minimum = numberField(u"0"_s, u"minimumStock"_s, this);
    addField(u"حداقل موجودی"_s, m_minimum);
    m_cost = numberField(u"0"_s, u"openingUnitCost"_s, this);
    addField(u"بهای هر واحد موجودی اولیه (تومان)"_s, m_cost);
    body()->addWidget(
        note(u"موجودی اولیه پرداخت جدید ثبت نمیکند. خرید جدید را با گزینه خرید / ورود ثبت کنید."_s, this));
    setButtons(u"ذخیره"_s, u"انصراف"_s);
    setMinimumWidth(420);
}

QString NewMaterialDialog::name() const {
    return m_name->text().trimmed();
}

// Reads the numbers from top to bottom, so with several unreadable ones the error names the first.
// The title and unit are only trimmed; the caller tests for an empty name through name(). The unit
// cost is read as a quantity, so it may have a fraction, while the purchase price in move() must
// be whole.
NewInventoryItem NewMaterialDialog::item() const {
    NewInventoryItem item;
    item.title = name();
    item.unit = m_unit->text().trimmed();
    item.stock = readQuantity(m_stock->text(), u"موجودی اولیه"_s);
    item.minStock = readQuantity(m_minimum->text(), u"حداقل موجودی"_s);
    item.buyPrice = readQuantity(m_cost->text(), u"بهای هر واحد موجودی اولیه (تومان)"_s);
    return item;
}

// A type other than InventoryMoveType::in gets the consumption form. The purchase widgets then
// keep the nullptr of their declarations, which updateTotal() and totalText() test for through
// m_total.
StockMoveDialog::StockMoveDialog(const Row& material, const QString& type, QWidget* parent)
    : FormDialog(type == InventoryMoveType::in ? u"ثبت خرید / ورود"_s : u"ثبت مصرف / خروج"_s, parent),
      m_itemId(rowInt(material, InventoryItemColumn::id)),
      m_type(type) {
    setObjectName(u"stockMoveDialog"_s);
    const QString unit = rowText(material, InventoryItemColumn::unit);
    body()->addWidget(note(rowText(material, InventoryItemColumn::title) + u" • موجودی فعلی: "_s +
                               quantityText(rowReal(material, InventoryItemColumn::stock)) + u" "_s + unit,
                           this, {}));
    m_quantity = numberField({}, u"moveQuantity"_s, this);
    addField(u"مقدار ("_s + unit + u")"_s, m_quantity);
    connect(m_quantity, &QLineEdit::textChanged, this, &StockMoveDialog::updateTotal);
    if (type == InventoryMoveType::in) {
        m_price = numberField(u"0"_s, u"unitPrice"_s, this);
        addField(u"قیمت هر واحد خرید (تومان)"_s, m_price);
        connect(m_price, &QLineEdit::textChanged, this, &StockMoveDialog::updateTotal);
        m_total = note({}, this, {});
        m_total->setObjectName(u"purchaseTotal"_s);
        body()->addWidget(m_total);
        // Starts blank, unlike the price with its preset 0, because the two mean different things:
        // blank is settled in full, 0 is bought on credit. A preset 0 would record an untouched
        // form as a debt.
        m_paidNow = numberField({}, u"paidNow"_s, this);
        addField(u"پرداخت الان (تومان)"_s, m_paidNow);
        body()->addWidget(note(u"خالی: تسویه کامل • صفر: خرید نسیه"_s, this, u"smallNote"_s));
        m_supplier = new QLineEdit(this);
        m_supplier->setObjectName(u"supplier"_s);
        addField(u"فروشنده (اختیاری)"_s, m_supplier);
        body()->addWidget(note(
            u"پرداخت خرید خودکار در حسابداری ثبت میشود؛ دوباره هزینه ثبت نکنید. بدهی باقیمانده در خریدها قابل تسویه است."_s,
            this));
        // textChanged fires only on later edits, so the total needs this first call to show a text
        // when the dialog opens.
        updateTotal();
    } else {
        body()->addWidget(
            note(u"برای مصرف دستی یا ضایعات؛ مصرف خدماتِ انجامشده خودکار ثبت میشود و نباید دوباره وارد شود."_s,
                 this));
    }
    m_note = new QLineEdit(this);
    m_note->setObjectName(u"moveNote"_s);
    addField(u"یادداشت"_s, m_note);
    setButtons(u"ثبت"_s, u"انصراف"_s);
    setMinimumWidth(420);
}

// For example 1.5 units at 333 toman make 499.5, shown as 500; an empty price makes the total 0.
qint64 StockMoveDialog::liveTotal(const QString& quantity, const QString& unitPrice) {
    const double amount =
        readStaffNumber(quantity).value_or(0) * double(readTypedAmount(unitPrice).value_or(0));
    // The product of two finite numbers can still overflow to infinity, which has no whole-number
    // form.
    if (!std::isfinite(amount)) {
        return 0;
    }
    try {
        return roundHalfAwayFromZero(amount);
    } catch (const AppError&) {
        return 0;  // beyond any sum; the store refuses it on save
    }
}

void StockMoveDialog::updateTotal() {
    // The label exists only in the purchase form and is created after the price field, so a set
    // m_total also guarantees a valid m_price.
    if (m_total) {
        m_total->setText(u"مبلغ کل خرید: "_s + toman(liveTotal(m_quantity->text(), m_price->text())));
    }
}

QString StockMoveDialog::totalText() const {
    return m_total ? m_total->text() : QString();
}

InventoryMove StockMoveDialog::move() const {
    InventoryMove move;
    move.itemId = m_itemId;
    move.type = m_type;
    move.quantity = readQuantity(m_quantity->text(), u"مقدار"_s);
    move.note = m_note->text().trimmed();
    // Must match the constructor's condition: in the consumption form these three fields are null
    // pointers.
    if (m_type == InventoryMoveType::in) {
        move.unitPrice = readWholeAmount(m_price->text(), u"قیمت هر واحد خرید (تومان)"_s);
        // A blank or all-space field leaves paidNow at its default, which stands for the full
        // amount; a typed 0 is stored as 0.
        if (!m_paidNow->text().trimmed().isEmpty()) {
            move.paidNow = readWholeAmount(m_paidNow->text(), u"پرداخت الان (تومان)"_s);
        }
        move.supplier = m_supplier->text();
    }
    return move;
}
