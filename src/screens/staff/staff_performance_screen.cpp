/*
 * Shows one staff member's figures for a chosen period and keeps them current. The constructor
 * builds the page once; from then on the first load, a chip tap and a shared refresh all go
 * through reload, which reads in a database job and hands a Figures value to showFigures. That
 * fills the tiles already on the page and keeps the visits' customer ids beside the visit rows, so
 * that a clicked row number leads to a customer. m_period is what the user chose last, m_listing
 * what the page shows; the two can differ while a read is under way.
 */
#include "screens/staff/staff_performance_screen.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "data/analytics.h"
#include "data/staff_records.h"
#include "screens/customers/open_customer_profile.h"
#include "screens/staff/staff_account_screen.h"
#include "screens/staff/staff_period.h"
#include "ui/app_bar.h"
#include "ui/choice_chips.h"
#include "ui/figure_cards.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/long_page.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/theme.h"
#include "ui/tile_list.h"

using namespace Qt::StringLiterals;

namespace {

QString money(const Row& row, QStringView key) {
    return toman(rowReal(row, key));
}

// The stored moment's Jalali date; empty when it does not read.
QString jalaliDateText(const QString& isoText) {
    // Caught here because visitLines runs inside the read job: a visit whose date does not parse
    // only loses its date, while an escaping error would end the reading of all the visits.
    try {
        return jalaliDate(parseIsoDateTime(isoText));
    } catch (const AppError&) {
        return {};
    }
}

// Shows new figures on a figureTile.
void setFigure(ListTile* tile, const QString& title, const QString& subtitle, const QString& value) {
    tile->setTitle(title);
    tile->setSubtitle(subtitle);
    // The label is found by its object name and used without a check, so the tile passed in must
    // contain a QLabel named tileValue.
    tile->findChild<QLabel*>(u"tileValue"_s)->setText(value);
}

}  // namespace

StaffPerformanceScreen::StaffPerformanceScreen(qint64 id, const QString& name, QWidget* parent)
    : QWidget(parent), m_id(id), m_name(name), m_period(StaffPeriodKey::month) {
    QVBoxLayout* layout = addPageFrame(this, u"عملکرد "_s + name);
    m_view = new PlaceholderView(this);
    m_view->setObjectName(u"performanceView"_s);
    layout->addWidget(m_view, 1);
    // One page kept through every reload, so that the keyboard's visit stays current; the visits
    // are drawn as they come into view.
    auto* page = new LongPage;
    page->setObjectName(u"performancePage"_s);
    m_view->setContent(page);

    auto* account =
        new QPushButton(appIcon(AppIconName::Wallet, AppTheme::current().onPrimary), u"حساب و تسویه پرسنل"_s);
    account->setObjectName(u"staffAccountButton"_s);
    connect(account, &QPushButton::clicked, this, [this] { startTask(this, openAccount()); });
    page->addPart(account);
    ChoiceChips* chips = staffPeriodChips(m_period, nullptr);
    connect(chips, &ChoiceChips::chosen, this, &StaffPerformanceScreen::choosePeriod);
    page->addPart(chips);
    // The figures start empty and are filled by showFigures. This title and the next tile's stay
    // as given here, whereas the pay model's tile starts without one because its title depends on
    // the member's work type.
    m_revenue = figureTile(u"ارزش خدمات انجامشده"_s, {}, {});
    m_revenue->setObjectName(u"revenueCard"_s);
    page->addPart(m_revenue);
    m_visitCount = figureTile(u"تعداد مراجعه انجامشده"_s, {}, {});
    m_visitCount->setObjectName(u"visitsCard"_s);
    page->addPart(m_visitCount);
    m_payModel = figureTile({}, {}, {});
    m_payModel->setObjectName(u"payModelCard"_s);
    page->addPart(m_payModel);
    page->addPart(sectionTitle(u"جزئیات مراجعهها"_s));
    m_noVisits = sentenceCard(noVisitsSentence());
    page->addPart(m_noVisits);
    m_visits = page->addRows(2);
    m_visits->setObjectName(u"visitList"_s);
    connect(m_visits, &TileListView::rowClicked, this,
            [this](int row) { startTask(this, openCustomer(m_customers.at(row))); });

    // Must exist before the first reload, which passes it to loadLatest.
    m_request = new LatestRequest(this);
    SharedRefresh::attach(this, [this] { startTask(this, reload()); });
    startTask(this, reload());
}

