/*
 * Shows the profit report of one period as a column of cards. The chosen period lives in m_key:
 * the choice card changes it and starts reload(), which turns the key into dates, reads the
 * figures and passes them to showReport(). That method replaces the whole set of cards, the period
 * choice included. The figures come ready from the analytics query; nothing is summed here.
 */
#include "screens/finance/real_profit_screen.h"

#include <QLabel>
#include <QVBoxLayout>
#include <functional>

#include "core/clock.h"
#include "core/formatters.h"
#include "data/analytics.h"
#include "screens/finance/money_cards.h"
#include "ui/app_bar.h"
#include "ui/card_list.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/screen_tasks.h"
#include "ui/segmented_choice.h"
#include "ui/shared_refresh.h"
#include "ui/tab_order.h"

using namespace Qt::StringLiterals;

RealProfitScreen::RealProfitScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* frame = addPageFrame(this, u"گزارش سود واقعی"_s);
    m_view = new CardList(this);
    m_view->setObjectName(u"realProfitView"_s);
    frame->addWidget(m_view, 1);
    m_request = new LatestRequest(this);
    // Progress is shown before the first read starts, as there are no figures yet to keep on the
    // page.
    m_view->showProgress();
    startTask(this, reload());
    // A shared refresh runs the same reload() and so keeps the period chosen in m_key.
    SharedRefresh::attach(this, [this] { startTask(this, reload()); });
}

// Any key other than "30" means the current Jalali month. Today is read at each call, so a reload
// after midnight works with the new day.
Period RealProfitScreen::periodOf(const QString& key) {
    const QDate today = Clock::now().date();
    return key == u"30"_s ? lastDaysPeriod(today, 30) : jalaliMonthPeriod(today);
}

QCoro::Task<> RealProfitScreen::reload() {
    // The figures shown stay until the new ones come; a failure replaces the page.
    const Period period = periodOf(m_key);
    // The period is worked out before the read and copied into it, so a change of m_key while it
    // runs does not alter the dates being read.
    return loadLatest(
        m_request,
        [period](AppDatabase& db) { return ProfitAnalytics(db).realProfitReport(period.from, period.to); },
        [this](const Row& figures) { showReport(figures); },
        [this](const QString& failure) { m_view->showError(u"خطا در دریافت گزارش سود:\n"_s + failure); });
}

