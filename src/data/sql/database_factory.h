#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "core/json.h"
#include "core/row.h"

class SqlDatabase;
class SqlExecutor;

// How a database is opened: the schema version it must have and the steps that create, upgrade and
// configure it. The create/upgrade/downgrade step runs inside one exclusive transaction.
struct DatabaseOpenOptions {
    int version = 0;  // 0: the file is not versioned
    std::function<void(SqlExecutor&)> onConfigure;
    std::function<void(SqlExecutor&, int version)> onCreate;
    std::function<void(SqlExecutor&, int oldVersion, int newVersion)> onUpgrade;
    std::function<void(SqlExecutor&, int oldVersion, int newVersion)> onDowngrade;
    std::function<void(SqlDatabase&)> onOpen;
    bool singleInstance = true;
};

// Where every database call goes. All of them pass through invokeMethod with the method names
// "getDatabasesPath", "openDatabase", "closeDatabase", "execute", "query", "insert" and "update",
// so that another factory (the shared account's remote database) can replace the SQLite one.
class DatabaseFactory : public std::enable_shared_from_this<DatabaseFactory> {
public:
    virtual ~DatabaseFactory() = default;

    // The one method-call hook. Arguments and result are JSON; statement values are bound, never pasted.
    virtual Json invokeMethod(const QString& method, const Json& arguments) = 0;

    // The "query" call with the same arguments, its rows handed to onRow one by one. By default it
    // goes through invokeMethod and reads the JSON answer, so a factory that only speaks JSON (the
    // remote one) and a wrapper that only watches invokeMethod still see every query; the local
    // factory hands each row as a cursor on its statement.
    virtual void queryEach(const Json& arguments, const RowSink& onRow);

    // The factory's databases folder, asked once.
    QString databasesPath();

    // Opens (and creates, upgrades, configures) the database at path; a relative path lies in
    // databasesPath(). A failure after the open closes the database again.
    std::shared_ptr<SqlDatabase> openDatabase(const QString& path, const DatabaseOpenOptions& options = {});

    // The factory the layer uses unless told otherwise; replaceable (the shared account installs its own).
    static std::shared_ptr<DatabaseFactory> defaultFactory();
    static void setDefaultFactory(std::shared_ptr<DatabaseFactory> factory);

private:
    std::mutex m_pathMutex;
    std::optional<QString> m_databasesPath;
};
