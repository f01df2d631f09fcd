/*
 * Sets up a salon database in a scratch directory and gives tests short ways to add rows, read
 * results and catch errors. The constructor installs the database factory, then creates the store
 * and opens it; the row helpers work on that open database. Most rows are inserted directly, while
 * services go through the Catalogue. The free functions need no fixture, so other set-ups can
 * share them.
 */
#include "salon_fixture.h"

#include "core/iso_time.h"
#include "core/records.h"
#include "data/catalogue.h"
#include "data/sql/sqlite_database_factory.h"
#include "data/staff_records.h"

SalonFixture::SalonFixture(const FactoryWrapper& wrapFactory) {
    // The wrapper may put another factory around the real one, for instance to record calls or
    // make them fail. An empty wrapper leaves the real one in place. The default is set before the
    // store exists, so that opening it already goes through the wrapper.
    std::shared_ptr<DatabaseFactory> factory = std::make_shared<SqliteDatabaseFactory>(m_dir.path());
    DatabaseFactory::setDefaultFactory(wrapFactory ? wrapFactory(factory) : factory);
    m_db = std::make_unique<AppDatabase>(m_dir.filePath("salon.db"));
    m_db->database();
}

SalonFixture::~SalonFixture() {
    // Drops the store while the scratch directory still exists, instead of leaving the order to
    // member destruction.
    m_db.reset();
}

qint64 SalonFixture::addCustomer(const QString& name, const QString& phone) {
    return sql().insert(
        "customers", Row::of({{"name", name}, {"phone", phone}, {"created_at", "2024-01-01T00:00:00.000"}}));
}

qint64 SalonFixture::addStaff(const QString& name, const QString& workType, double commission,
                              const QString& commissionType) {
    return sql().insert("staff", Row::of({{"name", name},
                                          {"work_type", workType},
                                          {"commission_type", commissionType},
                                          {"commission_value", commission}}));
}

SalonService SalonFixture::addService(const QString& title, qint64 price, qint64 minutes) {
    SalonService service(title, "مو", price, minutes, true);
    const qint64 id = Catalogue(*m_db).addService(service);
    // The object passed to the catalogue has no id, so a second one is built with the id the
    // insert returned. insertAppointmentRow needs that id.
    return SalonService(title, "مو", price, minutes, true, id);
}

qint64 SalonFixture::addMaterial(const QString& title, double stock, double buyPrice) {
    return sql().insert("inventory_items",
                        Row::of({{"title", title}, {"stock", stock}, {"buy_price", buyPrice}}));
}

void SalonFixture::useMaterial(qint64 serviceId, qint64 itemId, double quantity) {
    // Both ids must come from rows already added, by addService and addMaterial for example.
    sql().insert("service_materials",
                 Row::of({{"service_id", serviceId}, {"item_id", itemId}, {"quantity", quantity}}));
}

qint64 SalonFixture::addAppointmentRow(qint64 customerId, qint64 staffId, const QDateTime& start,
                                       const QDateTime& end, const QString& status,
                                       const QList<SalonService>& services, qint64 commission) {
    return insertAppointmentRow(sql(), customerId, staffId, start, end, status, services, commission);
}

qint64 insertAppointmentRow(SqlDatabase& sql, qint64 customerId, qint64 staffId, const QDateTime& start,
                            const QDateTime& end, const QString& status, const QList<SalonService>& services,
                            qint64 commission) {
    // total_amount is not written here, so it is left to the schema's default;
    // MoneySeed::appointment is the one that sets it.
    const qint64 id = sql.insert("appointments", Row::of({{"customer_id", customerId},
                                                          {"staff_id", staffId},
                                                          {"start_at", isoLocalText(start)},
                                                          {"end_at", isoLocalText(end)},
                                                          {"status", status}}));
    for (const SalonService& service : services) {
        // Each service must carry an id, because it is dereferenced without a check. The
        // commission goes on each line undivided: 50000 with two services makes 100000 in all.
        sql.insert("appointment_services", Row::of({{"appointment_id", id},
                                                    {"service_id", *service.id()},
                                                    {"title_snapshot", service.title()},
                                                    {"price", service.price()},
                                                    {"commission_amount", commission}}));
    }
    return id;
}

QStringList SalonFixture::column(const QString& sqlText, const QVariantList& arguments) {
    QStringList texts;
    for (const Row& row : sql().rawQuery(sqlText, arguments)) {
        // Only the first column is read, so a query for status and id gives just the statuses. A
        // null becomes the text NULL and keeps its place in the list.
        texts << (row.isEmpty() || row.valueAt(0).isNull() ? QString("NULL") : rowText(row, row.keyAt(0)));
    }
    return texts;
}

QVariant SalonFixture::value(const QString& sqlText, const QVariantList& arguments) {
    return sql().rawQueryValue(sqlText, arguments);
}

NewStaffMember newStaffMember(const QString& name, const QString& workType, double amount,
                              const QDateTime& contractStart) {
    NewStaffMember member;
    member.name = name;
    member.workType = workType;
    // A percent member gets only a commission. Of the rest, "fixed" fills the salary and any other
    // type the rent, with the amount cut to a whole number. For example, "fixed" with 15000000
    // sets fixedSalary and leaves monthlyRent alone.
    if (workType == "percent") {
        member.commissionValue = amount;
    } else {
        (workType == "fixed" ? member.fixedSalary : member.monthlyRent) = qint64(amount);
        // Only the types paid by salary or rent take the contract start; for percent the argument
        // is ignored.
        member.contractStart = contractStart;
    }
    return member;
}

QDateTime at(const QString& isoText) {
    return parseIsoDateTime(isoText);
}

std::optional<AppError> failureOf(const std::function<void()>& work) {
    // Only AppError is caught, so any other exception still reaches the test. The error is
    // returned as a copy that outlives the handler.
    try {
        work();
    } catch (const AppError& error) {
        return error;
    }
    return std::nullopt;
}

QString refusalOf(const std::function<void()>& work) {
    // An empty text normally means the work went through; use failureOf where an error with an
    // empty message must be told apart.
    const std::optional<AppError> error = failureOf(work);
    return error ? error->message() : QString();
}

QString errorTextOf(const std::function<void()>& work) {
    // Works like refusalOf but returns the error's text() instead of its message().
    const std::optional<AppError> error = failureOf(work);
    return error ? error->text() : QString();
}
