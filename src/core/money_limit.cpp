#include "core/money_limit.h"

#include <cmath>

#include "core/app_error.h"

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void refuse() {
    throw AppError::argument(u"مبلغ نامعتبر است؛ هیچ مبلغی نمیتواند بیش از هزار میلیارد تومان باشد."_s);
}

}  // namespace

void checkMoneyAmount(qint64 amount) {
    if (amount > kMoneyLimit || amount < -kMoneyLimit) {
        refuse();
    }
}

void checkMoneyAmount(double amount) {
    if (!std::isfinite(amount) || std::fabs(amount) > double(kMoneyLimit)) {
        refuse();
    }
}
