#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

#include "core/calendar_periods.h"
#include "core/row.h"

class LatestRequest;
class CardList;

// The real-profit report of the current Jalali month or of the last 30 days: income counted when
// services are done plus payments not tied to a service, less general expenses, commission, fixed
// salaries and the materials consumed, with the cash and stock figures beside it.
class RealProfitScreen : public QWidget {
    Q_OBJECT
public:
    explicit RealProfitScreen(QWidget* parent = nullptr);

    // "month": the Jalali month of today; "30": the last 30 days with today.
    static Period periodOf(const QString& key);

    QString periodKey() const { return m_key; }

private:
    QCoro::Task<> reload();
    void showReport(const Row& figures);

    QString m_key = QStringLiteral("month");
    CardList* m_view;
    LatestRequest* m_request;
};
