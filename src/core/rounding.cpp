/*
 * Rounds to whole qint64 values, raising an error where the result would not fit; unitsToCover
 * makes no checks and relies on its caller's range.
 */
#include "core/rounding.h"

#include <cmath>
#include <limits>

#include "core/app_error.h"

using namespace Qt::StringLiterals;

qint64 roundHalfAwayFromZero(double value) {
    // 2^63 is the first double past the qint64 range; llround is undefined beyond it.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(value) || value >= limit || value < -limit) {
        throw AppError::argument(u"مبلغ قابل گرد کردن نیست."_s);
    }
    return std::llround(value);
}

qint64 divideRounded(qint64 numerator, qint64 denominator) {
    if (denominator == 0) {
        throw AppError::argument(u"تقسیم بر صفر ممکن نیست."_s);
    }
    // Work on magnitudes in unsigned arithmetic so that the qint64 minimum needs no special case.
    const auto magnitude = [](qint64 v) {
        // Unsigned negation wraps, so the qint64 minimum gives 2^63, which a signed negation could
        // not hold.
        return v < 0 ? quint64(0) - static_cast<quint64>(v) : static_cast<quint64>(v);
    };
    const quint64 n = magnitude(numerator);
    const quint64 d = magnitude(denominator);
    quint64 quotient = n / d;
    const quint64 remainder = n % d;
    // True when the remainder is at least half of d. For 7 / 2 it is 1 >= 1, so 3 becomes 4; for 7
    // / 3 it is 1 >= 2, so 2 stays.
    if (remainder >= d - remainder) {
        ++quotient;
    }
    const bool negative = (numerator < 0) != (denominator < 0);
    constexpr quint64 maxPositive = quint64(std::numeric_limits<qint64>::max());
    // A negative result may have magnitude 2^63, one more than a positive one.
    if (quotient > maxPositive + (negative ? 1 : 0)) {
        throw AppError::argument(u"حاصل تقسیم بیش از حد بزرگ است."_s);
    }
    if (negative) {
        // That magnitude has no positive qint64 to negate, so the minimum is returned by name.
        return quotient == maxPositive + 1 ? std::numeric_limits<qint64>::min()
                                           : -static_cast<qint64>(quotient);
    }
    return static_cast<qint64>(quotient);
}

qint64 unitsToCover(qint64 amount, qint64 unit) {
    // 7 in units of 3 gives 2 + 1 = 3; 6 gives 2 + 0.
    return amount / unit + (amount % unit != 0 ? 1 : 0);
}
