#pragma once

#include <QtGlobal>

// The largest money amount or commission, in whole toman, that the store writes, of either sign:
// a thousand billion toman, far above any salon's figures, yet small enough that the sums the
// reports make of millions of such amounts, and a percent of one, stay far inside qint64.
inline constexpr qint64 kMoneyLimit = 1'000'000'000'000;

// Raises AppError::argument unless -kMoneyLimit <= amount <= kMoneyLimit.
void checkMoneyAmount(qint64 amount);
// The same for an amount held as a real (a commission, a discount value, a unit cost); a value
// that is not finite is refused too.
void checkMoneyAmount(double amount);
