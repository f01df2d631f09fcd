/*
 * Counts full 24-hour spans, not calendar dates: 23 hours across midnight is still 0.
 */
#include "core/elapsed_days.h"

#include <cmath>

qint64 wholeDaysSince(const QDateTime& moment, const QDateTime& now) {
    constexpr double kMillisecondsPerDay = 24.0 * 60 * 60 * 1000;
    return static_cast<qint64>(std::floor(static_cast<double>(moment.msecsTo(now)) / kMillisecondsPerDay));
}
