#include "services/mode_context.h"

#include <array>
#include <utility>

#include "core/app_error.h"
#include "data/app_database.h"
#include "data/shared_server.h"
#include "platform/native_channel.h"
#include "services/automatic_booking_sync_service.h"
#include "services/booking_job_chain.h"
#include "services/change_counter.h"
#include "services/shared/remote_database_factory.h"
#include "services/shared/shared_commands.h"
#include "services/shared/web_session.h"

namespace {

// The mode last run, and the contexts tests put in place of the process's own; UI thread only.
AppMode g_runningMode = AppMode::Local;
std::array<ModeContext*, 2> g_installed{};

int slot(AppMode mode) {
    return mode == AppMode::Local ? 0 : 1;
}

ModeContext& ownContext(AppMode mode) {
    // Made on first use and never destroyed: screens and pool threads may still reach them while
    // the program ends.
    static ModeContext* const local = new ModeContext(AppMode::Local);
    if (mode == AppMode::Local) {
        return *local;
    }
    static ModeContext* const shared = new ModeContext(AppMode::SharedAccount);
    return *shared;
}

// The shared store's commands go through the mode's outbox, its requests through the mode's session.
class OutboxServer final : public SharedServer {
public:
    explicit OutboxServer(ModeContext& context) : m_context(context) {}

    // Each holds what it uses till its answer, though the session be swapped meanwhile.
    Json sendCommand(const QString& operation, const Json& data,
                     const std::function<void()>& check) override {
        const std::shared_ptr<SharedCommands> commands = m_context.heldSharedCommands();
        return commands->send(operation, data, std::nullopt, check).result();
    }
    Json post(const QString& path, const Json& body) override {
        const std::shared_ptr<WebSession> session = m_context.heldWebSession();
        return session->callBlocking(path, body);
    }

private:
    ModeContext& m_context;
};

// Pool threads reach the running store through its own registration, renewed whenever the running
// context changes.
void registerRunningStore() {
    AppDatabase::setInstance(&ModeContext::current().store());
}

}  // namespace

ModeContext::ModeContext(AppMode mode, QString databaseFile)
    : m_mode(mode),
      m_bookingSyncRevision(std::make_unique<ChangeCounter>()),
      m_sharedRevision(std::make_unique<ChangeCounter>()),
      m_store(std::make_unique<AppDatabase>(std::move(databaseFile), mode)),
      m_bookingJobs(std::make_unique<BookingJobChain>()),
      m_bookingSync(std::make_unique<AutomaticBookingSyncService>(*this)) {
    if (m_mode == AppMode::SharedAccount) {
        m_store->setFactorySource(
            [this] { return std::make_shared<RemoteDatabaseFactory>(heldWebSession()); });
        m_store->setSharedServer(std::make_shared<OutboxServer>(*this));
    }
}

std::shared_ptr<WebSession> ModeContext::heldWebSession() {
    std::lock_guard lock(m_lazyMutex);
    if (!m_webSession) {
        m_webSession = WebSession::forInstallation(NativeChannel::running());
    }
    return m_webSession;
}

void ModeContext::setWebSession(std::unique_ptr<WebSession> session) {
    std::shared_ptr<WebSession> previousSession;
    std::shared_ptr<SharedCommands> previousCommands;
    {
        std::lock_guard lock(m_lazyMutex);
        previousCommands = std::exchange(m_sharedCommands, nullptr);
        previousSession = std::exchange(m_webSession, std::move(session));
    }
    // Freed here, outside the lock, where no work holds them any more; else by the last work that
    // does, as it ends.
}

std::shared_ptr<SharedCommands> ModeContext::heldSharedCommands() {
    std::lock_guard lock(m_lazyMutex);
    if (!m_sharedCommands) {
        m_sharedCommands =
            std::make_shared<SharedCommands>(heldWebSession(), NativeChannel::running(), *m_sharedRevision);
    }
    return m_sharedCommands;
}

ModeContext::~ModeContext() {
    if (g_installed[slot(m_mode)] == this) {
        g_installed[slot(m_mode)] = nullptr;
        registerRunningStore();
    }
    // The store's running work may still send commands: it ends before the outbox and the session.
    m_bookingSync.reset();
    m_bookingJobs.reset();
    m_store.reset();
}

ModeContext& ModeContext::current() {
    return of(g_runningMode);
}

ModeContext& ModeContext::of(AppMode mode) {
    ModeContext* installed = g_installed[slot(mode)];
    return installed ? *installed : ownContext(mode);
}

ModeContext& ModeContext::run(AppMode mode) {
    g_runningMode = mode;
    registerRunningStore();
    return current();
}

void ModeContext::install(ModeContext& context) {
    g_installed[slot(context.mode())] = &context;
    registerRunningStore();
}
