#pragma once

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/json.h"
#include "core/records.h"
#include "core/row.h"
#include "data/booking_import.h"
#include "data/customers.h"
#include "data/dashboard.h"
#include "data/packages.h"
#include "data/payments.h"

class SqlDatabase;
class SqlExecutor;
struct DatabaseOpenOptions;

// The salon's data store of the running mode. Every operation is plain synchronous, thread-safe C++;
// the UI and services reach it through run(), which computes the work on the database pool.
class AppDatabase {
public:
    // Where the data lives. Shared-account mode runs the same SQL through the remote database
    // factory; operations that differ between the modes branch on mode() and nowhere else.
    enum class Mode { Local, SharedAccount };

    // databaseFile: the live SQLite file; empty means "beauty_salon.db" in the per-user
    // application-support folder's "database" folder.
    explicit AppDatabase(QString databaseFile = {});
    ~AppDatabase();
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    // The running mode's store; a process-wide one until mode contexts exist.
    static AppDatabase& instance();
    // Puts another store in place of instance() (tests); nullptr goes back to the process-wide one.
    static void setInstance(AppDatabase* store);

    Mode mode() const { return m_mode; }

    // Runs work(AppDatabase&) on the database pool; its result or exception arrives in the future.
    template <class Work>
    auto run(Work&& work) -> QFuture<std::invoke_result_t<Work&, AppDatabase&>>;

    // ---- Lifecycle (app_database.cpp, restore.cpp) ----

    // The open database, opened (created, upgraded) on first use and kept until close().
    std::shared_ptr<SqlDatabase> database();
    // The live file's full path; creates its folder when missing.
    QString databasePath() const;
    // Closes and forgets the open database; a failing close raises and keeps it.
    void close();
    // Replaces the live database by the candidate file after checking it on a scratch copy; the
    // previous file stays beside the live one as ".before-restore". Both files are replaced by a
    // rename of a flushed file, so a crash leaves each whole, old or new.
    void restoreFrom(const QString& candidateFile);

    // ---- Settings (settings.cpp) ----

    // The stored text, or nothing when the key has no row.
    std::optional<QString> setting(const QString& key);
    void saveSetting(const QString& key, const QString& value);
    // One statement for all entries, in their order; an unchanged value is not written.
    void saveSettings(const QList<std::pair<QString, QString>>& entries);
    // opening_hour, closing_hour and closed_weekdays as stored texts, "9", "21" and "" when absent.
    Row businessHours();
    void saveBusinessHours(int openingHour, int closingHour, const QSet<int>& closedWeekdays);
    // spend (toman per club point) and value (toman per point), 100000 and 1000 when absent or
    // unreadable.
    Row loyaltySettings();
    void saveLoyaltySettings(qint64 spendPerPoint, qint64 pointValue);

    // ---- Service catalogue (services_catalogue.cpp) ----

    // Every service, active first, then by category and title.
    QList<SalonService> services();
    // Inserts the service (its id, if any, is ignored); returns the new id.
    qint64 addService(const SalonService& service);
    // Overwrites the service with the record's id; an unknown id changes nothing.
    void updateService(const SalonService& service);

    // ---- Customers and CRM (customers.cpp) ----
    // Plain reads and single-statement writes; none runs a transaction.

