#pragma once

#include <QtGlobal>

// Amounts computed from a rate or a quantity become whole toman here, halves away from zero
// (2.5 -> 3, -2.5 -> -3). A value that is not finite or does not fit qint64 raises AppError::argument.
qint64 roundHalfAwayFromZero(double value);

// numerator / denominator rounded the same way, in exact integer arithmetic (for prorations whose
// products exceed what a double holds exactly). A zero denominator, or a quotient outside qint64,
// raises AppError::argument.
qint64 divideRounded(qint64 numerator, qint64 denominator);

// How many whole units of size unit it takes to cover amount (amount / unit rounded up), for
// amount >= 0 and unit >= 1, without the overflow of (amount + unit - 1) / unit.
qint64 unitsToCover(qint64 amount, qint64 unit);
