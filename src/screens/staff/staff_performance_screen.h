#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QWidget>
#include <optional>
#include <utility>

#include "core/row.h"
#include "ui/tile_list.h"
#include "ui/view_place.h"

class LatestRequest;
class ListTile;
class PlaceholderView;

// One staff member's work in the Jalali month or the last 30 days: the value of the services done,
// the completed visits, the pay model with its monthly figure or the period's commission, and the
// completed visits, each opening the customer's profile; also opens the member's account.
class StaffPerformanceScreen : public QWidget {
    Q_OBJECT
public:
    StaffPerformanceScreen(qint64 id, const QString& name, QWidget* parent = nullptr);

    QString period() const { return m_period; }

    static QString noFiguresSentence();
    static QString noVisitsSentence();
    // The pay model's card: title, subtitle and the figure at its end.
    struct PayModelCard {
        QString title;
        QString subtitle;
        QString value;
    };
    static PayModelCard payModelCard(const Row& figures);
    // A completed visit's card: the title and the subtitle under it.
    static std::pair<QString, QString> visitLines(const Row& visit, bool withCommission);

private:
    struct Figures {
        std::optional<Row> staff;  // the member's staffPerformance row
        QList<TileRow> visits;     // the completed visits' cards
        QList<qint64> customers;   // each visit's customer
    };

    void choosePeriod(const QString& key);
    QCoro::Task<> reload();
    void showFigures(const QString& key, Figures figures);
    QCoro::Task<> openCustomer(qint64 customerId);
    QCoro::Task<> openAccount();

    const qint64 m_id;
    const QString m_name;
    QString m_period;
    Listing<QString> m_listing;  // the period the page shows
    PlaceholderView* m_view;
    ListTile* m_revenue;
    ListTile* m_visitCount;
    ListTile* m_payModel;
    TileListView* m_visits;
    QWidget* m_noVisits;
    QList<qint64> m_customers;  // of the visits shown
    LatestRequest* m_request;
    bool m_pageOpen = false;
};
