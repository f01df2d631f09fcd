#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

#include "core/row.h"

class LatestRequest;
class CardList;

// The staff compared for the Jalali month or the last 30 days: each member's completed visits, the
// income the salon had from them, what they cost and the difference as profit.
class StaffProfitabilityScreen : public QWidget {
    Q_OBJECT
public:
    explicit StaffProfitabilityScreen(QWidget* parent = nullptr);

    QString period() const { return m_period; }

    // A member's card: the title, the three lines under it and the profit.
    struct MemberCard {
        QString title;
        QString subtitle;
        QString profit;
    };
    static MemberCard memberCard(const Row& figures);

private:
    void choosePeriod(const QString& key);
    QCoro::Task<> reload();
    void showFigures(const Rows& staff);

    QString m_period;
    CardList* m_view;
    LatestRequest* m_request;
};
