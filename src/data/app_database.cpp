/*
 * Keeps one database connection per store, opened on the first call to database() and opened again
 * if it was closed. The mode decides the way: a local store opens a file on this machine, any
 * other goes through a factory that can be replaced. Both use openOptions(), which ties schema
 * creation and upgrades to the opening. The connection and the factory are changed under
 * m_openMutex, and a process-wide pointer names the running store.
 */
#include "data/app_database.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <atomic>

#include "core/app_error.h"
#include "data/schema.h"
#include "data/shared_server.h"
#include "data/sql/database_factory.h"
#include "data/sql/sql_database.h"
#include "data/upgrades.h"

namespace {

std::atomic<AppDatabase*>& running() {
    static std::atomic<AppDatabase*> store{nullptr};
    return store;
}

}  // namespace

AppDatabase::AppDatabase(QString databaseFile, AppMode mode)
    : m_mode(mode), m_databaseFile(std::move(databaseFile)) {}

AppDatabase::~AppDatabase() {
    // Pool tasks finish before the members they may use are destroyed.
    m_pool.waitForDone();
}

AppDatabase& AppDatabase::instance() {
    AppDatabase* store = running().load();
    if (!store) {
        throw AppError::state(QStringLiteral("هنوز حالتی برای برنامه اجرا نشده است."));
    }
    return *store;
}

// Only the pointer is kept, so the store must outlive its use through instance(); setting null
// makes instance() throw again.
void AppDatabase::setInstance(AppDatabase* store) {
    running().store(store);
}

QString AppDatabase::databasePath() const {
    QString file = m_databaseFile;
    if (file.isEmpty()) {
        const QDir support(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        file = QDir(support.filePath(QStringLiteral("database"))).filePath(QStringLiteral("beauty_salon.db"));
    }
    const QFileInfo info(file);
    // SQLite creates a missing file but not its folder, so asking for the path also makes the
    // folder.
    QDir().mkpath(info.absolutePath());
    return info.absoluteFilePath();
}

std::shared_ptr<SqlDatabase> AppDatabase::database() {
    std::lock_guard lock(m_openMutex);
    return openedLocked();
}

void AppDatabase::close() {
    std::lock_guard lock(m_openMutex);
    closeLocked();
}

// A connection that is already open stays in use; the new source is asked only at the next
// opening.
void AppDatabase::setFactorySource(FactorySource source) {
    std::lock_guard lock(m_openMutex);
    m_factorySource = std::move(source);
    m_factory.reset();
}

void AppDatabase::setSharedServer(std::shared_ptr<SharedServer> server) {
    m_sharedServer = std::move(server);
}

SharedServer& AppDatabase::sharedServer() const {
    if (!m_sharedServer) {
        throw AppError::state(QStringLiteral("ابتدا وارد حساب سالن شوید."));
    }
    return *m_sharedServer;
}

// The caller must hold m_openMutex, since the check and the opening have to be one step; otherwise
// two threads could each open a connection.
std::shared_ptr<SqlDatabase> AppDatabase::openedLocked() {
    if (!m_database || !m_database->isOpen()) {
        if (m_mode == AppMode::Local) {
            removeRestoreLeftovers();
            m_database = DatabaseFactory::defaultFactory()->openDatabase(databasePath(), openOptions());
        } else {
            if (!m_factory) {
                m_factory = m_factorySource ? m_factorySource() : DatabaseFactory::defaultFactory();
            }
            // The server names the folder; the factory joins the file's name to it.
            const QString file = m_databaseFile.isEmpty() ? QStringLiteral("beauty_salon.db") : m_databaseFile;
            m_database = m_factory->openDatabase(file, openOptions());
        }
    }
    return m_database;
}

// Also needs m_openMutex held. In local mode an error from close() reaches the caller and
// m_database stays set, unlike the shared path below.
void AppDatabase::closeLocked() {
    if (m_mode == AppMode::Local) {
        if (m_database) {
            m_database->close();
            m_database.reset();
        }
        return;
    }
    // The session ended or changed: whatever the server says to the close, the connection is gone.
    const std::shared_ptr<SqlDatabase> closing = std::exchange(m_database, nullptr);
    if (closing) {
        try {
            closing->close();
        } catch (const std::exception&) {
            // Nothing is kept that a failed close could leave behind.
        }
    }
    // The next opening asks the source again, so a factory of the ended session is not reused.
    m_factory.reset();
}

DatabaseOpenOptions AppDatabase::openOptions() const {
    DatabaseOpenOptions options;
    options.version = schema::kVersion;
    // SQLite keeps this setting per connection and ignores it inside a transaction, so it has to
    // be made on each opening, before the version transaction begins.
    options.onConfigure = [](SqlExecutor& db) { db.execute(QStringLiteral("PRAGMA foreign_keys = ON")); };
    options.onCreate = [](SqlExecutor& db, int) { schema::createSchema(db); };
    options.onUpgrade = [](SqlExecutor& db, int oldVersion, int newVersion) {
        schema::upgradeSchema(db, oldVersion, newVersion);
    };
    // A file from a newer release: refusing inside the version transaction rolls it back, so the
    // file keeps its version and content.
    options.onDowngrade = [](SqlExecutor&, int, int) {
        throw AppError::state(
            QStringLiteral("این پایگاه داده با نسخه جدیدتری از برنامه ساخته شده است؛ برای باز کردن آن نسخه "
                           "جدیدتر برنامه را نصب کنید."));
    };
    if (m_mode == AppMode::Local) {
        // Files made before the lookup indexes gain them here; the shared account's server keeps
        // its own schema.
        options.onOpen = [](SqlDatabase& db) {
            schema::createLookupIndexes(db);
            schema::ensureKeptFigures(db);
        };
    }
    return options;
}
