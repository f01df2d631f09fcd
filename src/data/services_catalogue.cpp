// The service catalogue: list, add and update of services.
#include "core/money_limit.h"
#include "data/app_database.h"
#include "data/catalogue.h"
#include "data/sql/sql_database.h"

QList<SalonService> Catalogue::services() {
    const Rows rows =
        database()->rawQuery(QStringLiteral("SELECT * FROM services ORDER BY active DESC, category, title"));
    QList<SalonService> services;
    services.reserve(rows.size());
    for (const Row& row : rows) {
        services.append(SalonService::fromMap(row));
    }
    return services;
}

namespace {

void checkService(const SalonService& service) {
    checkMoneyAmount(service.price());
    checkBound(kServiceMinutes, service.durationMinutes());
}

}  // namespace

qint64 Catalogue::addService(const SalonService& service) {
    checkService(service);
    Row row = service.toMap();
    row.remove(u"id");
    return database()->insert(QStringLiteral("services"), row);
}

void Catalogue::updateService(const SalonService& service) {
    checkService(service);
    Row row = service.toMap();
    row.remove(u"id");
    database()->update(QStringLiteral("services"), row, QStringLiteral("id = ?"),
                       {service.id() ? QVariant(*service.id()) : QVariant()});
}
