/*
 * Lists material purchases under the total still owed for them, and takes payments against a
 * purchase. One read returns the purchases together with the summed debt, so the total on top
 * matches the cards below it. A payment goes from the card's button through a dialog to a database
 * write, and then the list is read again. The busy flag links these steps: it disables the pay
 * buttons on show, sets the state of buttons made later, and turns away a second payment confirmed
 * meanwhile.
 */
#include "screens/stock/inventory_purchases_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/app_error.h"
#include "core/formatters.h"
#include "data/inventory_accounting.h"
#include "screens/finance/money_cards.h"
#include "screens/stock/material_dialogs.h"
#include "ui/app_bar.h"
#include "ui/card_list.h"
#include "ui/dialogs.h"
#include "ui/latest_request.h"
#include "ui/number_fields.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/snack_bar.h"
#include "ui/tab_order.h"

using namespace Qt::StringLiterals;

namespace {

// The amount still owed on one purchase. The debt total, the card's text, its pay button and the
// amount suggested in the dialog all use it, so they agree.
qint64 remainingOf(const Row& purchase) {
    return rowInt(purchase, InventoryPurchaseColumn::totalAmount) -
           rowInt(purchase, InventoryPurchaseColumn::paid);
}

}  // namespace

InventoryPurchasesScreen::InventoryPurchasesScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* frame = addPageFrame(this, u"خرید مواد و بدهی فروشنده"_s);
    m_list = new CardList(this);
    m_list->setObjectName(u"purchaseList"_s);
    frame->addWidget(m_list, 1);
    m_request = new LatestRequest(this);
    // Only the first load shows its progress: a list read again stays in the user's hands.
    m_list->showProgress();
    startTask(this, reload());
    SharedRefresh::attach(this, [this] { startTask(this, reload()); });
}

QString InventoryPurchasesScreen::emptySentence() {
    return u"هنوز خریدی در این نسخه ثبت نشده است."_s;
}

QCoro::Task<> InventoryPurchasesScreen::reload() {
    return loadLatest(
        m_request,
        [](AppDatabase& db) {
            // The debt is summed with the read, off the window's thread.
            std::pair<Rows, qint64> read{InventoryAccounting(db).inventoryPurchases(), 0};
            // Totals of 500 and 300 with 200 and 300 paid add 300 and 0, a debt of 300.
            for (const Row& purchase : std::as_const(read.first)) {
                read.second += remainingOf(purchase);
            }
            return read;
        },
        [this](const std::pair<Rows, qint64>& read) { showPurchases(read.first, read.second); },
        [this](const QString& failure) { m_list->showError(u"خطا: "_s + failure); });
}

void InventoryPurchasesScreen::showPurchases(const Rows& rows, qint64 debt) {
    // The debt and the note head the list; then the purchases, each card made as the view nears it.
    constexpr int kHead = 2;
    // An empty list still counts one card after the head, for the sentence saying so: no purchases
    // give 2 + 1 = 3 cards, five give 7.
    m_list->setCards(
        kHead + int(std::max<qsizetype>(rows.size(), 1)),
        [this, rows, debt](int index) -> QWidget* {
            if (index == 0) {
                QLabel* total = textLine(u"بدهی فعلی خرید مواد: "_s + toman(debt));
                total->setObjectName(u"supplierDebt"_s);
                QFont large = total->font();
                large.setPixelSize(20);
                large.setBold(true);
                total->setFont(large);
                return total;
            }
            if (index == 1) {
                return textLine(
                    u"خرید جدید را در «مواد و موجودی ← خرید / ورود» ثبت کنید. خریدهای قدیمی بدون اطلاعات پرداخت، خودکار به بدهی تبدیل نشدهاند."_s,
                    u"note"_s);
            }
            if (rows.isEmpty()) {
                return textLine(emptySentence(), u"emptyText"_s);
            }
            return purchaseCard(rows.at(index - kHead));
        },
        {}, CardList::Place::Kept,
        // The head's lines, then a purchase's card: a line more for its note, its pay button while
        // it is owed.
        [rows](int index) {
            // The head lines give -2 and -1 and the empty sentence 0.
            if (index < kHead || rows.isEmpty()) {
                return index - kHead;
            }
            const Row& purchase = rows.at(index - kHead);
            // A note counts 2 and an open debt 1, so the four combinations stay distinct: 0 for
            // neither, 1 for owed only, 2 for a note only, 3 for both.
            return 2 * int(!rowText(purchase, InventoryPurchaseColumn::note).isEmpty()) +
                   int(remainingOf(purchase) > 0);
        },
        // The head's lines by what they are, a purchase by its id.
        [rows](int index) {
            if (index < kHead) {
                return index == 0 ? u"debt"_s : u"note"_s;
            }
            // The id stays with a purchase when its position changes between two reads, which an
            // index would not.
            return rows.isEmpty() ? u"none"_s : rowText(rows.at(index - kHead), InventoryPurchaseColumn::id);
        });
}