QString StaffPerformanceScreen::noFiguresSentence() {
    return u"دادهای ثبت نشده است."_s;
}

QString StaffPerformanceScreen::noVisitsSentence() {
    return u"در این بازه مراجعه تکمیلشدهای ثبت نشده است."_s;
}

// Tests percent and rent by name; any other work type, an empty one included, gets the fixed
// salary card. Only the percent card shows an amount for the period, so it has no "/ ماه" after
// its value, as the two monthly figures do.
StaffPerformanceScreen::PayModelCard StaffPerformanceScreen::payModelCard(const Row& figures) {
    const QString workType = rowText(figures, StaffPerformanceColumn::workType);
    if (workType == WorkType::percent) {
        return {u"پورسانت این بازه"_s, {}, money(figures, StaffPerformanceColumn::commission)};
    }
    if (workType == WorkType::rent) {
        return {u"نوع همکاری: اجاره صندلی"_s, u"از خدمات این پرسنل هیچ پورسانتی کسر نمیشود."_s,
                money(figures, StaffPerformanceColumn::monthlyRent) + u" / ماه"_s};
    }
    return {u"نوع همکاری: حقوق ثابت"_s, u"حقوق ثابت مستقل از مبلغ هر خدمت است."_s,
            money(figures, StaffPerformanceColumn::fixedSalary) + u" / ماه"_s};
}

// Uses nothing but its arguments, which lets reload's job call it away from the window's thread.
// The subtitle has the services on its first line and the date on the second; with withCommission
// the commission follows the date on that same second line.
std::pair<QString, QString> StaffPerformanceScreen::visitLines(const Row& visit, bool withCommission) {
    const QString title = rowText(visit, StaffActivityColumn::customerName) + u" • "_s +
                          money(visit, StaffActivityColumn::serviceValue);
    QString subtitle = rowText(visit, StaffActivityColumn::services) + u'\n' +
                       jalaliDateText(rowText(visit, StaffActivityColumn::startAt));
    if (withCommission) {
        subtitle += u" • پورسانت "_s + money(visit, StaffActivityColumn::commission);
    }
    return {title, subtitle};
}

void StaffPerformanceScreen::choosePeriod(const QString& key) {
    // A tap on the chosen chip reads the figures again too.
    m_period = key;
    // m_period has to be set before this call, since reload takes both the key and the date bounds
    // from it.
    startTask(this, reload());
}

