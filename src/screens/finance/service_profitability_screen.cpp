/*
 * Reads the profitability rows of the chosen period and shows them as a summary card followed by a
 * card for each service. The chosen key in m_key drives everything: reload turns it into dates for
 * the query, and showServices uses it to decide where the list opens. Totals are added up once
 * when rows arrive, while the cards themselves are built later, on demand. Profit here means
 * revenue less materials and commission, in the summary and in the service cards alike.
 */
#include "screens/finance/service_profitability_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/clock.h"
#include "core/formatters.h"
#include "data/analytics.h"
#include "screens/finance/money_cards.h"
#include "ui/app_bar.h"
#include "ui/card_list.h"
#include "ui/latest_request.h"
#include "ui/screen_tasks.h"
#include "ui/segmented_choice.h"
#include "ui/shared_refresh.h"
#include "ui/tab_order.h"

using namespace Qt::StringLiterals;

namespace {

// QLabel hands out its font as a constant reference, so a copy is changed and set back.
void makeBold(QLabel* label) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
}

// One figure: the label at the start, the amount in toman at the end.
QWidget* figureLine(const QString& label, double amount, bool bold = false) {
    // Created without a parent; the layout of the card it is added to takes it over.
    auto* line = new QWidget;
    line->setObjectName(u"figureLine"_s);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel* caption = textLine(label);
    QLabel* value = textLine(toman(amount));
    value->setObjectName(u"lineAmount"_s);
    // Keeps an amount on one line, while the caption beside it takes the spare width through its
    // stretch of 1.
    value->setWordWrap(false);
    if (bold) {
        makeBold(caption);
        makeBold(value);
    }
    row->addWidget(caption, 1);
    row->addWidget(value);
    line->setProperty("label", label);
    return line;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setProperty("role", u"divider"_s);
    line->setFixedHeight(1);
    return line;
}

}  // namespace

ServiceProfitabilityScreen::ServiceProfitabilityScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* frame = addPageFrame(this, u"سودآوری خدمات"_s);
    // The keys given here are the ones periodOf compares against. A key added here without a
    // branch there would silently show the current month.
    auto* periods = new SegmentedChoice(
        {{u"month"_s, u"این ماه"_s}, {u"30"_s, u"۳۰ روز"_s}, {u"year"_s, u"امسال"_s}}, m_key, this);
    periods->setObjectName(u"periodChoice"_s);
    periods->setContentsMargins(16, 8, 16, 0);
    connect(periods, &SegmentedChoice::changed, this, [this](const QString& key) {
        // Set before reload, which reads m_key both for the progress check and for the dates.
        m_key = key;
        startTask(this, reload());
    });
    frame->addWidget(periods);
    m_list = new CardList(this);
    m_list->setObjectName(u"serviceProfitList"_s);
    frame->addWidget(m_list, 1);
    // Needed by reload, so it is created before the first read starts and before the shared
    // refresh can ask for another.
    m_request = new LatestRequest(this);
    startTask(this, reload());
    SharedRefresh::attach(this, [this] { startTask(this, reload()); });
}

Period ServiceProfitabilityScreen::periodOf(const QString& key) {
    // Today is read on each call rather than kept, so a screen left open past midnight moves to
    // the new day's period at its next reload.
    const QDate today = Clock::now().date();
    if (key == u"30"_s) {
        return lastDaysPeriod(today, 30);
    }
    if (key == u"year"_s) {
        return jalaliYearPeriod(today);
    }
    return jalaliMonthPeriod(today);
}

// For revenue 200,000 and profit 50,000 this gives 50,000 × 100 / 200,000 = "25.0"; a loss of
// 50,000 gives "-25.0". The zero test avoids a division by 0, so a service with costs but no
// revenue reads "0.0" although its profit is negative.
QString ServiceProfitabilityScreen::marginText(double revenue, double profit) {
    return QString::number(revenue == 0 ? 0.0 : profit * 100 / revenue, 'f', 1);
}

QString ServiceProfitabilityScreen::emptySentence() {
    return u"در این بازه خدمت انجامشدهای ثبت نشده است."_s;
}

QCoro::Task<> ServiceProfitabilityScreen::reload() {
    // Progress replaces the list just for a period not yet listed; a refresh of the same period
    // leaves its cards in view while the read runs.
    if (m_listing.anew(m_key)) {
        m_list->showProgress();
    }
    // Worked out before the read and captured by value, so the database function does not touch
    // the screen's members.
    const Period period = periodOf(m_key);
    // A failed read says so, rather than passing for a period without services.
    return loadLatest(
        m_request,
        [period](AppDatabase& db) {
            return ProfitAnalytics(db).serviceProfitability(period.from, period.to);
        },
        [this](const Rows& rows) { showServices(rows); },
        [this](const QString& failure) { m_list->showError(u"خطا در دریافت سودآوری خدمات: "_s + failure); });
}