    // Customers ordered by name; a query that trims to empty gives all of them, otherwise those whose
    // name or phone contains the query as passed (untrimmed; Latin letters match in either case).
    QList<Customer> customers(const QString& query = {});
    std::optional<Customer> customerById(qint64 id);
    // Inserts the record (its id, if any, is ignored); returns the new id.
    qint64 addCustomer(const Customer& customer);
    // Local mode: overwrites name, phone, note and created_at of the record's id; an unknown id
    // changes nothing. The shared account edits customers through its own command.
    void updateCustomer(const Customer& customer);
    // Segment "inactive", "loyal", "new" or anything else for all: id, name, phone, note, visits,
    // last_visit, total_paid, service_total, followup_days, debt, credit; most visits first, then name.
    Rows crmCustomers(const QString& segment);
    // Every appointment of the customer, newest first: id, start_at, status, total_amount,
    // staff_name, service_title, paid, is_online.
    Rows customerHistory(qint64 customerId);
    // The customer's payments rows, newest first, with service_title.
    Rows customerPayments(qint64 customerId);
    // The customer's customer_packages rows, newest first, with title, price and paid.
    Rows customerPackages(qint64 customerId);
    // total (services and packages), paid and debt (negative when paid more).
    Row customerFinancialSummary(qint64 customerId);
    // Open debt items, newest date first: source_type, source_id, appointment_id, total_amount,
    // paid, title, date.
    Rows customerDebts(qint64 customerId);
    // The stored customer_crm row, or its defaults (nothing is written).
    Row customerCrmProfile(qint64 customerId);
    CustomerCrmSummary customerCrmSummary(qint64 customerId);
    // Replaces the CRM row: notes trimmed, follow-up days clamped to 1 ... 3650.
    void saveCustomerCrmProfile(qint64 customerId, const CustomerCrmNotes& notes);
    // Open debt items of every customer, newest first: source_type, source_id, appointment_id,
    // customer_id, customer_name, start_at, total_amount, paid, service_title.
    Rows receivables();
    // Sum of total_amount - paid over receivables().
    qint64 totalCustomerDebt();

    // ---- Payments, discount codes and club points (payments.cpp) ----

    // Records the payment, paid now; no check of its own. Returns the payment's id.
    qint64 addPayment(const PaymentEntry& payment);
    // Records a payment towards a debt item with the note naming its kind; the caller checks the
    // amount against the remaining debt.
    void payDebtItem(const DebtPayment& payment);
    // Local mode: total, paid and debt of the appointment; all 0 when it does not exist.
    Row appointmentBalance(qint64 appointmentId);
    // The discount_codes row with discount_amount, or nothing when the code cannot be used. Reads only.
    std::optional<Row> validateDiscount(const DiscountRequest& request);
    // Local mode, one transaction: the discount granted, or -1 when nothing was applied.
    qint64 applyAppointmentDiscount(qint64 appointmentId, const QString& code);
    // Local mode, one transaction with its checks: the discount granted, or -1 when nothing was
    // redeemed. A point value of 0 or less is refused (AppError::state).
    qint64 redeemLoyaltyForAppointment(qint64 customerId, qint64 appointmentId, qint64 points);
    // Local mode: one ledger row (negative points for a redemption).
    void addLoyaltyPoints(qint64 customerId, qint64 points, const QString& note);
    // The customer's club points, never negative.
    qint64 loyaltyPoints(qint64 customerId);
    // Every code with campaign_customer_id, campaign_customer_name, campaign_status and
    // used_appointment_id; campaign coupons only once confirmed. Active first, newest first.
    Rows discountCodes();
    // Stores the code trimmed and upper-cased, active, never expiring; returns its id. An existing
    // code fails with the database's uniqueness error.
    qint64 addDiscountCode(const QString& code, const QString& type, double value, qint64 maxDiscount);

    // ---- Service packages (packages.cpp) ----

    // Every commercial package, active first, newest first.
    Rows packages();
    // Every active service by title: id, title, price and quantity in the package (0 when absent).
    Rows packageServices(qint64 packageId);
    // A quantity above 0 sets the service's line, 0 or less removes it.
    void setPackageService(qint64 packageId, qint64 serviceId, qint64 quantity);
    qint64 addPackage(const QString& title, qint64 price, qint64 validityDays);
    // Records the sale and returns the customer_packages id; see PackageSale for the amount paid now.
    qint64 sellPackage(const PackageSale& sale);
    // ---- Booking availability (booking_availability.cpp) ----

    // The free starts of the day's booking grid for the staff member and a service of
    // durationMinutes, in grid order.
    QList<QDateTime> availableSlots(const QDateTime& day, qint64 durationMinutes, qint64 staffId);

    // ---- Appointments and reminders (appointments.cpp) ----

