/*
 * Compares the staff's profit over a chosen period as a list of cards. reload reads the figures
 * rows in a database job, and showFigures hands CardList a count with functions that make each
 * card from those rows by its index. The period chips are card 0 of the same list, so they are
 * built from m_period like the other cards, and the members start at index 1.
 */
#include "screens/staff/staff_profitability_screen.h"

#include <QVBoxLayout>

#include "core/clock.h"
#include "core/formatters.h"
#include "data/analytics.h"
#include "screens/staff/staff_period.h"
#include "ui/app_bar.h"
#include "ui/card_list.h"
#include "ui/choice_chips.h"
#include "ui/figure_cards.h"
#include "ui/label_tables.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/tab_order.h"

using namespace Qt::StringLiterals;

StaffProfitabilityScreen::StaffProfitabilityScreen(QWidget* parent)
    : QWidget(parent), m_period(StaffPeriodKey::month) {
    QVBoxLayout* layout = addPageFrame(this, u"سودآوری پرسنل"_s);
    m_view = new CardList(this);
    m_view->setObjectName(u"profitabilityView"_s);
    layout->addWidget(m_view, 1);
    m_request = new LatestRequest(this);
    SharedRefresh::attach(this, [this] { startTask(this, reload()); });
    m_view->showProgress();
    startTask(this, reload());
}

// Profit is taken from the raw amounts and formatted afterwards. An income of 5,000,000 with a
// cost of 6,000,000 gives -1,000,000, so a member who costs more than they bring in shows a
// negative profit.
StaffProfitabilityScreen::MemberCard StaffProfitabilityScreen::memberCard(const Row& figures) {
    // The pay model follows the name by the label the staff screens give it.
    const double income = rowReal(figures, StaffPerformanceColumn::income);
    const double cost = rowReal(figures, StaffPerformanceColumn::staffCost);
    return {rowText(figures, StaffPerformanceColumn::name) + u" - "_s +
                workTypeLabel(rowText(figures, StaffPerformanceColumn::workType)),
            u"مراجعه: "_s + QString::number(rowInt(figures, StaffPerformanceColumn::visits)) +
                u"\nدرآمد: "_s + toman(income) + u"\nهزینه پرسنل: "_s + toman(cost),
            toman(income - cost)};
}

void StaffProfitabilityScreen::choosePeriod(const QString& key) {
    // A segmented choice: only the other period reads again.
    if (key == m_period) {
        return;
    }
    m_period = key;
    startTask(this, reload());
}

QCoro::Task<> StaffProfitabilityScreen::reload() {
    // The figures shown stay until the new ones arrive.
    const Period period = staffPeriod(m_period, Clock::now().date());
    return loadLatest(
        m_request,
        [period](AppDatabase& db) { return ProfitAnalytics(db).staffPerformance(period.from, period.to); },
        [this](const Rows& staff) { showFigures(staff); },
        [this](const QString& failure) { m_view->showError(u"خطا در دریافت سودآوری: "_s + failure); });
}

void StaffProfitabilityScreen::showFigures(const Rows& staff) {
    // The period chips, then each member's card as the view nears it.
    m_view->setCards(
        int(staff.size()) + 1,
        [this, staff](int index) -> QWidget* {
            if (index == 0) {
                ChoiceChips* chips = staffPeriodChips(m_period, nullptr);
                connect(chips, &ChoiceChips::chosen, this, &StaffProfitabilityScreen::choosePeriod);
                return chips;
            }
            const MemberCard card = memberCard(staff.at(index - 1));
            ListTile* tile = figureTile(card.title, card.subtitle, u"سود\n"_s + card.profit);
            tile->setObjectName(u"memberCard"_s);
            // The members are one Tab stop, the arrows walking them.
            markListEntry(tile);
            return tile;
        },
        QString(), CardList::Place::Kept, [](int index) { return int(index == 0); },
        [staff](int index) {
            // The id identifies a member's card whatever its position, which can change from one
            // read to the next; the chips have no id and give an empty text.
            return index == 0 ? QString() : rowText(staff.at(index - 1), StaffPerformanceColumn::id);
        });
}
