/*
 * Shows the stock moves of one material as a list of tiles. The constructor keeps only the id and
 * unit from the material's row, then starts a load that reads the moves by id and hands them to
 * the list. Tiles are built by index from a copy of the rows, with the quantity and the worth
 * worked out as each is made.
 */
#include "screens/stock/inventory_history_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/formatters.h"
#include "data/inventory_accounting.h"
#include "screens/finance/money_cards.h"
#include "ui/app_bar.h"
#include "ui/card_list.h"
#include "ui/figure_cards.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/screen_tasks.h"
#include "ui/tab_order.h"

using namespace Qt::StringLiterals;

InventoryHistoryScreen::InventoryHistoryScreen(const Row& material, QWidget* parent)
    : QWidget(parent),
      m_itemId(rowInt(material, InventoryItemColumn::id)),
      m_unit(rowText(material, InventoryItemColumn::unit)) {
    QVBoxLayout* frame = addPageFrame(this, u"گردش • "_s + rowText(material, InventoryItemColumn::title));
    m_list = new CardList(this);
    m_list->setObjectName(u"moveList"_s);
    frame->addWidget(m_list, 1);
    // Must exist before load, which passes it on.
    m_request = new LatestRequest(this);
    startTask(this, load());
}

QString InventoryHistoryScreen::emptySentence() {
    return u"هنوز ورود یا مصرفی ثبت نشده است."_s;
}

QString InventoryHistoryScreen::reasonLabel(const QString& reason, const QString& type) {
    if (reason == InventoryMoveReason::opening) {
        return u"موجودی اولیه"_s;
    }
    if (reason == InventoryMoveReason::service) {
        return u"مصرف خودکار"_s;
    }
    if (reason == InventoryMoveReason::serviceReversal) {
        return u"برگشت مصرف"_s;
    }
    if (reason == InventoryMoveReason::purchase) {
        return u"خرید"_s;
    }
    // An empty or unknown reason ends here, and any type other than out is then labelled as an
    // entry.
    return type == InventoryMoveType::out ? u"مصرف دستی / قدیمی"_s : u"ورود قدیمی"_s;
}

// Not a coroutine itself: it shows progress at once and returns the task made by loadLatest.
QCoro::Task<> InventoryHistoryScreen::load() {
    m_list->showProgress();
    // The id is copied so that the database job does not reach into the widget.
    const qint64 itemId = m_itemId;
    return loadLatest(
        m_request, [itemId](AppDatabase& db) { return InventoryAccounting(db).inventoryMoves(itemId); },
        [this](const Rows& rows) { showMoves(rows); },
        [this](const QString& failure) { m_list->showError(u"خطا: "_s + failure); });
}

void InventoryHistoryScreen::showMoves(const Rows& rows) {
    // The builder holds its own copy of the rows, so it can be called after this method returns.
    m_list->setCards(
        int(rows.size()), [this, rows](int index) { return moveTile(rows.at(index)); }, emptySentence());
}

QWidget* InventoryHistoryScreen::moveTile(const Row& move) const {
    const QString type = rowText(move, InventoryMoveColumn::type);
    auto* tile = new ListTile;
    tile->setObjectName(u"moveTile"_s);
    // The moves are one Tab stop, the arrows walking them.
    markListEntry(tile);
    tile->setLeading(
        new Avatar(type == InventoryMoveType::out ? AppIconName::MinusCircle : AppIconName::PlusCircle));
    tile->setTitle(reasonLabel(rowText(move, InventoryMoveColumn::reason), type) + u" • "_s +
                   quantityText(rowReal(move, InventoryMoveColumn::quantity)) + u" "_s + m_unit);
    tile->setSubtitle(storedJalaliDate(rowText(move, InventoryMoveColumn::movedAt)) + u" • "_s +
                      rowText(move, InventoryMoveColumn::note));
    // Worth is unit cost times quantity, so 2.5 units at 1500 show 3750.
    QLabel* worth = textLine(u"بهای کل\n"_s + toman(rowReal(move, InventoryMoveColumn::unitCost) *
                                                    rowReal(move, InventoryMoveColumn::quantity)));
    worth->setObjectName(u"moveWorth"_s);
    worth->setWordWrap(false);
    alignAtCardEnd(worth);
    tile->setTrailing(worth);
    return tile;
}
