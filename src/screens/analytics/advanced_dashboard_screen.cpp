/*
 * Turns one set of figures into a scrolling page and swaps it into a placeholder view. The
 * constructor, a period chip and a shared refresh all end in reload(), which hands the figures
 * that arrive to showFigures(), where the section functions above fill the page piece by piece.
 * m_shown and m_shownPeriod tell whether the figures are already on screen, and m_building marks a
 * page not yet handed to the view. m_standing carries the period-independent figures from one read
 * to the next, so a chip can skip reading them.
 */
#include "screens/analytics/advanced_dashboard_screen.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "core/clock.h"
#include "core/formatters.h"
#include "data/analytics.h"
#include "data/dashboard.h"
#include "data/return_campaign.h"
#include "screens/analytics/dashboard_figures.h"
#include "screens/analytics/kpi_card.h"
#include "ui/app_bar.h"
#include "ui/choice_chips.h"
#include "ui/figure_cards.h"
#include "ui/label_tables.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/placeholder_view.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"

using namespace Qt::StringLiterals;

namespace {

// Caps the services and the staff list alike, so each section shows at most five tiles.
constexpr int kShownRows = 5;

QString count(const Row& row, QStringView key) {
    return QString::number(rowInt(row, key));
}

QString money(const Row& row, QStringView key) {
    return toman(rowReal(row, key));
}

// The first row's value, "—" without rows.
QString busiest(const Rows& rows, const std::function<QString(const Row&)>& text) {
    // Taking the first row of an empty list is not allowed, so emptiness is tested before text is
    // called; the callbacks can rely on having a row.
    return rows.isEmpty() ? u"—"_s : text(rows.first());
}

// The key figures, two cards side by side: each (width - 42) / 2 wide, 10 pixels apart.
void addKeyFigures(QVBoxLayout* section, const DashboardFigures& figures) {
    // The new cards take the layout's widget as parent, so section must already be installed on a
    // widget when a piece runs.
    QWidget* content = section->parentWidget();
    const Row& now = figures.current;
    auto* kpis = new QGridLayout;
    kpis->setSpacing(10);
    const QString inPeriod = u"در بازه انتخابشده"_s;
    // One entry per card in display order; the name becomes the object name. Only income and
    // profit are compared with the previous period, the other notes being a count or a fixed text.
    const struct {
        const char* name;
        AppIconName icon;
        QString label;
        QString value;
        QString note;
    } cards[] = {
        {"kpiIncome", AppIconName::Payments, u"درآمد"_s, money(now, DashboardColumn::income),
         changeText(rowReal(now, DashboardColumn::income),
                    rowReal(figures.previous, DashboardColumn::income))},
        {"kpiExpenses", AppIconName::Wallet, u"هزینهها"_s, money(now, DashboardColumn::expenses),
         u"هزینه ثبتشده در بازه"_s},
        {"kpiProfit", AppIconName::BarChart, u"سود نقدی"_s, money(now, DashboardColumn::profit),
         changeText(rowReal(now, DashboardColumn::profit),
                    rowReal(figures.previous, DashboardColumn::profit))},
        {"kpiAverage", AppIconName::Sparkles, u"میانگین هر مراجعه"_s, toman(figures.averageVisit),
         count(now, DashboardColumn::done) + u" مراجعه انجامشده"_s},
        {"kpiCancelled", AppIconName::Close, u"لغو / عدم مراجعه"_s,
         cancellationShareText(rowInt(now, DashboardColumn::cancelled),
                               rowInt(now, DashboardColumn::appointments)),
         count(now, DashboardColumn::cancelled) + u" مورد"_s},
        {"kpiNewCustomers", AppIconName::Person, u"مشتری جدید"_s,
         count(figures.mix, CustomerMixColumn::newCustomers), inPeriod},
        {"kpiReturning", AppIconName::People, u"مشتری بازگشتی"_s,
         count(figures.mix, CustomerMixColumn::returning), inPeriod},
    };
    int index = 0;
    for (const auto& card : cards) {
        auto* kpi = new KpiCard(card.icon, card.label, card.value, card.note, content);
        kpi->setObjectName(QString::fromLatin1(card.name));
        // Fills the grid row by row: index 3 goes to row 1, column 1, and the seventh card, index
        // 6, stands alone in row 3, column 0.
        kpis->addWidget(kpi, index / 2, index % 2);
        ++index;
    }
    // Equal stretch keeps both columns equally wide whatever their texts, and holds the lone last
    // card to half the width.
    kpis->setColumnStretch(0, 1);
    kpis->setColumnStretch(1, 1);
    section->addLayout(kpis);
}

// A section's title, 10 pixels further from what stands above it than the cards are apart.
void addSectionTitle(QVBoxLayout* section, const QString& title) {
    section->addSpacing(10);
    section->addWidget(sectionTitle(title, section->parentWidget()));
}

void addVisitPattern(QVBoxLayout* section, const DashboardFigures& figures) {
    addSectionTitle(section, u"الگوی مراجعه"_s);
    section->addWidget(labelValueCard(
        {{u"شلوغترین ساعت"_s,
          busiest(figures.hours,
                  [](const Row& row) { return rowText(row, BusyHourColumn::hour) + u":00"_s; })},
         {u"شلوغترین روز"_s, busiest(figures.weekdays,
                                     [](const Row& row) {
                                         // The fallback is -1 because 0 already means Sunday, so a
                                         // missing weekday is not passed on as one.
                                         return weekdayNameFromSunday(
                                             int(rowInt(row, BusyWeekdayColumn::weekday, -1)));
                                     })},
         {u"بدهی فعلی مشتریان"_s, toman(figures.standing.debt)}},
        section->parentWidget()));
}

void addTopServices(QVBoxLayout* section, const DashboardFigures& figures) {
    addSectionTitle(section, u"خدمات پرفروش"_s);
    // mid() copes with a short list: with three services it returns those three, and with none the
    // loop does not run and the sentence below stands in.
    for (const Row& service : figures.services.mid(0, kShownRows)) {
        ListTile* tile = figureTile(rowText(service, TopServiceColumn::name),
                                    count(service, TopServiceColumn::count) + u" بار انجامشده"_s,
                                    money(service, TopServiceColumn::revenue), AppIconName::Scissors);
        tile->setObjectName(u"serviceTile"_s);
        section->addWidget(tile);
    }
    if (figures.services.isEmpty()) {
        section->addWidget(
            sentenceCard(AdvancedDashboardScreen::emptySectionSentence(), section->parentWidget()));
    }
}

void addTopStaff(QVBoxLayout* section, const DashboardFigures& figures) {
    addSectionTitle(section, u"عملکرد پرسنل"_s);
    int shownStaff = 0;
    for (const Row& member : figures.staff) {
        // Members without visits are skipped before they count towards the cap, which is why the
        // list is not simply cut to its first rows. With visits of 4, 0 and 2, two tiles appear;
        // after the fifth tile the remaining members are passed over.
        if (rowInt(member, StaffPerformanceColumn::visits) <= 0 || shownStaff == kShownRows) {
            continue;
        }
        ListTile* tile = figureTile(rowText(member, StaffPerformanceColumn::name),
                                    count(member, StaffPerformanceColumn::visits) + u" مراجعه انجامشده"_s,
                                    money(member, StaffPerformanceColumn::revenue), AppIconName::Badge);
        tile->setObjectName(u"staffTile"_s);
        section->addWidget(tile);
        ++shownStaff;
    }
    // Tests the tiles made, not the list: staff may have rows and still show nothing when none of
    // them had a visit.
    if (shownStaff == 0) {
        section->addWidget(
            sentenceCard(AdvancedDashboardScreen::emptySectionSentence(), section->parentWidget()));
    }
}

void addCampaignResult(QVBoxLayout* section, const DashboardFigures& figures) {
    addSectionTitle(section, u"نتیجه کمپین بازگشت مشتری"_s);
    section->addWidget(labelValueCard(
        {{u"ارسال با تأیید شما"_s, count(figures.standing.campaign, ReturnCampaignReportColumn::sent)},
         {u"مشتریان برگشته"_s, count(figures.standing.campaign, ReturnCampaignReportColumn::returned)},
         {u"دریافتی خدمات پس از پیام"_s,
          money(figures.standing.campaign, ReturnCampaignReportColumn::revenue)}},
        section->parentWidget()));
}

}  // namespace

