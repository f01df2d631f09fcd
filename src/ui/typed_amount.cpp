#include "ui/typed_amount.h"

#include <cmath>

#include "core/formatters.h"
#include "ui/number_fields.h"

std::optional<qint64> readTypedAmount(const QString& text) {
    const std::optional<double> value = readStaffNumber(text);
    // Beyond 2^53 a double no longer holds every whole number, and no salon sum comes near it.
    constexpr double kLargest = 9007199254740992.0;
    if (!value || std::trunc(*value) != *value || std::fabs(*value) > kLargest) {
        return std::nullopt;
    }
    return static_cast<qint64>(*value);
}

std::optional<qint64> readTypedAmountOr(const QString& text, qint64 fallback) {
    if (normalizeStaffNumber(text).trimmed().isEmpty()) {
        return fallback;
    }
    return readTypedAmount(text);
}
