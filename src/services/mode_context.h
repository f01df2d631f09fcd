#pragma once

#include <QString>
#include <memory>
#include <mutex>

#include "core/app_mode.h"

class AppDatabase;
class AutomaticBookingSyncService;
class BookingJobChain;
class ChangeCounter;
class NativeChannel;
class SharedCommands;
class WebSession;

// Everything that belongs to one mode: its store, its booking sync driver and its change
// counters; in shared-account mode also the web session, the remote database the store opens
// through, and the command outbox. A process runs one mode at a time; AppDatabase::instance(),
// AutomaticBookingSyncService::instance() and the counters' functions answer for the running
// mode's context, so screens and services reach them the same way in either mode.
class ModeContext {
public:
    // databaseFile: the store's live file (empty: the per-user default).
    explicit ModeContext(AppMode mode, QString databaseFile = {});
    ~ModeContext();
    ModeContext(const ModeContext&) = delete;
    ModeContext& operator=(const ModeContext&) = delete;

    AppMode mode() const { return m_mode; }
    AppDatabase& store() { return *m_store; }
    AutomaticBookingSyncService& bookingSync() { return *m_bookingSync; }
    // The mode's booking syncs and review decisions, one after another.
    BookingJobChain& bookingJobs() { return *m_bookingJobs; }
    // Raised after every booking sync run and review decision.
    ChangeCounter& bookingSyncRevision() { return *m_bookingSyncRevision; }
    // Raised when the shared account's data changed on the server.
    ChangeCounter& sharedRevision() { return *m_sharedRevision; }

    // Shared-account mode: the session with the shared-account API, made on first use for the
    // installation's web origin over the runner's channel (unless one was given), and the command
    // outbox over it. Only ever handed out held: whatever keeps one across a wait (a coroutine's
    // step, a pool job, a dialog's member) keeps it alive, so a swap of the session frees nothing
    // under it.
    std::shared_ptr<WebSession> heldWebSession();
    std::shared_ptr<SharedCommands> heldSharedCommands();
    // Puts session in place of the one in use (tests, or a session for another origin). Work under
    // way keeps what it holds: the old session and its outbox go once the last of it has ended.
    void setWebSession(std::unique_ptr<WebSession> session);

    // The running mode's context: the process's own context of that mode (created on first use and
    // kept for the process), or the one installed in its place. Until a mode runs, local mode runs:
    // the program opens the local file before the mode is chosen.
    static ModeContext& current();
    // The context of mode, the same way: the installed one, or the process's own.
    static ModeContext& of(AppMode mode);
    // Runs mode from now on (the start, the launcher's choice; tests). AppDatabase::instance()
    // answers once a mode runs or a context is installed.
    static ModeContext& run(AppMode mode);
    // Puts context in place of the process's own context of its mode until it is destroyed
    // (tests, in either mode).
    static void install(ModeContext& context);

private:
    const AppMode m_mode;
    std::unique_ptr<ChangeCounter> m_bookingSyncRevision;
    std::unique_ptr<ChangeCounter> m_sharedRevision;
    // Before the store: the store's remote connections use it until the store is gone.
    std::shared_ptr<WebSession> m_webSession;
    std::unique_ptr<AppDatabase> m_store;
    std::unique_ptr<BookingJobChain> m_bookingJobs;
    std::unique_ptr<AutomaticBookingSyncService> m_bookingSync;
    std::shared_ptr<SharedCommands> m_sharedCommands;  // keeps its session
    // The session and the outbox are made on first use, which may be on a pool thread.
    std::recursive_mutex m_lazyMutex;
};
