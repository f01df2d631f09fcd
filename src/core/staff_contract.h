#pragma once

#include <QDateTime>

#include "core/row.h"

// Monthly salary and chair-rent contracts, charged per Jalali month and prorated by day inside a
// month. Whole toman, integer arithmetic, halves away from zero.

// Local midnight of the moment's own calendar day.
QDateTime staffDate(const QDateTime& moment);

// What monthlyAmount costs from the start's day up to, not including, the end's day; 0 when the
// end's day is not after the start's day. A whole Jalali month costs exactly monthlyAmount, and the
// parts of a month split at any days add up to it.
qint64 contractAmount(qint64 monthlyAmount, const QDateTime& start, const QDateTime& end);

// The statement entries (kind, at, title, amount) of one staff_contracts row for the Jalali months
// complete at the moment, in month order. A month falls due on the first day of the next month.
Rows contractCharges(const Row& contract, const QDateTime& moment);