    // Books a reserved appointment after the conflict check, with the service's title, price and the
    // staff member's commission frozen on its service line and a reminder a day ahead; returns its id.
    qint64 addAppointment(qint64 customerId, qint64 staffId, const SalonService& service,
                          const QDateTime& start, const QDateTime& end, const QString& note);
    // Appointments starting in [from, to), by start: every appointments column, then work_type,
    // staff_name, customer_name and service_title (the line titles joined by "، ", or "خدمت").
    Rows appointments(const QDateTime& from, const QDateTime& to);
    Rows appointmentsRange(const QDateTime& from, const QDateTime& to);
    // One appointment with work_type, customer_name, customer_phone, staff_name, service_title and
    // paid; empty when it does not exist.
    Row appointmentInvoice(qint64 appointmentId);
    // Replaces the appointment's unsent reminder by a manual one at remindAt.
    void addReminder(qint64 appointmentId, const QDateTime& remindAt);
    // Switches the appointment's reminder off; the automatic reminder does not bring it back.
    void removeAppointmentReminder(qint64 appointmentId);
    // The appointment's newest unsent reminder row.
    std::optional<Row> appointmentReminder(qint64 appointmentId);
    // Unsent reminders of reserved appointments by remind_at, with customer_name, phone, start_at
    // and service_title.
    Rows pendingReminders();
    // Gives every reserved appointment of the next 7 days that never had a reminder an automatic
    // one. Local mode only.
    void ensureAutomaticReminders();
    void markReminderSent(qint64 reminderId);
    // The commission a booking freezes on its service line: the staff member's rate, or the
    // per-service override, for commission staff only.
    static qint64 bookingCommission(SqlExecutor& executor, qint64 staffId, qint64 serviceId, qint64 price);

    // ---- Staff, commissions and time off (staff_records.cpp) ----

    struct NewStaffMember {
        QString name;
        QString phone;
        QString note;
        QString workType;  // "percent", "fixed" or "rent"
        double commissionValue = 0;
        qint64 fixedSalary = 0;
        qint64 monthlyRent = 0;
        // Opens the first contract of a fixed or rent staff member from this day.
        std::optional<QDateTime> contractStart;
    };
    // A per-service commission; no type removes the override so the general rate applies again.
    struct StaffServiceCommission {
        qint64 staffId = 0;
        qint64 serviceId = 0;
        std::optional<QString> commissionType;  // "percent" or "fixed"
        std::optional<double> commissionValue;
    };

    // Staff rows, active first, then by name.
    Rows staff(bool activeOnly = false);
    qint64 addStaff(const NewStaffMember& member);
    // Deactivating ends the contracts still running tomorrow.
    void setStaffActive(qint64 staffId, bool active);
    // One row per active service: service_id, title, category, price, commission_type and
    // commission_value (null without an override).
    Rows staffServiceCommissions(qint64 staffId);
    void setStaffServiceCommission(const StaffServiceCommission& commission);
    // The staff member's done appointments starting in [from, to), newest first.
    Rows staffActivityDetails(qint64 staffId, const QDateTime& from, const QDateTime& to);
    // All the staff member's time off, newest first.
    Rows staffTimeOff(qint64 staffId);
    // The time off overlapping [from, to), oldest first.
    Rows staffTimeOff(qint64 staffId, const QDateTime& from, const QDateTime& to);
    qint64 addStaffTimeOff(qint64 staffId, const QDateTime& start, const QDateTime& end, const QString& note);
    void deleteStaffTimeOff(qint64 timeOffId);

    // ---- Stock (inventory_accounting.cpp) ----

    // Active materials by title.
    Rows inventory();
    // The material's latest 100 moves, newest first.
    Rows inventoryMoves(qint64 itemId);
    // Every active material with the service's quantity of it (null when the service uses none).
    Rows serviceMaterials(qint64 serviceId);

    // ---- Online booking import and snapshot (booking_import.cpp) ----
    // The JSON values are what the booking sync sends and receives as they are.

    // One transaction: the appointment imported before for the remote id, or a new reserved
    // appointment after the staff member's conflict check (time off, other appointments), with the
    // customer found by the exact phone or created. Returns the appointment's id.
    qint64 importOnlineBooking(const OnlineBooking& booking);
    bool onlineBookingImported(const QString& remoteId);
    // Applies the booking site's changes (a list of objects id, status, start_at, end_at) to imported
    // appointments in one transaction; a refused change rolls back the whole list.
    void applyOnlineBookingRemoteUpdates(const Json& updates);
    // The states of imported appointments that are done, cancelled or no-show: a list of objects
    // remote_id, status, amount, service_name, staff_name, performed_at.
    Json onlineBookingStatusUpdates();
    // What the booking page is built from: services, staff, staff_services, hours, busy, time_off,
    // loyalty and loyalty_settings.
    Json onlineBookingSnapshot();

