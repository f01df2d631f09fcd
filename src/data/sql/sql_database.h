#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

#include "data/sql/sql_executor.h"

class DatabaseFactory;

// An open database. Thread-safe: one transaction at a time; a statement outside a transaction waits
// until the running transaction ends.
class SqlDatabase : public SqlExecutor {
public:
    SqlDatabase(std::shared_ptr<DatabaseFactory> factory, Json id, QString path);
    ~SqlDatabase() override;
    SqlDatabase(const SqlDatabase&) = delete;
    SqlDatabase& operator=(const SqlDatabase&) = delete;

    const QString& path() const { return m_path; }
    bool isOpen() const { return m_open; }
    void close();

    // Runs work inside one transaction ("BEGIN IMMEDIATE" ... "COMMIT"); any exception rolls it back
    // and passes on. work receives the transaction's executor.
    template <class Work>
    auto transaction(Work&& work) -> std::invoke_result_t<Work, SqlExecutor&> {
        using Result = std::invoke_result_t<Work, SqlExecutor&>;
        if constexpr (std::is_void_v<Result>) {
            runTransaction(QStringLiteral("BEGIN IMMEDIATE"), [&](SqlExecutor& txn) { work(txn); });
        } else {
            std::optional<Result> result;
            runTransaction(QStringLiteral("BEGIN IMMEDIATE"),
                           [&](SqlExecutor& txn) { result.emplace(work(txn)); });
            return std::move(*result);
        }
    }

    // The transaction runner with the statement that opens it (the open step uses "BEGIN EXCLUSIVE").
    void runTransaction(const QString& beginSql, const std::function<void(SqlExecutor&)>& work);

protected:
    Json call(const char* method, Json arguments) override;
    void callQuery(Json arguments, const RowSink& onRow) override;

private:
    friend class SqlTransactionAccess;
    Json send(const char* method, Json arguments, const Json* transactionId);
    void sendQuery(Json arguments, const Json* transactionId, const RowSink& onRow);
    // Adds the database id and, inside a transaction, the transaction id; refuses a closed database.
    void address(Json& arguments, const Json* transactionId) const;
    // Waits for the running transaction; refuses the thread that holds it.
    std::unique_lock<std::mutex> outsideTransaction();

    std::shared_ptr<DatabaseFactory> m_factory;
    Json m_id;
    QString m_path;
    std::atomic<bool> m_open{true};
    std::mutex m_transactionMutex;
    std::atomic<std::thread::id> m_transactionOwner{};
};