// The view and the request helper have to exist before the first reload(), which uses both, so the
// reads are started last.
AdvancedDashboardScreen::AdvancedDashboardScreen(QWidget* parent)
    : QWidget(parent), m_period(DashboardPeriodKey::last30) {
    QVBoxLayout* layout = addPageFrame(this, u"داشبورد مدیریتی پیشرفته"_s);

    // The chips stay usable whatever the figures' state, a failed read included.
    auto* chips = new ChoiceChips(this);
    chips->setObjectName(u"periodChips"_s);
    chips->addChoice(DashboardPeriodKey::today, u"امروز"_s);
    chips->addChoice(DashboardPeriodKey::last7, u"۷ روز"_s);
    chips->addChoice(DashboardPeriodKey::last30, u"۳۰ روز"_s);
    chips->addChoice(DashboardPeriodKey::month, u"این ماه"_s);
    // Selected before the signal is connected, so setting the initial chip cannot reach
    // choosePeriod() while m_view and m_request are still unset.
    chips->setSelected(m_period);
    chips->setContentsMargins(16, 8, 16, 0);
    connect(chips, &ChoiceChips::chosen, this, &AdvancedDashboardScreen::choosePeriod);
    layout->addWidget(chips);

    m_view = new PlaceholderView(this);
    m_view->setObjectName(u"dashboardView"_s);
    layout->addWidget(m_view, 1);
    m_request = new LatestRequest(this);
    // A change in the shared data can alter the debt and the campaign too, so this read asks for
    // everything instead of reusing m_standing.
    SharedRefresh::attach(this, [this] { startTask(this, reload(true)); });
    m_view->showProgress();
    startTask(this, reload(true));
}

