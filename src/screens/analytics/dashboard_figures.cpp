/*
 * Turns a period key into dates, reads the dashboard's figures for them and words changes and
 * shares as percentages. readDashboardFigures() runs the cash query twice, for the period and for
 * the one before it, and the analytics queries for the period alone. Standing figures handed in by
 * the caller are copied instead of read.
 */
#include "screens/analytics/dashboard_figures.h"

#include <cmath>

#include "core/formatters.h"
#include "data/analytics.h"
#include "data/app_database.h"
#include "data/customers.h"
#include "data/dashboard.h"
#include "data/return_campaign.h"

using namespace Qt::StringLiterals;

Period dashboardPeriod(const QString& key, QDate today) {
    if (key == DashboardPeriodKey::today) {
        return dayPeriod(today);
    }
    if (key == DashboardPeriodKey::last7) {
        return lastDaysPeriod(today, 7);
    }
    if (key == DashboardPeriodKey::month) {
        return gregorianMonthPeriod(today);
    }
    return lastDaysPeriod(today, 30);
}

DashboardFigures readDashboardFigures(AppDatabase& db, const Period& period,
                                      const std::optional<StandingFigures>& known) {
    const Period before = previousPeriod(period);
    ProfitAnalytics analytics(db);
    DashboardFigures figures;
    figures.current = CashFigures(db).dashboard(period.from, period.to);
    figures.previous = CashFigures(db).dashboard(before.from, before.to);
    figures.averageVisit = analytics.averageVisitValue(period.from, period.to);
    figures.services = analytics.topServices(period.from, period.to);
    figures.staff = analytics.staffPerformance(period.from, period.to);
    figures.hours = analytics.busyHours(period.from, period.to);
    figures.weekdays = analytics.busyWeekdays(period.from, period.to);
    figures.mix = analytics.customerMix(period.from, period.to);
    if (known) {
        figures.standing = *known;
    } else {
        figures.standing.campaign = ReturnCampaign(db).returnCampaignReport();
        figures.standing.debt = CustomerStore(db).totalCustomerDebt();
    }
    return figures;
}

QString changeText(double current, double previous) {
    // Dividing by the absolute value keeps the sign meaning better or worse when the previous
    // figure is a loss: from -200 to -100 gives 100 * 100 / 200 = +50.0, where dividing by -200
    // would report a fall.
    const double change =
        previous == 0 ? (current == 0 ? 0.0 : 100.0) : (current - previous) * 100 / std::abs(previous);
    // The percent sign at the digits' right, where the line's start put it before the sign was set.
    return signedNumberText((change >= 0 ? u"+"_s : QString()) + QString::number(change, 'f', 1) + u"٪"_s) +
           u" نسبت به دوره قبل"_s;
}

QString cancellationShareText(qint64 cancelled, qint64 appointments) {
    // The conversion to double comes before the division, so the fraction survives: 1 of 3 gives
    // 33.3, not 33. The zero test avoids dividing by zero.
    const double share = appointments == 0 ? 0.0 : double(cancelled) * 100 / double(appointments);
    return QString::number(share, 'f', 1) + u"٪"_s;
}
