#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QList>
#include <QString>

#include "core/row.h"

class AppDatabase;

// What an insight card's level is; it only chooses the card's icon.
namespace InsightLevel {
inline const QString info = QStringLiteral("info");
inline const QString good = QStringLiteral("good");
inline const QString warning = QStringLiteral("warning");
}  // namespace InsightLevel

// One card of the analysis: a title, a one-sentence message and a level (see InsightLevel).
struct BusinessInsight {
    QString title;
    QString message;
    QString level;

    friend bool operator==(const BusinessInsight&, const BusinessInsight&) = default;
};

// The figures one analysis reads: the period's and the previous period's dashboard, the period's top
// services, staff performance, busy hours and weekdays and customer mix, and today's customer debt.
struct AnalysisFigures {
    Row current;
    Row previous;
    Rows topServices;
    Rows staffPerformance;
    Rows busyHours;
    Rows busyWeekdays;
    Row customerMix;
    qint64 customerDebt = 0;
};

// A rule-based look at one period of the salon's business beside the period of equal length just
// before it. Nothing is stored: every call computes its cards afresh.
class BusinessAnalysisService {
public:
    explicit BusinessAnalysisService(AppDatabase& database) : m_database(database) {}

    // The cards of [from, to), never empty, in the rules' order; fails with the failing read's error.
    QCoro::Task<QList<BusinessInsight>> analyze(QDateTime from, QDateTime to);

    // The figures of [from, to) and of the period before it, read one after another.
    static AnalysisFigures readFigures(AppDatabase& database, const QDateTime& from, const QDateTime& to);
    // The cards the figures give.
    static QList<BusinessInsight> insights(const AnalysisFigures& figures);

private:
    AppDatabase& m_database;
};
