/*
 * Shows the materials in stock, marks those running low, and leads to adding a material, recording
 * a move, and the history and purchase pages. The list is read on opening, after a successful
 * write, on a shared refresh and on return from either page. Adding and moving share one path: a
 * dialog is confirmed, then save reads its answer, writes it and reports any failure. The tasks
 * are started through startTask with the screen as their owner.
 */
#include "screens/stock/inventory_screen.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/formatters.h"
#include "data/inventory_accounting.h"
#include "screens/stock/inventory_history_screen.h"
#include "screens/stock/inventory_purchases_screen.h"
#include "screens/stock/material_dialogs.h"
#include "ui/app_bar.h"
#include "ui/card_list.h"
#include "ui/floating_action_button.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/snack_bar.h"

using namespace Qt::StringLiterals;

InventoryScreen::InventoryScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* frame = addPageFrame(this, u"مواد و موجودی"_s);
    auto* purchases = new QPushButton(u"خریدها و بدهی"_s, this);
    purchases->setObjectName(u"purchasesButton"_s);
    purchases->setProperty("variant", u"text"_s);
    // Looks up the bar among the screen's children, so it must come after addPageFrame.
    findChild<AppBar*>()->addAction(purchases);
    connect(purchases, &QPushButton::clicked, this, [this] { startTask(this, openPurchases()); });

    m_list = new CardList(this);
    m_list->setObjectName(u"materialList"_s);
    frame->addWidget(m_list, 1);

    auto* addButton = new FloatingActionButton(AppIconName::Add, u"مورد جدید"_s, this);
    addButton->setObjectName(u"newMaterialButton"_s);
    connect(addButton, &QPushButton::clicked, this, [this] { startTask(this, add()); });

    // Must exist before the first reload, which loads through it.
    m_request = new LatestRequest(this);
    // Only the first load shows its progress: a list read again stays in the user's hands.
    m_list->showProgress();
    startTask(this, reload());
    SharedRefresh::attach(this, [this] { startTask(this, reload()); });
}

QString InventoryScreen::emptySentence() {
    return u"هنوز ماده یا کالایی ثبت نشده است."_s;
}

// The limit itself counts as low: with a minimum of 5, a stock of 5 is low and 5.5 is not. A
// material with both at zero is low too.
bool InventoryScreen::isLow(const Row& material) {
    return rowReal(material, InventoryItemColumn::stock) <= rowReal(material, InventoryItemColumn::minStock);
}

// Leaves the cards on show while it reads; they are replaced by the new rows or by the error text.
QCoro::Task<> InventoryScreen::reload() {
    return loadLatest(
        m_request, [](AppDatabase& db) { return InventoryAccounting(db).inventory(); },
        [this](const Rows& rows) { showMaterials(rows); },
        [this](const QString& failure) { m_list->showError(u"خطا: "_s + failure); });
}

void InventoryScreen::showMaterials(const Rows& rows) {
    // Each material's card is made as the view nears it: a stock of many items opens at once.
    m_list->setCards(
        int(rows.size()), [this, rows](int index) { return materialTile(rows.at(index)); }, emptySentence(),
        CardList::Place::Kept, {},
        [rows](int index) { return rowText(rows.at(index), InventoryItemColumn::id); });
}

// The low state picks both the icon and the start of the subtitle. The stock itself is the caption
// of the menu button, and clicking the tile opens the same history as the menu entry.
QWidget* InventoryScreen::materialTile(const Row& material) {
    const bool low = isLow(material);
    const QString unit = rowText(material, InventoryItemColumn::unit);
    auto* tile = new ListTile;
    tile->setObjectName(u"materialTile"_s);
    tile->setLeading(new Avatar(low ? AppIconName::Warning : AppIconName::Inventory));
    tile->setTitle(rowText(material, InventoryItemColumn::title));
    tile->setSubtitle((low ? u"موجودی کم • "_s : QString()) + u"حداقل: "_s +
                      quantityText(rowReal(material, InventoryItemColumn::minStock)) + u" "_s + unit +
                      u"\n"_s + u"میانگین بهای واحد: "_s +
                      toman(rowReal(material, InventoryItemColumn::buyPrice)));
    auto* menu = new PopupMenuButton(tile);
    menu->setObjectName(u"stockMenu"_s);
    menu->setToolButtonStyle(Qt::ToolButtonTextOnly);
    menu->setText(quantityText(rowReal(material, InventoryItemColumn::stock)) + u" "_s + unit);
    // These two entries use the move type as their value, so the handler below can pass it
    // straight to move.
    menu->addEntry(InventoryMoveType::in, u"خرید / ورود"_s);
    menu->addEntry(InventoryMoveType::out, u"مصرف / خروج"_s);
    menu->addEntry(u"history"_s, u"گردش موجودی"_s);
    tile->setTrailing(menu);
    // Any value other than history is taken as a move type, so a new entry of another kind needs
    // its own branch here.
    connect(menu, &PopupMenuButton::chosen, this, [this, material](const QString& value) {
        if (value == u"history"_s) {
            startTask(this, history(material));
        } else {
            startTask(this, move(material, value));
        }
    });
    connect(tile, &ListTile::clicked, this, [this, material] { startTask(this, history(material)); });
    return tile;
}

