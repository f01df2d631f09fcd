#pragma once

#include <QtGlobal>

// The bounds of the numbers the store keeps, in one place: every write checks its values against
// them, and a restored backup must hold only values inside them. Each lies far beyond what a salon
// needs, yet keeps the sums the reports make of millions of rows, and the products they form, far
// inside qint64 (and the sums of reals finite).

// A closed range of whole numbers, with the sentence that refuses a value outside it.
struct ValueBound {
    qint64 lowest;
    qint64 highest;
    const char16_t* refusal;

    bool holds(qint64 value) const { return value >= lowest && value <= highest; }
    // A value that is not finite never holds.
    bool holds(double value) const;
};

// Raise AppError::argument with the bound's sentence unless the value lies inside it.
void checkBound(const ValueBound& bound, qint64 value);
void checkBound(const ValueBound& bound, double value);

// The largest money amount or commission, in whole toman, that the store writes, of either sign:
// a thousand billion toman.
inline constexpr qint64 kMoneyLimit = 1'000'000'000'000;
inline constexpr ValueBound kMoneyAmount{
    -kMoneyLimit, kMoneyLimit, u"مبلغ نامعتبر است؛ هیچ مبلغی نمیتواند بیش از هزار میلیارد تومان باشد."};

// Raises AppError::argument unless -kMoneyLimit <= amount <= kMoneyLimit.
void checkMoneyAmount(qint64 amount);
// The same for an amount held as a real (a commission, a discount value, a unit cost); a value
// that is not finite is refused too.
void checkMoneyAmount(double amount);

// A unit cost the store works out itself (a material's moving average, a purchase's total over its
// quantity): a total rounded to whole toman over a small quantity may reach twice the price typed.
inline constexpr ValueBound kWorkedOutUnitCost{0, 2 * kMoneyLimit, kMoneyAmount.refusal};

// A commission percent.
inline constexpr ValueBound kCommissionPercent{0, 100, u"درصد باید بین ۰ تا ۱۰۰ باشد."};

// A service's length: it must fit in the day it is booked on, as every booking lies within one.
inline constexpr ValueBound kServiceMinutes{1, 24 * 60,
                                            u"مدت خدمت باید از ۱ تا ۱۴۴۰ دقیقه (یک شبانهروز) باشد."};

// A package's validity in days: up to a century, as the package dialog allows, so a sale's expiry
// is always a date.
inline constexpr ValueBound kValidityDays{0, 36'500, u"اعتبار پکیج باید از ۰ تا ۳۶۵۰۰ روز باشد."};

// A material's stock, minimum or moved quantity, in its own unit (gram, millilitre, piece): a
// million, a tonne of one material weighed in grams, beyond any salon's store. With the unit costs
// bounded, a material's value stays below 10^19 toman.
inline constexpr ValueBound kMaterialQuantity{0, 1'000'000,
                                              u"مقدار یا موجودی ماده باید از ۰ تا یک میلیون واحد باشد."};

// Club points of one ledger row, of either sign: a point takes at least one toman of payments to
// earn, so no row needs more points than the largest amount.
inline constexpr ValueBound kLoyaltyPoints{
    -kMoneyLimit, kMoneyLimit, u"تعداد امتیاز نامعتبر است؛ بیش از هزار میلیارد امتیاز ثبت نمیشود."};

// The loyalty rules: the payments that earn one point (0 switches earning off) and a point's worth.
inline constexpr ValueBound kSpendPerPoint{
    0, kMoneyLimit, u"مبلغ پرداخت برای کسب هر امتیاز باید از ۰ تا هزار میلیارد تومان باشد."};
inline constexpr ValueBound kPointValue{1, kMoneyLimit,
                                        u"ارزش هر امتیاز باید از ۱ تا هزار میلیارد تومان باشد."};

// The salon's opening and closing hour, whole hours of the day (closing at 24 is midnight); the
// opening comes before the closing.
inline constexpr ValueBound kOpeningHour{
    0, 23, u"ساعت کاری نامعتبر است؛ شروع کار باید ساعتی از ۰ تا ۲۳ و پایان کار بعد از آن تا ساعت ۲۴ باشد."};
inline constexpr ValueBound kClosingHour{1, 24, kOpeningHour.refusal};

// The days without a visit after which a customer needs a follow-up (the store clamps to them).
inline constexpr ValueBound kFollowupDays{1, 3650, u"دوره پیگیری باید از ۱ تا ۳۶۵۰ روز باشد."};
