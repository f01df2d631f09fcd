// The service catalogue: list, add and update of services.
#include "core/app_error.h"
#include "core/money_limit.h"
#include "data/app_database.h"
#include "data/catalogue.h"
#include "data/sql/sql_database.h"

// Active services come first, since active sorts descending; within each group the order is
// category, then title.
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

// Adding and updating both run this before they build a row, so a refused price or duration never
// reaches the table.
void checkService(const SalonService& service) {
    checkMoneyAmount(service.price());
    checkBound(kServiceMinutes, service.durationMinutes());
}

}  // namespace

qint64 Catalogue::addService(const SalonService& service) {
    checkService(service);
    Row row = service.toMap();
    // With no id in the row, the database chooses the key, and the result of insert() goes back as
    // the new service's id.
    row.remove(u"id");
    return database()->insert(QStringLiteral("services"), row);
}

void Catalogue::updateService(const SalonService& service) {
    checkService(service);
    Row row = service.toMap();
    row.remove(u"id");
    // A service without an id binds null, and id = NULL matches no row in SQL, so nothing is
    // updated.
    database()->update(QStringLiteral("services"), row, QStringLiteral("id = ?"),
                       {service.id() ? QVariant(*service.id()) : QVariant()});
}

void Catalogue::setServiceActive(qint64 serviceId, bool active) {
    database()->transaction([&](SqlExecutor& txn) {
        // Read in the write, never taken from the screen: a choice made on a stale list refuses.
        const QVariant held =
            txn.rawQueryValue(QStringLiteral("SELECT active=1 FROM services WHERE id=?"), {serviceId});
        // A held 1 with active true is refused, and so is a held 0 with false. A null answer is
        // let through to the UPDATE.
        if (!held.isNull() && (held.toLongLong() == 1) == active) {
            throw AppError::state(active ? QStringLiteral("این خدمت در حال حاضر فعال است.")
                                         : QStringLiteral("این خدمت در حال حاضر غیرفعال است."));
        }
        txn.rawUpdate(QStringLiteral("UPDATE services SET active=? WHERE id=?"), {active ? 1 : 0, serviceId});
    });
}
