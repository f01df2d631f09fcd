#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include "core/records.h"
#include "core/row.h"
#include "data/store_part.h"

// The columns of a row of packages(): the commercial_packages table's own.
namespace PackageColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView title = u"title";
inline constexpr QStringView price = u"price";
inline constexpr QStringView validityDays = u"validity_days";
inline constexpr QStringView active = u"active";
}  // namespace PackageColumn

// The columns of a row of packageServices().
namespace PackageServiceColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView title = u"title";
inline constexpr QStringView price = u"price";
inline constexpr QStringView quantity = u"quantity";
}  // namespace PackageServiceColumn

// The sale of a package to a customer. Local mode stores customerId and packageId and, in the same
// transaction, a payment of paidNow (0 ... the package's price) made with method. The shared
// account's command carries paidNow, method and quote (title, price, validity_days as shown).
struct PackageSale {
    qint64 customerId = 0;
    qint64 packageId = 0;
    QString method = QStringLiteral("cash");
    qint64 paidNow = 0;
    Row quote{};
};

// The service catalogue and the commercial packages made of its services.
class Catalogue : public StorePart {
public:
    using StorePart::StorePart;

    // Every service, active first, then by category and title.
    QList<SalonService> services();
    // Inserts the service (its id, if any, is ignored); returns the new id.
    qint64 addService(const SalonService& service);
    // Overwrites the service with the record's id; an unknown id changes nothing.
    void updateService(const SalonService& service);
    // Sets only whether the service is offered; a service that already stands so is refused
    // (AppError::state), nothing written. An unknown id changes nothing.
    void setServiceActive(qint64 serviceId, bool active);

    // Every commercial package, active first, newest first.
    Rows packages();
    // Every active service by title with its quantity in the package, 0 when absent (columns: see
    // PackageServiceColumn).
    Rows packageServices(qint64 packageId);
    // A quantity above 0 sets the service's line, 0 or less removes it.
    void setPackageService(qint64 packageId, qint64 serviceId, qint64 quantity);
    qint64 addPackage(const QString& title, qint64 price, qint64 validityDays);
    // Records the sale with its payment and returns the customer_packages id; an amount paid now
    // below 0 or above the price is refused (AppError::state), nothing written.
    qint64 sellPackage(const PackageSale& sale);
};