QString AdvancedDashboardScreen::emptySectionSentence() {
    return u"برای این بازه داده کافی ثبت نشده است."_s;
}

void AdvancedDashboardScreen::choosePeriod(const QString& key) {
    // The chosen chip reads again too.
    m_period = key;
    // Another period leaves the standing figures as they are, so those already known are passed
    // along.
    startTask(this, reload(false));
}

// Not a coroutine itself: it runs straight through to loadLatest() when called, so the period and
// the known figures are fixed at that moment and later chip clicks do not alter a read under way.
QCoro::Task<> AdvancedDashboardScreen::reload(bool everything) {
    // Figures on screen stay until the new ones arrive; an error gives way to the indicator.
    if (m_view->state() != PlaceholderView::State::Content) {
        m_view->showProgress();
    }
    // The period and the known figures are copied into the reading callback, which therefore
    // touches no member of the screen.
    const Period period = dashboardPeriod(m_period, Clock::now().date());
    // m_standing is itself empty until a first read has succeeded, so a chip chosen before that
    // still has the standing figures read.
    const std::optional<StandingFigures> known = everything ? std::nullopt : m_standing;
    return loadLatest(
        m_request, [period, known](AppDatabase& db) { return readDashboardFigures(db, period, known); },
        [this, key = m_period](const DashboardFigures& figures) {
            // The key was captured along with the request, so the figures are labelled with the
            // period they were read for rather than with whatever m_period holds by now.
            m_standing = figures.standing;
            showFigures(figures, key);
        },
        [this](const QString& failure) {
            // Forgetting the figures makes the next successful read build a page even if nothing
            // changed; otherwise showFigures() would find them equal and return with the error
            // still on screen. m_standing is kept for the next chip.
            m_shown.reset();
            dropBuilding();
            m_view->showError(u"خطا در دریافت آمار: "_s + failure);
        });
}

