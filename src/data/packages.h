#pragma once

#include <QString>

#include "core/row.h"

// The sale of a package to a customer. Local mode uses customerId and packageId only: the method is
// not stored with the sale, and the caller records the amount paid now with addPayment. The shared
// account's command carries paidNow, method and quote (title, price, validity_days as shown).
struct PackageSale {
    qint64 customerId = 0;
    qint64 packageId = 0;
    QString method = QStringLiteral("cash");
    qint64 paidNow = 0;
    Row quote{};
};