// Builds the card from the row alone, apart from the busy flag. The note adds a line only when
// there is one, and the pay button appears only while something is owed.
QWidget* InventoryPurchasesScreen::purchaseCard(const Row& purchase) {
    QVBoxLayout* column = nullptr;
    QFrame* card = columnCard(u"purchaseCard"_s, &column);
    // The purchases are one Tab stop; Tab from one reaches its pay button.
    markListEntry(card);
    QStringList lines = {
        rowText(purchase, InventoryPurchaseColumn::title) + u" • "_s +
            quantityText(rowReal(purchase, InventoryPurchaseColumn::quantity)) + u" "_s +
            rowText(purchase, InventoryPurchaseColumn::unit),
        storedJalaliDate(rowText(purchase, InventoryPurchaseColumn::boughtAt)) + u" • فروشنده: "_s +
            rowText(purchase, InventoryPurchaseColumn::supplier),
        u"مبلغ خرید: "_s + toman(rowInt(purchase, InventoryPurchaseColumn::totalAmount)) + u" • پرداخت: "_s +
            toman(rowInt(purchase, InventoryPurchaseColumn::paid)),
        u"مانده: "_s + toman(remainingOf(purchase)),
    };
    const QString note = rowText(purchase, InventoryPurchaseColumn::note);
    if (!note.isEmpty()) {
        lines << note;
    }
    for (const QString& line : lines) {
        QLabel* label = textLine(line);
        label->setObjectName(u"purchaseLine"_s);
        column->addWidget(label);
    }
    if (remainingOf(purchase) > 0) {
        auto* pay = new QPushButton(u"پرداخت تمام یا بخشی از بدهی"_s);
        pay->setObjectName(u"payPurchaseButton"_s);
        pay->setProperty("variant", u"text"_s);
        // A card made while a payment is written shows its button as the others are.
        pay->setEnabled(!m_busy);
        // The local button is also called pay and hides the method, hence the explicit this. The
        // purchase is captured by value for a click that comes later.
        connect(pay, &QPushButton::clicked, this, [this, purchase] { startTask(this, this->pay(purchase)); });
        column->addWidget(pay, 0, Qt::AlignLeading);
    }
    return card;
}

// Updates the buttons that exist now; cards made later read the flag as they are built. The search
// goes by object name, so it must match the name set in purchaseCard.
void InventoryPurchasesScreen::setBusy(bool busy) {
    m_busy = busy;
    for (QPushButton* button : findChildren<QPushButton*>(u"payPurchaseButton"_s)) {
        button->setEnabled(!busy);
    }
}

// Asks for an amount, with the whole remainder filled in, and writes it as a payment. The row is
// taken by value because its id is needed after the dialog closes.
QCoro::Task<> InventoryPurchasesScreen::pay(Row purchase) {
    QPointer<InventoryPurchasesScreen> self(this);
    const qint64 remaining = remainingOf(purchase);
    auto* dialog =
        new FormDialog(u"پرداخت خرید "_s + rowText(purchase, InventoryPurchaseColumn::title), this);
    dialog->setObjectName(u"purchasePaymentDialog"_s);
    dialog->body()->addWidget(textLine(u"مانده: "_s + toman(remaining)));
    auto* amount = new QLineEdit(QString::number(remaining), dialog);
    amount->setObjectName(u"purchasePaymentAmount"_s);
    markNumberField(amount);
    dialog->addField(u"مبلغ پرداخت (تومان)"_s, amount);
    dialog->body()->addWidget(
        textLine(u"این پرداخت در خروج وجه ثبت میشود؛ موجودی و هزینه مصرف دوباره تغییر نمیکند."_s, u"note"_s));
    dialog->setButtons(u"ثبت پرداخت"_s, u"انصراف"_s);
    dialog->setMinimumWidth(380);
    QCoro::Task<bool> asked = accepted(this, dialog);
    const bool confirmed = co_await std::move(asked);
    // The flag is tested after the wait, since another payment may have started while this dialog
    // was open.
    if (!confirmed || m_busy) {
        co_return;
    }
    // Read before anything else is awaited, because the field belongs to the dialog and goes with
    // it.
    const QString typed = amount->text();
    setBusy(true);
    std::optional<QString> failure;
    std::optional<qint64> paid;
    try {
        paid = readWholeAmount(typed, u"مبلغ پرداخت (تومان)"_s);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // An amount that cannot be read skips the write and goes on to the same message and clean-up
    // as a failed one.
    if (paid) {
        const qint64 id = rowInt(purchase, InventoryPurchaseColumn::id);
        QCoro::Task<std::optional<QString>> written = writeThenReload(
            this,
            [id, amount = *paid](AppDatabase& db) {
                InventoryAccounting(db).payInventoryPurchase(id, amount);
            },
            [] {});
        failure = co_await std::move(written);
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        showSnackBar(this, u"پرداخت ثبت نشد: "_s + *failure);
    }
    // Cleared before the reload so that the cards it makes get enabled buttons. A failed payment
    // also comes this way; otherwise no further payment could be started.
    setBusy(false);
    startTask(this, reload());
}
