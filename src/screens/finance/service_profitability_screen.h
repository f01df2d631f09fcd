#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

#include "core/calendar_periods.h"
#include "core/row.h"
#include "ui/view_place.h"

class CardList;
class LatestRequest;
class QFrame;

// The direct profit of each service over this Jalali month, the last 30 days or this Jalali year:
// revenue after discounts, the materials it consumed, the commission paid for it, the profit left
// and its margin, under a summary of all services.
class ServiceProfitabilityScreen : public QWidget {
    Q_OBJECT
public:
    explicit ServiceProfitabilityScreen(QWidget* parent = nullptr);

    // "month" (also any unknown key), "30" or "year", from today.
    static Period periodOf(const QString& key);
    // The direct margin in percent with one decimal ("50.0"); "0.0" without revenue.
    static QString marginText(double revenue, double profit);
    static QString emptySentence();

private:
    QCoro::Task<> reload();
    void showServices(const Rows& rows);
    static QFrame* serviceCard(const Row& row);
    // The figures of all the services listed, over their cards.
    static QFrame* summaryCard(double revenue, double materials, double commission);

    QString m_key = QStringLiteral("month");
    Listing<QString> m_listing;  // the period the list shows
    CardList* m_list;
    LatestRequest* m_request;
};
