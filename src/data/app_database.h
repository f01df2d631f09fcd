#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "core/app_mode.h"
#include "core/request_stop.h"
#include "data/operation_gate.h"
#include "data/run_on_pool.h"

class DatabaseFactory;
class SharedServer;
class SqlDatabase;
struct DatabaseOpenOptions;

// The root of the salon's data store of one mode: the connection, the pool and the file's
// lifecycle. The operations live in its parts by domain (data/customers.h, data/payments.h, ...),
// each made over the root: CustomerStore(db).customers(query). Every operation is plain
// synchronous, thread-safe C++; the UI and services reach the store through run(), which computes
// the work on the database pool.
class AppDatabase {
public:
    // databaseFile: the live SQLite file; empty means "beauty_salon.db" in the per-user
    // application-support folder's "database" folder. Shared-account mode runs the same SQL through
    // the remote database factory; there empty means "beauty_salon.db" in the folder the server names.
    explicit AppDatabase(QString databaseFile = {}, AppMode mode = AppMode::Local);
    ~AppDatabase();
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    // The running mode's store: the one its mode context registered with setInstance().
    static AppDatabase& instance();
    // Called by the mode context that becomes the running one (nullptr: none runs).
    static void setInstance(AppDatabase* store);

    AppMode mode() const { return m_mode; }

    // Where the store's connections come from from now on: a fresh factory from source on the next
    // opening and after every close, so a reopening starts with nothing cached (the shared account's
    // remote database). Unset, the database layer's default factory.
    using FactorySource = std::function<std::shared_ptr<DatabaseFactory>()>;
    void setFactorySource(FactorySource source);

    // Shared-account mode: where commands and web requests go (set by the mode context).
    void setSharedServer(std::shared_ptr<SharedServer> server);
    // Raises a state error when none is set.
    SharedServer& sharedServer() const;

    // Runs work(AppDatabase&) on the database pool; its result or exception arrives in the future.
    // Called under a RequestStop::Scope, the work belongs to that request: stopped before it begins,
    // it never begins (the future holds RequestStopped), and a read of it under way stops.
    template <class Work>
    auto run(Work&& work) -> QFuture<std::invoke_result_t<Work&, AppDatabase&>>;
    // As run(), but alone: work starts once every running operation has ended, and the operations
    // asked for meanwhile (screens, the booking sync, reminders) wait until it ends. For the steps
    // that read or swap the whole file: snapshots and restores. Never call run() from inside it.
    template <class Work>
    auto runExclusive(Work&& work) -> QFuture<std::invoke_result_t<Work&, AppDatabase&>>;

    // Whether no work of run() or runExclusive() is under way (a benchmark waits for it).
    bool idle() const { return m_pool.activeThreadCount() == 0; }

    // The open database, opened (created, upgraded) on first use and kept until close().
    std::shared_ptr<SqlDatabase> database();
    // The live file's full path; creates its folder when missing.
    QString databasePath() const;
    // Local mode: closes and forgets the open database; a failing close raises and keeps it.
    // Shared-account mode: forgets it first, ignores a failing close and takes a fresh factory.
    void close();
    // Replaces the live database by the candidate file after checking it on a scratch copy; the
    // previous file stays beside the live one as ".before-restore". Both files are replaced by a
    // rename of a flushed file, so a crash leaves each whole, old or new. Local mode only.
    void restoreFrom(const QString& candidateFile);

private:
    std::shared_ptr<SqlDatabase> openedLocked();
    void closeLocked();
    // Removes the scratch files that an interrupted restore left beside the live file (restore.cpp).
    void removeRestoreLeftovers() const;
    DatabaseOpenOptions openOptions() const;

    const AppMode m_mode;
    const QString m_databaseFile;
    FactorySource m_factorySource;
    std::shared_ptr<DatabaseFactory> m_factory;
    std::shared_ptr<SharedServer> m_sharedServer;
    // Held while the connection is opened, closed or swapped by a restore.
    std::mutex m_openMutex;
    std::shared_ptr<SqlDatabase> m_database;
    // Shared by every operation, held alone by runExclusive().
    OperationGate m_gate;
    // Last, so that it is destroyed first: it waits for running work, which uses the members above.
    QThreadPool m_pool;
};

template <class Work>
auto AppDatabase::run(Work&& work) -> QFuture<std::invoke_result_t<Work&, AppDatabase&>> {
    return runOnPool(m_pool,
                     [this, stop = RequestStop::current(), work = std::forward<Work>(work)]() mutable {
                         const RequestStop::Scope request(std::move(stop));
                         RequestStop::throwIfStopped();
                         OperationGate::Shared gate(m_gate);
                         // Made stale while it waited for its turn (a backup held the store).
                         RequestStop::throwIfStopped();
                         return work(*this);
                     });
}

template <class Work>
auto AppDatabase::runExclusive(Work&& work) -> QFuture<std::invoke_result_t<Work&, AppDatabase&>> {
    return runOnPool(m_pool, [this, work = std::forward<Work>(work)]() mutable {
        OperationGate::Alone gate(m_gate);
        return work(*this);
    });
}
