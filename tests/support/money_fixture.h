#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "support/salon_fixture.h"

// Short-hands that seed a salon database with plain SQL: customers, services, staff, appointments
// with service lines, payments, packages and their sales. Times are stored texts
// ("2025-03-01T10:00:00.000"), so tests say exactly what the database holds.
class MoneySeed {
public:
    explicit MoneySeed(SqlDatabase& db) : m_db(&db) {}

    SqlDatabase& db() { return *m_db; }

    qint64 customer(const QString& name, const QString& phone = {});
    qint64 staff(const QString& name, const QString& workType = "percent");
    qint64 service(const QString& title, qint64 price, bool active = true);
    // One appointment of an hour with one service line per title (price split is not tracked).
    qint64 appointment(qint64 customerId, qint64 staffId, const QString& startAt, const QString& status,
                       qint64 total, const QStringList& titles = {"کوتاهی مو"});
    qint64 payment(qint64 customerId, std::optional<qint64> appointmentId, qint64 amount,
                   const QString& paidAt = "2025-01-01T12:00:00.000", const QString& sourceType = "service",
                   std::optional<qint64> sourceId = std::nullopt);
    qint64 package(const QString& title, qint64 price, qint64 validityDays = 30);
    qint64 soldPackage(qint64 customerId, qint64 packageId, const QString& boughtAt, qint64 pricePaid);
    void setting(const QString& key, const QString& value);

    // A service debt's payment as the payment dialogs record it.
    qint64 servicePayment(qint64 customerId, qint64 appointmentId, qint64 amount,
                          const QString& paidAt = "2025-01-01T12:00:00.000") {
        return payment(customerId, appointmentId, amount, paidAt, "service", appointmentId);
    }

private:
    SqlDatabase* m_db;
};

namespace detail {
struct SalonHolder {
    SalonFixture m_salon;
};
}  // namespace detail

// A fresh salon database on a scratch file (a SalonFixture's) with the seeding short-hands.
class MoneyFixture : private detail::SalonHolder, public MoneySeed {
public:
    MoneyFixture() : MoneySeed(m_salon.sql()) {}

    AppDatabase& store() { return m_salon.db(); }
};
