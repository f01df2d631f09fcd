#pragma once

#include <QDateTime>
#include <QString>

// The periods the analysis and advisor screens offer, by key.
namespace AnalysisPeriodKey {
inline const QString lastWeek = QStringLiteral("7");
inline const QString lastThirtyDays = QStringLiteral("30");
inline const QString calendarMonth = QStringLiteral("month");
}  // namespace AnalysisPeriodKey

// A half-open period [from, to) of local time.
struct AnalysisPeriod {
    QDateTime from;
    QDateTime to;
};

// The bounds of the period key at the moment now, days being 24 hours from today's midnight: "7" the
// last 7 days up to the start of tomorrow, "month" the current Gregorian month (days still to come
// included), any other key the last 30 days up to the start of tomorrow.
AnalysisPeriod analysisPeriod(const QString& key, const QDateTime& now);

// The moment n days of 24 hours after moment.
QDateTime daysAfter(const QDateTime& moment, qint64 days);
