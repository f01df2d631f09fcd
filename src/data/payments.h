#pragma once

#include <QString>
#include <QVariant>
#include <optional>

#include "core/row.h"

class SqlExecutor;

// One sum received from a customer. A struct rather than positional arguments: the callers name
// the source type and source id in different orders, and both ids are plain integers.
struct PaymentEntry {
    qint64 amount = 0;
    qint64 customerId = 0;
    QString method = QStringLiteral("cash");
    // "service" (sourceId = the appointment) or "package" (sourceId = the customer_packages row).
    QString sourceType = QStringLiteral("service");
    std::optional<qint64> sourceId{};
    std::optional<qint64> appointmentId{};
    QString note{};
};

// A payment towards one open debt item, with the item's own source values.
struct DebtPayment {
    qint64 amount = 0;
    std::optional<qint64> appointmentId{};
    qint64 customerId = 0;
    QString method = QStringLiteral("cash");
    QString sourceType = QStringLiteral("service");
    std::optional<qint64> sourceId{};
};

// What a discount code is checked against: the code as typed, the amount it may lower (the
// appointment's unpaid remainder), and the appointment and customer a campaign coupon is tied to.
struct DiscountRequest {
    QString code{};
    qint64 amount = 0;
    std::optional<qint64> appointmentId{};
    std::optional<qint64> customerId{};
};

// The loyalty settings (spend, value) as AppDatabase::loyaltySettings reads them, on any executor,
// an open transaction included.
Row loyaltySettingsOn(SqlExecutor& db);

// Club points from salon payments (paid toman, spend toman a point) and redemptions (used, the sum
// of the negative ledger rows); never negative, and 0 when spend is below 1.
qint64 pointBalanceOf(qint64 paid, qint64 used, qint64 spend);

// A bound value for an id that may be missing.
inline QVariant orNull(std::optional<qint64> id) {
    return id ? QVariant::fromValue(*id) : QVariant();
}
