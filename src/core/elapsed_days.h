#pragma once

#include <QDateTime>

// Whole days from moment to now, rounded down (a moment in the future gives a negative number).
qint64 wholeDaysSince(const QDateTime& moment, const QDateTime& now);