QCoro::Task<> InventoryScreen::add() {
    auto* dialog = new NewMaterialDialog(this);
    QCoro::Task<bool> asked = accepted(this, dialog);
    // An empty name stores nothing.
    // Awaited in a statement of its own: GCC 12 mishandles co_await inside a condition with ||.
    const bool confirmed = co_await std::move(asked);
    // The name is read before the next wait, while the dialog still exists.
    if (!confirmed || dialog->name().isEmpty()) {
        co_return;
    }

    // The dialog is read inside save rather than here, so an answer that throws is reported like a
    // failed write.
    QCoro::Task<> saved = save([dialog] { return dialog->item(); },
                               [](AppDatabase& db, const NewInventoryItem& item) {
                                   InventoryAccounting(db).addInventoryItem(item);
                               });
    co_await std::move(saved);
}

// Both parameters are taken by value because the coroutine goes on after the menu's handler has
// returned. The type reaches the dialog, which then supplies the whole move.
QCoro::Task<> InventoryScreen::move(Row material, QString type) {
    auto* dialog = new StockMoveDialog(material, type, this);
    QCoro::Task<bool> asked = accepted(this, dialog);
    if (!co_await std::move(asked)) {
        co_return;
    }
    QCoro::Task<> saved = save([dialog] { return dialog->move(); },
                               [](AppDatabase& db, const InventoryMove& stockMove) {
                                   InventoryAccounting(db).addInventoryMove(stockMove);
                               });
    co_await std::move(saved);
}

// Read makes the value from the dialog and Write stores it through the database. Read must run
// before the first wait here, since it uses the dialog. The write is skipped when reading throws,
// and both kinds of failure end in one message.
template <class Read, class Write>
QCoro::Task<> InventoryScreen::save(Read read, Write write) {
    QPointer<InventoryScreen> self(this);
    std::optional<QString> failure;
    // Holds whatever type Read returns, and stays empty if it throws.
    std::optional<std::invoke_result_t<Read&>> value;
    try {
        value = read();  // the dialog is still there until the next turn of the event loop
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (value) {
        // The job takes copies of the value and of Write, so it uses neither the dialog nor this
        // coroutine's locals. The reload is handed over as the follow-up to the write.
        QCoro::Task<std::optional<QString>> written = writeThenReload(
            this, [write, value = *value](AppDatabase& db) { write(db, value); },
            [this] { startTask(this, reload()); });
        failure = co_await std::move(written);
    }
    // The screen may have been closed during the write, and then there is nowhere to show the
    // message.
    if (failure && self) {
        showSnackBar(this, u"ثبت نشد: "_s + *failure);
    }
}

// Waits until the history page closes, then reads the stock again if the screen is still there.
// Without a navigator nothing happens.
QCoro::Task<> InventoryScreen::history(Row material) {
    QPointer<InventoryScreen> self(this);
    if (Navigator* navigator = Navigator::of(this)) {
        QCoro::Task<QVariant> closed = navigator->push(new InventoryHistoryScreen(material));
        co_await std::move(closed);
        if (self) {
            startTask(this, reload());
        }
    }
}

QCoro::Task<> InventoryScreen::openPurchases() {
    QPointer<InventoryScreen> self(this);
    if (Navigator* navigator = Navigator::of(this)) {
        QCoro::Task<QVariant> closed = navigator->push(new InventoryPurchasesScreen);
        // A payment or refresh made on that page can take any time, so the screen is checked again
        // before its list is reloaded.
        co_await std::move(closed);
        if (self) {
            startTask(this, reload());
        }
    }
}
