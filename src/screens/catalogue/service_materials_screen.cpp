/*
 * Lists the materials one service can consume and lets the user set the quantity used each time it
 * is performed. reload() queries the rows and hands them to showMaterials(), which builds a note
 * and a tile per material; clicking a tile runs edit(), which asks through MaterialQuantityDialog,
 * writes the number and reloads after success. The screen keeps no copy of the rows itself: the
 * list's callbacks and the tiles hold their own, so each edit starts from the row its tile was
 * made from.
 */
#include "screens/catalogue/service_materials_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/formatters.h"
#include "core/rounding.h"
#include "data/app_database.h"
#include "data/inventory_accounting.h"
#include "ui/app_bar.h"
#include "ui/card_list.h"
#include "ui/dialog_write.h"
#include "ui/icons.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/number_fields.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

// Separates a quantity never set (nothing) from a stored number. The subtitle and the card shape
// then treat nothing and 0 alike, and the dialog prefills "0" for nothing.
std::optional<double> quantityOf(const Row& material) {
    const QVariant quantity = material.value(ServiceMaterialColumn::quantity);
    if (quantity.isNull()) {
        return std::nullopt;
    }
    return rowReal(material, ServiceMaterialColumn::quantity);
}

}  // namespace

ServiceMaterialsScreen::ServiceMaterialsScreen(qint64 serviceId, const QString& serviceTitle, QWidget* parent)
    : QWidget(parent), m_serviceId(serviceId) {
    QVBoxLayout* layout = addPageFrame(this, u"مواد مصرفی (اختیاری) • "_s + serviceTitle);
    m_list = new CardList(this);
    m_list->setObjectName(u"materialList"_s);
    // The sentence also stands until the first answer and when the query fails.
    m_list->showEmpty(emptySentence());
    layout->addWidget(m_list, 1);
    // The list and the request must both exist before the first reload(), which passes on the
    // request and ends in showMaterials() writing to the list.
    m_request = new LatestRequest(this);
    startTask(this, reload());
    SharedRefresh::attach(this, [this] { startTask(this, reload()); });
}

QString ServiceMaterialsScreen::emptySentence() {
    return u"تعریف مصرف مواد اختیاری است. بدون تعریف مواد، نوبت و تسویه انجام میشود و موجودی کسر نمیشود. "
           u"برای تعیین مصرف، ابتدا ماده را در بخش موجودی تعریف کنید."_s;
}

QString ServiceMaterialsScreen::noteSentence() {
    return u"تعیین مصرف مواد اختیاری است. فقط مقادیری که برای این خدمت مشخص کنید هنگام انجام خدمت از موجودی "
           u"کسر میشوند. مقدار صفر یا خالی یعنی بدون مصرف خودکار."_s;
}

QString ServiceMaterialsScreen::materialSubtitle(const Row& material) {
    const std::optional<double> quantity = quantityOf(material);
    // Unset, zero and negative quantities all read as no automatic use, the same test that picks
    // the card's shape in showMaterials().
    if (!quantity || *quantity <= 0) {
        return u"بدون مصرف خودکار"_s;
    }
    // A moving average of purchases holds a fraction: the unit cost shows in whole toman.
    const double buyPrice = rowReal(material, ServiceMaterialColumn::buyPrice);
    const QString unitCost = QString::number(roundHalfAwayFromZero(buyPrice));
    // The estimate multiplies the unrounded price and rounds once at the end: a price of 10.4 and
    // a quantity of 5 give 52, while the unit cost beside it shows 10, which would suggest 50.
    return u"مصرف هر خدمت: "_s + quantityText(*quantity) + u" "_s +
           rowText(material, ServiceMaterialColumn::unit) + u" • برآورد مصرف بعدی: "_s +
           QString::number(roundHalfAwayFromZero(buyPrice * *quantity)) + u" تومان • میانگین بهای واحد: "_s +
           unitCost;
}

QCoro::Task<> ServiceMaterialsScreen::reload() {
    // The query captures this copy of the id and not the screen, so it reads no widget member
    // while it runs.
    const qint64 serviceId = m_serviceId;
    return loadLatestOrEmpty(
        m_request,
        [serviceId](AppDatabase& db) { return InventoryAccounting(db).serviceMaterials(serviceId); },
        [this](const Rows& materials) { showMaterials(materials); });
}

