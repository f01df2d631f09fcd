/*
 * Shows the discount codes as cards and opens the dialog that adds one. reload() reads the rows
 * through the tab's LatestRequest and hands them to showCodes(), or puts the failure in the list.
 * The constructor starts the first load, and add() starts another once the dialog has saved a
 * code. codeSubtitle() works out the line under each code from its row alone.
 */
#include "screens/commerce/discount_codes_tab.h"

#include <QPointer>
#include <QPushButton>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "core/number_display.h"
#include "data/payments.h"
#include "screens/commerce/discount_code_dialog.h"
#include "ui/card_list.h"
#include "ui/list_tile.h"
#include "ui/screen_tasks.h"
#include "ui/tab_order.h"

using namespace Qt::StringLiterals;

DiscountCodesTab::DiscountCodesTab(QWidget* parent)
    : ListTab(u"کد تخفیف جدید"_s, u"discountCodeList"_s, parent) {
    button()->setObjectName(u"newDiscountCodeButton"_s);
    connect(button(), &QPushButton::clicked, this, [this] { startTask(this, add()); });
    // Set before the first load starts, so the list has something to show while the answer is on
    // its way.
    list()->showEmpty(emptySentence());
    startTask(this, reload());
}

QString DiscountCodesTab::emptySentence() {
    return u"هنوز کد تخفیفی ثبت نشده است."_s;
}

// Builds the line in steps and returns at the first that settles it. A row with no campaign
// customer ends after its value. A coupon with an appointment is shown as used even when its
// expiry has passed, because use is tested first.
QString DiscountCodesTab::codeSubtitle(const Row& code) {
    const QVariant value = code.value(DiscountCodeColumn::value);
    QString text = rowText(code, DiscountCodeColumn::type) == DiscountType::percent
                       ? numberAsHeld(QVariant(value.toDouble())) + u" درصد"_s
                       : toman(value.toDouble());
    if (code.value(DiscountCodeColumn::campaignCustomerId).isNull()) {
        return text;
    }
    text += u" • ویژه "_s + rowText(code, DiscountCodeColumn::campaignCustomerName) + u" • "_s;
    if (!code.value(DiscountCodeColumn::usedAppointmentId).isNull()) {
        return text + u"مصرفشده"_s;
    }
    QDateTime expires;
    try {
        expires = parseIsoDateTime(rowText(code, DiscountCodeColumn::expiresAt));
    } catch (const AppError&) {
        // an unreadable expiry counts as passed
    }
    // An expiry equal to the present moment already counts as passed.
    if (expires.isValid() && expires > Clock::now()) {
        return text + u"معتبر تا "_s + jalaliDate(expires);
    }
    return text + u"منقضیشده"_s;
}

QCoro::Task<> DiscountCodesTab::reload() {
    return loadLatest(
        request(), [](AppDatabase& db) { return PaymentLedger(db).discountCodes(); },
        [this](const Rows& codes) { showCodes(codes); },
        [this](const QString& failure) { list()->showError(u"خطا در دریافت کدهای تخفیف: "_s + failure); });
}

// Each function given to the list holds its own copy of the rows, since the list calls them later,
// when the answer passed in here may be gone.
void DiscountCodesTab::showCodes(const Rows& codes) {
    // The return campaign adds a code for each message: each tile is made as the view nears it.
    list()->setCards(
        int(codes.size()),
        [codes](int index) {
            const Row& code = codes.at(index);
            auto* tile = new ListTile;
            tile->setObjectName(u"discountCodeTile"_s);
            // The codes are one Tab stop, the arrows walking them.
            markListEntry(tile);
            tile->setLeading(new Avatar(AppIconName::Sparkles));
            tile->setTitle(rowText(code, DiscountCodeColumn::code));
            tile->setSubtitle(codeSubtitle(code));
            return tile;
        },
        emptySentence(), CardList::Place::Kept,
        // A campaign's code tells its customer and state: a longer line.
        [codes](int index) {
            // Gives 1 for a coupon tied to a customer and 0 for a plain code, the two lengths a
            // card can have.
            return int(!codes.at(index).value(DiscountCodeColumn::campaignCustomerId).isNull());
        },
        [codes](int index) { return rowText(codes.at(index), DiscountCodeColumn::id); });
}

// An accepted dialog is not enough for a reload: a blank code is accepted too, but leaves saved()
// false, and then the list stands as it is.
QCoro::Task<> DiscountCodesTab::add() {
    QPointer<DiscountCodesTab> self(this);
    auto* dialog = new DiscountCodeDialog(this);
    QCoro::Task<bool> asked = accepted(this, dialog);
    const bool answered = co_await std::move(asked);
    if (!answered || !dialog->saved() || !self) {
        co_return;
    }
    QCoro::Task<> reloaded = reload();
    co_await std::move(reloaded);
}
