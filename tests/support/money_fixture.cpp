/*
 * Seeds salon tables with literal SQL and returns the new ids, which callers pass on to later
 * calls: customer and staff into an appointment, then the appointment into a payment. Each row is
 * stored as told, and totals are not checked against service lines or payments. Only the
 * appointment seeder does more, finding its services by title and creating those it lacks.
 */
#include "money_fixture.h"

#include <QDateTime>

#include "core/iso_time.h"
#include "data/payments.h"
#include "data/sql/sql_database.h"

qint64 MoneySeed::customer(const QString& name, const QString& phone) {
    // The fixed creation time keeps seeded rows the same from run to run.
    return db().rawInsert("INSERT INTO customers(name, phone, note, created_at) VALUES (?, ?, '', ?)",
                          {name, phone, "2024-01-01T09:00:00.000"});
}

qint64 MoneySeed::staff(const QString& name, const QString& workType) {
    return db().rawInsert("INSERT INTO staff(name, work_type) VALUES (?, ?)", {name, workType});
}

qint64 MoneySeed::service(const QString& title, qint64 price, bool active) {
    return db().rawInsert("INSERT INTO services(title, category, price, active) VALUES (?, 'مو', ?, ?)",
                          {title, price, active ? 1 : 0});
}

qint64 MoneySeed::appointment(qint64 customerId, qint64 staffId, const QString& startAt,
                              const QString& status, qint64 total, const QStringList& titles) {
    // A start at 10:00 gives an end at 11:00, whatever the services would take.
    const QString endAt = isoLocalText(parseIsoDateTime(startAt).addSecs(3600));
    const qint64 id = db().rawInsert(
        "INSERT INTO appointments(customer_id, staff_id, start_at, end_at, status, total_amount) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {customerId, staffId, startAt, endAt, status, total});
    for (const QString& title : titles) {
        QVariant serviceId = db().rawQueryValue("SELECT id FROM services WHERE title = ?", {title});
        // Null means no service has this title yet. One created here is found again by later calls
        // with the same title.
        if (serviceId.isNull()) {
            serviceId = service(title, total);
        }
        // Each line carries the full total: two titles with a total of 500000 store two lines of
        // 500000, while the appointment itself keeps 500000.
        db().rawInsert(
            "INSERT INTO appointment_services(appointment_id, service_id, title_snapshot, price) "
            "VALUES (?, ?, ?, ?)",
            {id, serviceId, title, total});
    }
    return id;
}

qint64 MoneySeed::payment(qint64 customerId, std::optional<qint64> appointmentId, qint64 amount,
                          const QString& paidAt, const QString& sourceType, std::optional<qint64> sourceId) {
    // sourceType says what sourceId refers to: an appointment for a service payment, or a
    // customer_packages row for a package payment. Both ids may be absent.
    return db().rawInsert(
        "INSERT INTO payments(customer_id, appointment_id, amount, method, paid_at, source_type, source_id) "
        "VALUES (?, ?, ?, 'cash', ?, ?, ?)",
        {customerId, orNull(appointmentId), amount, paidAt, sourceType, orNull(sourceId)});
}

qint64 MoneySeed::package(const QString& title, qint64 price, qint64 validityDays) {
    return db().rawInsert("INSERT INTO commercial_packages(title, price, validity_days) VALUES (?, ?, ?)",
                          {title, price, validityDays});
}

qint64 MoneySeed::soldPackage(qint64 customerId, qint64 packageId, const QString& boughtAt,
                              qint64 pricePaid) {
    // The expiry is set to the purchase time and validity_days is not applied, so a test that
    // needs a running package must update expires_at.
    return db().rawInsert(
        "INSERT INTO customer_packages(customer_id, package_id, bought_at, expires_at, price_paid) "
        "VALUES (?, ?, ?, ?, ?)",
        {customerId, packageId, boughtAt, boughtAt, pricePaid});
}

void MoneySeed::setting(const QString& key, const QString& value) {
    // Replacing lets a test set the same key again, which relies on the key being unique in the
    // table.
    db().rawInsert("INSERT OR REPLACE INTO app_settings(key, value) VALUES (?, ?)", {key, value});
}