void RealProfitScreen::showReport(const Row& figures) {
    // Each card is made as the view nears it, the ones below the fold once it is scrolled to. Its key
    // tells which line it is, so that the keyboard stays on its line where the warning comes or goes.
    struct Card {
        QString key;
        // Called when the card is needed, possibly long after showReport() has returned, so it
        // must hold its own values and not refer to the method's locals or to figures.
        std::function<QWidget*()> make;
    };
    QList<Card> cards;

    cards << Card{
        u"period"_s, [this] {
            // m_key is read when the card is made, so a card built again shows the current choice.
            auto* periods = new SegmentedChoice({{u"month"_s, u"این ماه"_s}, {u"30"_s, u"۳۰ روز"_s}}, m_key);
            periods->setObjectName(u"periodChoice"_s);
            connect(periods, &SegmentedChoice::changed, this, [this](const QString& key) {
                // The key has to be stored before reload() starts, because reload() takes its
                // period from it.
                m_key = key;
                startTask(this, reload());
            });
            return periods;
        }};

    // The order here is the order on the page. Each column name also serves as its card's key, so
    // a name may appear only once.
    const QList<std::pair<QString, QStringView>> rows = {
        {u"دریافتی نقدی (جدا از درآمد خدمات)"_s, RealProfitColumn::income},
        {u"درآمد خدمات انجامشده پس از تخفیف"_s, RealProfitColumn::serviceRevenue},
        {u"سایر دریافتیها (پکیج و اجاره)"_s, RealProfitColumn::otherIncome},
        {u"درآمد مبنای سود"_s, RealProfitColumn::recognizedIncome},
        {u"هزینه عمومی (بدون خرید مواد و تسویه پرسنل)"_s, RealProfitColumn::expenses},
        {u"پورسانت پرسنل پورسانتی"_s, RealProfitColumn::commission},
        {u"حقوق ثابت پرسنل"_s, RealProfitColumn::fixedSalary},
        {u"بهای مواد مصرفشده"_s, RealProfitColumn::materials},
        {u"از این مقدار: مصرف دستی و ضایعات"_s, RealProfitColumn::manualMaterials},
        {u"پرداخت خرید مواد (فقط خروج وجه)"_s, RealProfitColumn::inventoryPayments},
        {u"بدهی فعلی خرید مواد"_s, RealProfitColumn::inventoryDebt},
        {u"ارزش فعلی موجودی مواد"_s, RealProfitColumn::inventoryValue},
    };
    for (const auto& [label, key] : rows) {
        // The amount is read from the row now and kept in the lambda, since figures is only a
        // reference and may be gone by the time the card is made.
        cards << Card{key.toString(),
                      [label, amount = rowReal(figures, key)] { return moneyRow(label, amount); }};
    }
    // This card shifts those after it: the period is card 0 and the twelve figures are 1 to 12, so
    // the divider is card 13 without the warning and 14 with it. Its key is "divider" either way.
    if (rowInt(figures, RealProfitColumn::unpricedMaterials) > 0) {
        cards << Card{
            u"unpriced"_s, [] {
                QLabel* warning = textLine(
                    u"برخی مصرفها با بهای صفر ثبت شدهاند؛ اگر مواد رایگان نبودهاند، سود این گزارش بیش از مقدار واقعی است."_s,
                    u"error"_s);
                warning->setObjectName(u"unpricedWarning"_s);
                return warning;
            }};
    }
    cards << Card{u"divider"_s, [] {
                      auto* divider = new QFrame;
                      divider->setProperty("role", u"divider"_s);
                      divider->setFixedHeight(1);
                      return divider;
                  }};
    // Set apart from the lines above by the divider and the bold weight; the amount is the
    // report's own figure.
    cards << Card{RealProfitColumn::realProfit.toString(),
                  [profit = rowReal(figures, RealProfitColumn::realProfit)] {
                      return moneyRow(u"سود واقعی تقریبی"_s, profit, true);
                  }};
    cards << Card{
        RealProfitColumn::contractualRent.toString(),
        [rentAmount = rowReal(figures, RealProfitColumn::contractualRent)] {
            auto* rent = new ListTile;
            rent->setObjectName(u"contractualRent"_s);
            // The amount is part of the title text instead of a trailing label as in moneyRow(),
            // so moneyRowAmount() finds nothing on this card.
            rent->setTitle(u"اجاره قراردادی صندلیها: "_s + toman(rentAmount));
            rent->setSubtitle(
                u"این مبلغ فقط قرارداد ماهانه پرسنل اجارهای است و تا وقتی دریافت واقعی آن ثبت نشده باشد، به درآمد و سود اضافه نمیشود."_s);
            if (auto* title = rent->findChild<QLabel*>(u"tileTitle"_s)) {
                QFont bold = title->font();
                bold.setBold(true);
                title->setFont(bold);
            }
            return rent;
        }};
    cards << Card{
        u"formula"_s, [] {
            return textLine(
                u"فرمول سود: درآمد خدمات انجامشده پس از تخفیف + دریافتی پکیج و اجاره − هزینه عمومی (بدون خرید مواد و تسویه پرسنل) − پورسانت پرسنل پورسانتی − حقوق ثابت − بهای مواد مصرفشده. وصول بدهی خدمت در روز دیگر، دوباره درآمد نیست. خرید مواد فقط خروج وجه است و هنگام مصرف از سود کم میشود."_s,
                u"note"_s);
        }};
    // Few and unlike: each is measured, and the figures are one Tab stop, the arrows walking them.
    m_view->setCards(
        int(cards.size()),
        [cards](int index) {
            QWidget* card = cards.at(index).make();
            // The warning is a plain label, so the cast to ListTile misses it and it is recognised
            // by its object name; renaming it would take it out of the arrow keys' path. The
            // period choice, the divider and the formula are not marked as entries.
            if (qobject_cast<ListTile*>(card) || card->objectName() == u"unpricedWarning"_s) {
                markListEntry(card);
            }
            return card;
        },
        {}, CardList::Place::Kept, [](int index) { return index; },
        [cards](int index) { return cards.at(index).key; });
}