QCoro::Task<> StaffPerformanceScreen::reload() {
    // Another period shows only its progress till its figures come; the same one read again (another
    // device's change, a tap on the chosen chip) stays in the user's hands.
    if (m_listing.anew(m_period)) {
        m_view->showProgress();
    }
    // The key is copied and travels with the read, so showFigures learns which period the figures
    // belong to even if m_period has changed by then.
    const QString key = m_period;
    // Today is asked for on each reload, so a page left open past midnight gets new bounds with
    // its next refresh.
    const Period period = staffPeriod(m_period, Clock::now().date());
    // The job captures copies of the id and the period instead of the screen, as it runs on
    // another thread.
    const qint64 id = m_id;
    return loadLatest(
        m_request,
        [id, period](AppDatabase& db) {
            Figures figures;
            // The analytics answer with rows for the staff, of which only this member's is kept;
            // it can be moved out because the rest is dropped after the loop.
            for (Row& row : ProfitAnalytics(db).staffPerformance(period.from, period.to)) {
                if (rowInt(row, StaffPerformanceColumn::id) == id) {
                    figures.staff = std::move(row);
                    break;
                }
            }
            // Without a row for the member the visits are not read, and the unset staff tells
            // showFigures to show the empty sentence.
            if (!figures.staff) {
                return figures;
            }
            // The cards' texts are made with the read, off the window's thread.
            const bool withCommission =
                rowText(*figures.staff, StaffPerformanceColumn::workType) == WorkType::percent;
            // Read in the same job and with the same bounds as the figures above, so the visit
            // list covers the same days as the cards.
            const Rows visits = StaffRoster(db).staffActivityDetails(id, period.from, period.to);
            figures.visits.reserve(visits.size());
            figures.customers.reserve(visits.size());
            for (const Row& visit : visits) {
                const auto [title, subtitle] = visitLines(visit, withCommission);
                figures.visits.append({.title = title,
                                       .subtitle = subtitle,
                                       .endIcon = AppIconName::Forward,
                                       .key = rowText(visit, StaffActivityColumn::appointmentId)});
                // Appended in the same pass as the visit's card: entry 3 of customers belongs to
                // card 3 of visits, which the row click relies on.
                figures.customers.append(rowInt(visit, StaffActivityColumn::customerId));
            }
            return figures;
        },
        [this, key](Figures figures) { showFigures(key, std::move(figures)); },
        [this](const QString& failure) { m_view->showError(u"خطا در دریافت عملکرد: "_s + failure); });
}

void StaffPerformanceScreen::showFigures(const QString& key, Figures figures) {
    // Comes before the check for missing figures, so the listing is told of the period even when
    // the page ends up empty.
    const ListPlace place = m_listing.show(key);
    if (!figures.staff) {
        m_view->showEmpty(noFiguresSentence());
        return;
    }
    const Row& staff = *figures.staff;
    setFigure(m_revenue, m_revenue->title(), {}, money(staff, StaffPerformanceColumn::revenue));
    setFigure(m_visitCount, m_visitCount->title(), {},
              QString::number(rowInt(staff, StaffPerformanceColumn::visits)));
    const PayModelCard pay = payModelCard(staff);
    setFigure(m_payModel, pay.title, pay.subtitle, pay.value);
    // Has to be asked before the visits are moved into the model below, since a moved-from list no
    // longer tells whether there were visits.
    m_noVisits->setVisible(figures.visits.isEmpty());
    // Replaced in the same call as the visit rows, so that a click cannot meet new rows with old
    // customers.
    m_customers = std::move(figures.customers);
    if (place == ListPlace::Top) {
        m_visits->tileModel()->resetRows(std::move(figures.visits));
    } else {
        m_visits->tileModel()->setRows(std::move(figures.visits));
    }
    m_view->showContent();
}

QCoro::Task<> StaffPerformanceScreen::openCustomer(qint64 customerId) {
    // Returning from the profile does not read the figures again.
    if (m_pageOpen) {
        co_return;
    }
    // The screen can be destroyed while the profile is open, so m_pageOpen is written after the
    // wait only if it still exists. Until then the flag makes further row clicks return at once,
    // which keeps a double click from opening two profiles.
    QPointer<StaffPerformanceScreen> self(this);
    m_pageOpen = true;
    QCoro::Task<bool> opened = openCustomerProfile(this, customerId);
    co_await std::move(opened);
    if (self) {
        m_pageOpen = false;
    }
}

// Nothing of the screen is touched after the wait, so no QPointer is needed here as it is in
// openCustomer.
QCoro::Task<> StaffPerformanceScreen::openAccount() {
    if (Navigator* navigator = Navigator::of(this)) {
        QCoro::Task<QVariant> closed = navigator->push(new StaffAccountScreen(m_id, m_name));
        co_await std::move(closed);
    }
}
