#pragma once

#include <QHash>
#include <QString>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include "data/sql/database_factory.h"

struct sqlite3;

// How long a statement waits for a lock that another connection (another process) holds.
inline constexpr std::chrono::milliseconds kSqliteBusyTimeout{5000};

// The local database factory: the layer's method calls carried out on SQLite files, foreign keys on.
class SqliteDatabaseFactory final : public DatabaseFactory {
public:
    // databasesFolder answers "getDatabasesPath"; empty means the per-user application data folder.
    explicit SqliteDatabaseFactory(QString databasesFolder = {});
    ~SqliteDatabaseFactory() override;

    Json invokeMethod(const QString& method, const Json& arguments) override;
    // Reads the results straight into rows, without the JSON answer.
    void queryEach(const Json& arguments, const RowSink& onRow) override;

private:
    struct Connection;
    std::shared_ptr<Connection> connection(const Json& arguments);
    Json open(const Json& arguments);
    void close(const Json& arguments);

    QString m_databasesFolder;
    std::mutex m_mutex;
    std::map<qint64, std::shared_ptr<Connection>> m_connections;
    qint64 m_nextId = 1;
};
