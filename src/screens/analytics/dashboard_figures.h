#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include "core/calendar_periods.h"
#include "core/row.h"

class AppDatabase;

// The periods of the advanced dashboard; its month is the Gregorian calendar month.
namespace DashboardPeriodKey {
inline const QString today = QStringLiteral("today");
inline const QString last7 = QStringLiteral("7");
inline const QString last30 = QStringLiteral("30");
inline const QString month = QStringLiteral("month");
}  // namespace DashboardPeriodKey

// The bounds of the key's period around today; any unknown key means the last 30 days.
Period dashboardPeriod(const QString& key, QDate today);

// The figures that do not depend on the period (they change only with the data).
struct StandingFigures {
    Row campaign;  // all time (columns: see ReturnCampaignReportColumn)
    qint64 debt = 0;
    bool operator==(const StandingFigures&) const = default;
};

// Every figure of the advanced dashboard for one period, compared with the period of the same
// length just before it.
struct DashboardFigures {
    Row current;   // columns: see DashboardColumn
    Row previous;  // the same, of the period before
    double averageVisit = 0;
    Rows services;  // best sellers (columns: see TopServiceColumn)
    Rows staff;     // columns: see StaffPerformanceColumn
    Rows hours;     // busiest first (columns: see BusyHourColumn)
    Rows weekdays;  // busiest first, "0" Sunday (columns: see BusyWeekdayColumn)
    Row mix;        // columns: see CustomerMixColumn
    StandingFigures standing;
    bool operator==(const DashboardFigures&) const = default;
};

// Reads the figures of period one after the other (off the UI thread); the standing ones are read
// too unless known.
DashboardFigures readDashboardFigures(AppDatabase& db, const Period& period,
                                      const std::optional<StandingFigures>& known = std::nullopt);

// The change of a figure against the period before in percent: 0 or 100 when the previous figure is
// 0, as "+12.5٪ نسبت به دوره قبل" ("+" when not negative).
QString changeText(double current, double previous);
// The cancelled and no-show share of the appointments, "25.0٪" (0 without appointments).
QString cancellationShareText(qint64 cancelled, qint64 appointments);