// Cards are numbered one ahead of the materials because the note takes index 0: three materials
// make four cards, and card 3 shows materials.at(2). The three callbacks must agree on that shift.
// They capture the rows by value since cards are made after this method has returned.
void ServiceMaterialsScreen::showMaterials(const Rows& materials) {
    if (materials.isEmpty()) {
        m_list->showEmpty(emptySentence());
        return;
    }
    // The note heads the list; then a card for each material, made as the view nears it.
    m_list->setCards(
        1 + int(materials.size()),
        [this, materials](int index) -> QWidget* {
            if (index > 0) {
                return materialTile(materials.at(index - 1));
            }
            auto* note = new QLabel(noteSentence());
            note->setObjectName(u"materialsNote"_s);
            note->setProperty("role", u"note"_s);
            note->setWordWrap(true);
            note->setContentsMargins(0, 0, 0, 8);
            return note;
        },
        emptySentence(), CardList::Place::Kept,
        // The note, then a material's card: a longer line where it is used.
        [materials](int index) {
            if (index == 0) {
                return -1;
            }
            const std::optional<double> quantity = quantityOf(materials.at(index - 1));
            // Gives 1 for a material in use and 0 for one that is not, while the note's -1 keeps
            // it apart from both. The condition has to stay in step with materialSubtitle(), whose
            // text is longer for a quantity above zero.
            return int(quantity && *quantity > 0);
        },
        [materials](int index) {
            // The item id names a material's card independently of its position, so the name still
            // fits when the rows come back in another order.
            return index == 0 ? QString() : rowText(materials.at(index - 1), ServiceMaterialColumn::itemId);
        });
}

QWidget* ServiceMaterialsScreen::materialTile(const Row& material) {
    auto* tile = new ListTile;
    tile->setObjectName(u"materialTile"_s);
    tile->setTitle(rowText(material, ServiceMaterialColumn::title));
    tile->setSubtitle(materialSubtitle(material));
    tile->setTrailingIcon(AppIconName::Tune, 24);
    // The tile keeps its own copy of the row, so a click needs no lookup by index in a list that
    // may have been reloaded.
    connect(tile, &ListTile::clicked, this, [this, material] { startTask(this, edit(material)); });
    return tile;
}

// Takes the row by value because the coroutine suspends while the dialog is open; a reference
// could point into a tile that a reload has since removed.
QCoro::Task<> ServiceMaterialsScreen::edit(Row material) {
    QPointer<ServiceMaterialsScreen> self(this);
    auto* dialog = new MaterialQuantityDialog(material, this);
    QCoro::Task<bool> asked = accepted(this, dialog);
    if (!co_await std::move(asked)) {
        co_return;
    }
    const QString typed = dialog->quantityText();
    // A field left blank is read as 0, which the dialog's note explains as no use. Text that is
    // not a number gives nothing, and the method ends with a message before any write.
    const std::optional<double> quantity = readStaffNumber(typed.trimmed().isEmpty() ? u"0"_s : typed);
    if (!quantity) {
        showSnackBar(this, notSavedText(u"مقدار واردشده عدد نیست."_s));
        co_return;
    }
    // The writer captures plain values, so the database work depends on neither the screen nor the
    // row.
    const qint64 serviceId = m_serviceId;
    const qint64 itemId = rowInt(material, ServiceMaterialColumn::itemId);
    const double value = *quantity;
    QCoro::Task<std::optional<QString>> written = writeThenReload(
        this,
        [serviceId, itemId, value](AppDatabase& db) {
            InventoryAccounting(db).setServiceMaterial(serviceId, itemId, value);
        },
        [this] { startTask(this, reload()); });
    // Holds a message only when the write failed. The screen may have been closed during the wait,
    // so self is tested before it serves as the snack bar's parent.
    const std::optional<QString> failure = co_await std::move(written);
    if (failure && self) {
        showSnackBar(this, notSavedText(*failure));
    }
}

MaterialQuantityDialog::MaterialQuantityDialog(const Row& material, QWidget* parent)
    : FormDialog(rowText(material, ServiceMaterialColumn::title), parent) {
    setObjectName(u"materialQuantityDialog"_s);
    const QString unit = rowText(material, ServiceMaterialColumn::unit);
    // The leading :: is required: inside this class the member quantityText() hides the free
    // function that formats a number.
    auto* stock = new QLabel(
        u"موجودی: "_s + ::quantityText(rowReal(material, ServiceMaterialColumn::stock)) + u" "_s + unit,
        this);
    stock->setObjectName(u"stockLine"_s);
    // The unit is stored text; without this, QLabel would guess the format and could render
    // markup-like characters as rich text.
    stock->setTextFormat(Qt::PlainText);
    body()->addWidget(stock);
    const std::optional<double> quantity = quantityOf(material);
    // An unset quantity is prefilled as "0", so saving the dialog untouched writes 0 for that
    // material.
    m_quantity = new QLineEdit(quantity ? ::quantityText(*quantity) : u"0"_s, this);
    m_quantity->setObjectName(u"quantityField"_s);
    markNumberField(m_quantity);
    addField(u"مصرف برای هر بار انجام خدمت ("_s + unit + u")"_s, m_quantity);
    auto* note = new QLabel(u"عدد صفر یعنی این ماده برای این خدمت مصرف نمیشود."_s, this);
    note->setProperty("role", u"note"_s);
    note->setWordWrap(true);
    body()->addWidget(note);
    setButtons(u"ذخیره"_s, u"انصراف"_s);
    setMinimumWidth(380);
}

// Returns the text exactly as typed. Trimming and parsing are left to
// ServiceMaterialsScreen::edit(), which reports an unreadable number once the dialog has been
// accepted.
QString MaterialQuantityDialog::quantityText() const {
    return m_quantity->text();
}