void ServiceProfitabilityScreen::showServices(const Rows& rows) {
    // The same period read again keeps its place; another period opens at its top.
    const ListPlace place = m_listing.show(m_key);
    // Returns before the summary is counted in, so a period without services shows the sentence
    // rather than a card of zeros. The place was taken above, so an empty period passes through
    // m_listing as well.
    if (rows.isEmpty()) {
        m_list->setCards(0, {}, emptySentence());
        return;
    }
    // Summed here over all rows, because the cards are made one at a time as they come near the
    // view and the summary could not be gathered from them.
    double revenue = 0;
    double materials = 0;
    double commission = 0;
    for (const Row& row : rows) {
        revenue += rowReal(row, ServiceProfitColumn::revenue);
        materials += rowReal(row, ServiceProfitColumn::materialCost);
        commission += rowReal(row, ServiceProfitColumn::commission);
    }
    // A salon with hundreds of services: each service's card is made as the view nears it, as is the
    // summary over them; they are one Tab stop, the arrows walking them.
    m_list->setCards(
        int(rows.size()) + 1,
        [revenue, materials, commission, rows](int index) {
            QFrame* card =
                index == 0 ? summaryCard(revenue, materials, commission) : serviceCard(rows.at(index - 1));
            markListEntry(card);
            return card;
        },
        emptySentence(), place, [](int index) { return int(index == 0); },
        [rows](int index) {
            // Uses the same shift by one as the cards. Without it a card would carry the id of the
            // service after it, and the last card would read past the end of the rows.
            return index == 0 ? QString() : rowText(rows.at(index - 1), ServiceProfitColumn::id);
        });
}

QFrame* ServiceProfitabilityScreen::summaryCard(double revenue, double materials, double commission) {
    QVBoxLayout* column = nullptr;
    // columnCard fills in column through the pointer, so it has to run before anything is added.
    QFrame* summary = columnCard(u"servicesSummary"_s, &column);
    QLabel* heading = textLine(u"خلاصه خدمات"_s);
    makeBold(heading);
    column->addWidget(heading);
    column->addWidget(figureLine(u"درآمد خدمات پس از تخفیف"_s, revenue));
    column->addWidget(figureLine(u"بهای مواد در زمان مصرف"_s, materials));
    column->addWidget(figureLine(u"پورسانت مستقیم"_s, commission));
    column->addWidget(divider());
    // With revenue 1,000,000, materials 200,000 and commission 300,000 the line shows 500,000. It
    // goes below zero when the costs exceed the revenue.
    column->addWidget(
        figureLine(u"سود خدمات قبل از هزینههای عمومی"_s, revenue - materials - commission, true));
    column->addWidget(textLine(
        u"بهای مواد با تغییر خرید یا دستور مصرف جدید، تغییر نمیکند. حقوق ثابت، اجاره، آبوبرق و سایر هزینههای عمومی در این عدد تقسیم نشدهاند."_s,
        u"smallNote"_s));
    return summary;
}

QFrame* ServiceProfitabilityScreen::serviceCard(const Row& row) {
    QVBoxLayout* column = nullptr;
    const double serviceRevenue = rowReal(row, ServiceProfitColumn::revenue);
    const double serviceMaterials = rowReal(row, ServiceProfitColumn::materialCost);
    const double serviceCommission = rowReal(row, ServiceProfitColumn::commission);
    // The same formula as in the summary, so the profits on the service cards add up to the
    // summary's figure. Change both together.
    const double profit = serviceRevenue - serviceMaterials - serviceCommission;
    QFrame* service = columnCard(u"serviceCard"_s, &column);
    auto* top = new QHBoxLayout;
    QLabel* title = textLine(rowText(row, ServiceProfitColumn::title));
    title->setObjectName(u"serviceTitle"_s);
    makeBold(title);
    top->addWidget(title, 1);
    QLabel* visits = textLine(QString::number(rowInt(row, ServiceProfitColumn::visits)) + u" مراجعه"_s);
    visits->setWordWrap(false);
    top->addWidget(visits);
    column->addLayout(top);
    column->addWidget(textLine(rowText(row, ServiceProfitColumn::category), u"smallNote"_s));
    column->addWidget(figureLine(u"درآمد"_s, serviceRevenue));
    column->addWidget(figureLine(u"مواد مصرفی"_s, serviceMaterials));
    column->addWidget(figureLine(u"پورسانت"_s, serviceCommission));
    column->addWidget(divider());
    column->addWidget(figureLine(u"سود مستقیم سالن"_s, profit, true));
    // Built from the unrounded profit above, not from the amounts as displayed.
    QLabel* margin =
        textLine(u"حاشیه سود مستقیم: "_s + signedNumberText(marginText(serviceRevenue, profit)) + u"٪"_s);
    margin->setObjectName(u"marginLine"_s);
    column->addWidget(margin);
    return service;
}
