#pragma once

#include <QString>
#include <optional>

// A typed sum of money in whole toman, read as the staff number fields read it: Persian and Arabic
// digits and group separators accepted. Nothing for text that still does not read as a whole number
// (a fraction included), so a caller can refuse it instead of taking it for 0.
std::optional<qint64> readTypedAmount(const QString& text);

// As readTypedAmount, with fallback for text that is empty once normalized.
std::optional<qint64> readTypedAmountOr(const QString& text, qint64 fallback);
