/*
 * Turns a value outside a bound into an AppError::argument carrying the bound's own sentence; the
 * money checks are the same check made with kMoneyAmount.
 */
#include "core/money_limit.h"

#include <cmath>

#include "core/app_error.h"

namespace {

[[noreturn]] void refuse(const ValueBound& bound) {
    throw AppError::argument(QString::fromUtf16(bound.refusal));
}

}  // namespace

bool ValueBound::holds(double value) const {
    // The limits are whole numbers far below 2^53, so their conversion to double is exact.
    return std::isfinite(value) && value >= double(lowest) && value <= double(highest);
}

void checkBound(const ValueBound& bound, qint64 value) {
    if (!bound.holds(value)) {
        refuse(bound);
    }
}

void checkBound(const ValueBound& bound, double value) {
    if (!bound.holds(value)) {
        refuse(bound);
    }
}

void checkMoneyAmount(qint64 amount) {
    checkBound(kMoneyAmount, amount);
}

void checkMoneyAmount(double amount) {
    checkBound(kMoneyAmount, amount);
}