// m_building is cleared at once while the widget goes later through the event loop, so whole()
// already sees the page as given up. A page handed to the view is no longer in m_building and is
// not touched here.
void AdvancedDashboardScreen::dropBuilding() {
    if (m_building) {
        m_building->deleteLater();
        m_building = nullptr;
    }
}

void AdvancedDashboardScreen::showFigures(const DashboardFigures& figures, const QString& period) {
    // The same period read again (another device's change) is the same page: the same figures leave
    // it as it is, and new ones show once their page is whole, where the page stood (the keyboard
    // stays on the chips, which stay).
    const bool samePeriod = m_shown && m_shownPeriod == period;
    // Compares all the figures by value, the standing ones included, so a changed debt alone is
    // enough to make a new page.
    if (samePeriod && *m_shown == figures) {
        return;
    }
    // A fresh immutable copy is made instead of changing the old one, because pieces of an earlier
    // page may still hold that.
    m_shown = std::make_shared<const DashboardFigures>(figures);
    m_shownPeriod = period;
    dropBuilding();
    QVBoxLayout* column = nullptr;
    // Made in the view: a page moved in from outside would be styled afresh as it went in.
    QScrollArea* page = scrollingColumn(m_view, &column, 8);
    page->setObjectName(u"dashboardFigures"_s);
    column->setContentsMargins(16, 14, 16, 16);
    // The position is read from the old page before it is replaced. It is carried over only within
    // the same period; another period, or a view without a scrolling page, starts at the top with
    // 0.
    auto* shownPage = qobject_cast<QScrollArea*>(m_view->content());
    const int kept = samePeriod && shownPage ? shownPage->verticalScrollBar()->value() : 0;
    m_building = page;
    // The captured page pointer is only compared until it matches m_building. That is a QPointer
    // and turns null if the page is destroyed, so a deleted page is never dereferenced here.
    const auto whole = [this, page, kept] {
        // A page given up (newer figures, or an error) never shows, even if made whole first.
        if (m_building != page) {
            return;
        }
        // Cleared before the page is shown, so that the next dropBuilding() cannot delete the page
        // the view now holds.
        m_building = nullptr;
        m_view->setContent(page);
        m_view->showContent();
        // Laid out now, so that its range holds the place it stood at.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        page->verticalScrollBar()->setValue(kept);
    };
    // The key figures show with the page, each section under them on a turn of its own; read again,
    // the page shown stays till the new one is whole.
    const std::shared_ptr<const DashboardFigures> shown = m_shown;
    // The order here is the order on the page. Each piece holds its own share of the figures
    // rather than reading m_shown, which newer figures or an error may replace before the piece
    // has its turn.
    QList<PagePiece> pieces{[shown](QVBoxLayout* section) { addKeyFigures(section, *shown); },
                            [shown](QVBoxLayout* section) { addVisitPattern(section, *shown); },
                            [shown](QVBoxLayout* section) { addTopServices(section, *shown); },
                            [shown](QVBoxLayout* section) { addTopStaff(section, *shown); },
                            [shown](QVBoxLayout* section) { addCampaignResult(section, *shown); }};
    // For the same period, whole() is passed on to run after the pieces, so the old page stays
    // meanwhile.
    if (samePeriod) {
        addPiecesATurn(page, std::move(pieces), whole);
    } else {
        // For another period the page goes into the view first and fills there, so the old
        // period's figures do not linger under the new chip.
        whole();
        addPiecesATurn(page, std::move(pieces));
    }
}