    // ---- Dashboard and cash figures (dashboard.cpp) ----
    // Cash basis through the money views; periods are [from, to).

    // income, expenses, profit, appointments, done, cancelled (cancelled and no-show).
    Row dashboard(const QDateTime& from, const QDateTime& to);
    FinancialSummary financialSummary(const QDateTime& from, const QDateTime& to);
    // bucket, income, expense per hour ("day"), month ("year") or date (any other period) that has
    // money in or out, in bucket order.
    Rows financialTrend(const QDateTime& from, const QDateTime& to, const QString& period);
    // The 10 latest money received, with customer_name, staff_name and service_title.
    Rows recentPayments();
    // The 10 latest money paid out, with material_purchase and purchase_id.
    Rows recentExpenses();
    // A plain expense dated now; returns its id.
    qint64 addExpense(const QString& title, qint64 amount, const QString& note);

    // ---- Profit and performance analytics (analytics.cpp) ----
    // Revenue counted when the appointment is done; the staff member's current work type decides.

    // income, service_revenue, other_income, recognized_income, expenses, inventory_payments,
    // inventory_debt, inventory_value, commission, fixed_salary, materials, service_materials,
    // manual_materials, unpriced_materials, contractual_rent, real_profit. Contracts are charged up
    // to the start of tomorrow at most.
    Row realProfitReport(const QDateTime& from, const QDateTime& to);
    // Per service with done lines: id, title, category, visits, revenue (the line's share of the
    // appointment's total), commission, material_cost; most profitable first.
    Rows serviceProfitability(const QDateTime& from, const QDateTime& to);
    // Every staff member: id, name, work_type, commission_type, commission_value, monthly_rent,
    // fixed_salary, visits, revenue, commission, income, staff_cost; highest revenue first.
    Rows staffPerformance(const QDateTime& from, const QDateTime& to);
    // name (title at booking), count, revenue; best sellers first.
    Rows topServices(const QDateTime& from, const QDateTime& to, int limit = 8);
    // hour ("09"), count of done appointments; busiest first.
    Rows busyHours(const QDateTime& from, const QDateTime& to);
    // weekday ("0" Sunday to "6" Saturday), count of done appointments; busiest first.
    Rows busyWeekdays(const QDateTime& from, const QDateTime& to);
    // new and returning customers among those with a done appointment in the period.
    Row customerMix(const QDateTime& from, const QDateTime& to);
    // The average total of done appointments, 0 without any.
    double averageVisitValue(const QDateTime& from, const QDateTime& to);

private:
    std::shared_ptr<SqlDatabase> openedLocked();
    void closeLocked();
    // Removes the scratch files that an interrupted restore left beside the live file (restore.cpp).
    void removeRestoreLeftovers() const;
    DatabaseOpenOptions openOptions() const;

    const Mode m_mode = Mode::Local;
    const QString m_databaseFile;
    // Held while the connection is opened, closed or swapped by a restore.
    std::mutex m_openMutex;
    std::shared_ptr<SqlDatabase> m_database;
    // Last, so that it is destroyed first: it waits for running work, which uses the members above.
    QThreadPool m_pool;
};

template <class Work>
auto AppDatabase::run(Work&& work) -> QFuture<std::invoke_result_t<Work&, AppDatabase&>> {
    using Result = std::invoke_result_t<Work&, AppDatabase&>;
    // The promise form keeps the work's own exception (an AppError) instead of QUnhandledException.
    return QtConcurrent::run(&m_pool,
                             [this, work = std::forward<Work>(work)](QPromise<Result>& promise) mutable {
                                 try {
                                     if constexpr (std::is_void_v<Result>) {
                                         work(*this);
                                     } else {
                                         promise.addResult(work(*this));
                                     }
                                 } catch (...) {
                                     promise.setException(std::current_exception());
                                 }
                             });
}
