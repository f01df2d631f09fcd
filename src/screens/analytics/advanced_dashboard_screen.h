#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <memory>
#include <optional>

#include "screens/analytics/dashboard_figures.h"

class LatestRequest;
class PlaceholderView;

// The manager's view of a period (today, 7 days, 30 days, this Gregorian month): money, visits,
// cancellations and customers against the period of the same length before it, the busiest hour
// and weekday, the best-selling services, the staff with the most revenue, the customers' current
// debt and the return campaign's result. The figures are read when the screen opens, on a period
// chip (the debt and the campaign, which no period changes, only when not known yet) and when the
// shared data changes; the latest read wins.
class AdvancedDashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdvancedDashboardScreen(QWidget* parent = nullptr);

    QString period() const { return m_period; }

    static QString emptySectionSentence();

private:
    void choosePeriod(const QString& key);
    // everything: the standing figures too, even when known
    QCoro::Task<> reload(bool everything);
    // The figures of period (its key).
    void showFigures(const DashboardFigures& figures, const QString& period);
    // Gives up the page being made out of sight, if any.
    void dropBuilding();

    QString m_period;
    // The figures shown (their page's pieces share them) and their period's key; none while an error
    // shows.
    std::shared_ptr<const DashboardFigures> m_shown;
    QString m_shownPeriod;
    // The page of figures read again, made out of sight till it is whole.
    QPointer<QScrollArea> m_building;
    std::optional<StandingFigures> m_standing;
    PlaceholderView* m_view;
    LatestRequest* m_request;
};
