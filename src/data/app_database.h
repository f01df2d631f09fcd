#pragma once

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

#include "core/records.h"
#include "core/row.h"

class SqlDatabase;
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
    // previous file stays beside the live one as ".before-restore".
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

private:
    std::shared_ptr<SqlDatabase> openedLocked();
    void closeLocked();
    static DatabaseOpenOptions openOptions();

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
