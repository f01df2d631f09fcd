#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

#include "core/app_error.h"
#include "core/records.h"
#include "core/row.h"
#include "data/app_database.h"
#include "data/sql/database_factory.h"
#include "data/sql/sql_database.h"
#include "data/staff_records.h"

// A fresh salon database in a temporary folder (the SQLite factory as the default), with short-hands
// that seed staff, services, customers, materials and appointments straight into the tables, so a
// test sets up exactly the state it needs without running the operations under test.
class SalonFixture {
public:
    // wrapFactory may put a decorator around the SQLite factory (to step into the statements).
    using FactoryWrapper = std::function<std::shared_ptr<DatabaseFactory>(std::shared_ptr<DatabaseFactory>)>;
    explicit SalonFixture(const FactoryWrapper& wrapFactory = {});
    ~SalonFixture();

    AppDatabase& db() { return *m_db; }
    SqlDatabase& sql() { return *m_db->database(); }

    qint64 addCustomer(const QString& name = "مشتری", const QString& phone = "09120000000");
    // commission: the general percent (or amount, with commissionType "fixed").
    qint64 addStaff(const QString& name, const QString& workType = "percent", double commission = 0,
                    const QString& commissionType = "percent");
    SalonService addService(const QString& title, qint64 price, qint64 minutes = 60);
    qint64 addMaterial(const QString& title, double stock, double buyPrice);
    void useMaterial(qint64 serviceId, qint64 itemId, double quantity);
    // An appointment row with one service line per service (price and commission as given), no
    // checks: for states the booking rules would refuse or that lie in the past.
    qint64 addAppointmentRow(qint64 customerId, qint64 staffId, const QDateTime& start, const QDateTime& end,
                             const QString& status = "reserved", const QList<SalonService>& services = {},
                             qint64 commission = 0);

    // One column of every row of a query, as texts.
    QStringList column(const QString& sql, const QVariantList& arguments = {});
    // The first column of the first row.
    QVariant value(const QString& sql, const QVariantList& arguments = {});

private:
    QTemporaryDir m_dir;
    std::unique_ptr<AppDatabase> m_db;
};

// SalonFixture::addAppointmentRow on any store (demo data, GUI tests).
qint64 insertAppointmentRow(SqlDatabase& sql, qint64 customerId, qint64 staffId, const QDateTime& start,
                            const QDateTime& end, const QString& status = "reserved",
                            const QList<SalonService>& services = {}, qint64 commission = 0);

// A new staff member as the new-staff dialog sends it: amount is the percent of a "percent" member,
// else the monthly salary ("fixed") or chair rent ("rent") of a contract from contractStart.
NewStaffMember newStaffMember(const QString& name, const QString& workType, double amount,
                              const QDateTime& contractStart);

// A local date-time from ISO text ("2025-03-21T10:00").
QDateTime at(const QString& isoText);

// The AppError that work raises, or none when it completes.
std::optional<AppError> failureOf(const std::function<void()>& work);
// The sentence of the AppError that work raises, or empty text when it completes.
QString refusalOf(const std::function<void()>& work);
// The same with the kind's prefix, as AppError::text() renders it ("Bad state: ...").
QString errorTextOf(const std::function<void()>& work);
