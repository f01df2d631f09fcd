/*
 * Opens databases through the invokeMethod() hook and brings their schema to the requested
 * version. openDatabase() completes a relative path with the cached databases folder, wraps the id
 * from the reply in a SqlDatabase, then runs onConfigure, the version step and onOpen in that
 * order. The default factory sits in a static slot behind its own mutex, and defaultFactory()
 * throws until setDefaultFactory() has filled it.
 */
#include "data/sql/database_factory.h"

#include <QDir>

#include "core/app_error.h"
#include "data/sql/sql_database.h"
#include "data/sql/sql_executor.h"

namespace {

std::mutex& defaultMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<DatabaseFactory>& defaultSlot() {
    static std::shared_ptr<DatabaseFactory> factory;
    return factory;
}

// "openDatabase" answers an integer id, or an object whose id is an integer.
Json databaseId(const Json& reply) {
    if (reply.is_number_integer()) {
        return reply;
    }
    if (reply.is_object() && reply.contains("id") && reply["id"].is_number_integer()) {
        return reply["id"];
    }
    throw AppError::type(QStringLiteral("شناسه پایگاه داده در پاسخ باز کردن نیامده است."));
}

int userVersion(SqlExecutor& executor) {
    return static_cast<int>(executor.rawQueryValue(QStringLiteral("PRAGMA user_version")).toLongLong());
}

}  // namespace

void DatabaseFactory::queryEach(const Json& arguments, const RowSink& onRow) {
    // The whole answer is read before the first row goes out, so a failing query hands no row to
    // onRow.
    for (const Row& row : rowsFromQueryResult(invokeMethod(QStringLiteral("query"), arguments))) {
        onRow(HeldRowCursor(row));
    }
}

QString DatabaseFactory::databasesPath() {
    // The lock is held during the call, so threads asking together wait for one answer. A failed
    // call stores nothing, and the next caller asks again.
    std::lock_guard lock(m_pathMutex);
    if (!m_databasesPath) {
        const Json reply = invokeMethod(QStringLiteral("getDatabasesPath"), Json::object());
        if (reply.is_null()) {
            throw AppError::database(QStringLiteral("getDatabasesPath is null"));
        }
        if (!reply.is_string()) {
            throw AppError::type(QStringLiteral("مسیر پوشه پایگاه داده در پاسخ متن نیست."));
        }
        m_databasesPath = toQString(reply.get<std::string>());
    }
    return *m_databasesPath;
}

std::shared_ptr<SqlDatabase> DatabaseFactory::openDatabase(const QString& path,
                                                           const DatabaseOpenOptions& options) {
    const QString fullPath = QDir::isAbsolutePath(path) ? path : QDir(databasesPath()).absoluteFilePath(path);
    Json arguments = Json::object();
    arguments["path"] = toStd(fullPath);
    arguments["singleInstance"] = options.singleInstance;
    const Json id = databaseId(invokeMethod(QStringLiteral("openDatabase"), arguments));

    auto database = std::make_shared<SqlDatabase>(shared_from_this(), id, fullPath);
    try {
        if (options.onConfigure) {
            options.onConfigure(*database);
        }
        // This first look needs no transaction, so a file already at its version opens without the
        // exclusive lock. The version is read again inside, as another opener may have changed it
        // during the wait.
        if (options.version > 0 && userVersion(*database) != options.version) {
            database->runTransaction(QStringLiteral("BEGIN EXCLUSIVE"), [&](SqlExecutor& txn) {
                const int oldVersion = userVersion(txn);
                if (oldVersion == options.version) {
                    return;  // another opener finished the work meanwhile
                }
                // With a requested version of 14, a file at 0 is created, one at 9 is upgraded
                // from 9 to 14, and one at 15 is downgraded.
                if (oldVersion == 0) {
                    if (options.onCreate) {
                        options.onCreate(txn, options.version);
                    }
                } else if (oldVersion < options.version) {
                    if (options.onUpgrade) {
                        options.onUpgrade(txn, oldVersion, options.version);
                    }
                } else if (options.onDowngrade) {
                    options.onDowngrade(txn, oldVersion, options.version);
                }
                // The number is set in the step's own transaction: a step that throws rolls both
                // back, and the next open runs it again. It is set even when the matching callback
                // is empty.
                txn.execute(QStringLiteral("PRAGMA user_version = %1").arg(options.version));
            });
        }
        if (options.onOpen) {
            options.onOpen(*database);
        }
    } catch (...) {
        try {
            database->close();
        } catch (const std::exception&) {
            // The opening's own error is the one to report.
        }
        throw;
    }
    return database;
}

std::shared_ptr<DatabaseFactory> DatabaseFactory::defaultFactory() {
    std::lock_guard lock(defaultMutex());
    if (!defaultSlot()) {
        throw AppError::state(QStringLiteral("لایه پایگاه داده هنوز آماده نشده است."));
    }
    return defaultSlot();
}

void DatabaseFactory::setDefaultFactory(std::shared_ptr<DatabaseFactory> factory) {
    std::lock_guard lock(defaultMutex());
    // Databases opened by the old factory hold their own pointer to it, so they keep working with
    // it after the swap.
    defaultSlot() = std::move(factory);
}
