#include "data/sql/sql_database.h"

#include "core/app_error.h"
#include "core/request_stop.h"
#include "data/sql/database_factory.h"

namespace {

// The executor of one open transaction: every statement carries the transaction's id.
class SqlTransaction final : public SqlExecutor {
public:
    SqlTransaction(SqlDatabase& database, Json id) : m_database(database), m_id(std::move(id)) {}

protected:
    Json call(const char* method, Json arguments) override;
    void callQuery(Json arguments, const RowSink& onRow) override;

private:
    SqlDatabase& m_database;
    Json m_id;
};

// Whether an execute() opens (true) or ends (false) a transaction; empty for other statements.
std::optional<bool> transactionEdge(const Json& arguments) {
    if (!arguments.contains("sql") || !arguments["sql"].is_string()) {
        return std::nullopt;
    }
    const QString sql = toQString(arguments["sql"].get<std::string>()).trimmed().toLower();
    if (sql.startsWith(QLatin1String("begin"))) {
        return true;
    }
    if (sql.startsWith(QLatin1String("commit")) || sql.startsWith(QLatin1String("rollback"))) {
        return false;
    }
    return std::nullopt;
}

}  // namespace

// SqlTransaction::call needs SqlDatabase::send, which is private; SqlDatabase befriends this name.
class SqlTransactionAccess {
public:
    static Json send(SqlDatabase& database, const char* method, Json arguments, const Json* id) {
        return database.send(method, std::move(arguments), id);
    }
    static void sendQuery(SqlDatabase& database, Json arguments, const Json* id, const RowSink& onRow) {
        database.sendQuery(std::move(arguments), id, onRow);
    }
};

SqlDatabase::SqlDatabase(std::shared_ptr<DatabaseFactory> factory, Json id, QString path)
    : m_factory(std::move(factory)), m_id(std::move(id)), m_path(std::move(path)) {}

SqlDatabase::~SqlDatabase() {
    try {
        close();
    } catch (const std::exception&) {
        // Nothing to report to: the owner let go of the database.
    }
}

void SqlDatabase::close() {
    std::lock_guard lock(m_transactionMutex);
    if (!m_open.exchange(false)) {
        return;
    }
    Json arguments = Json::object();
    arguments["id"] = m_id;
    m_factory->invokeMethod(QStringLiteral("closeDatabase"), arguments);
}

void SqlDatabase::address(Json& arguments, const Json* transactionId) const {
    if (!m_open) {
        throw AppError::database(QStringLiteral("database_closed"));
    }
    arguments["id"] = m_id;
    if (transactionId != nullptr) {
        arguments["transactionId"] = *transactionId;
    }
}

void SqlDatabase::sendQuery(Json arguments, const Json* transactionId, const RowSink& onRow) {
    address(arguments, transactionId);
    m_factory->queryEach(arguments, onRow);
}

Json SqlDatabase::send(const char* method, Json arguments, const Json* transactionId) {
    address(arguments, transactionId);
    if (std::string_view(method) == "execute") {
        if (const auto edge = transactionEdge(arguments)) {
            arguments["inTransaction"] = *edge;
        }
    }
    return m_factory->invokeMethod(QString::fromLatin1(method), arguments);
}

std::unique_lock<std::mutex> SqlDatabase::outsideTransaction() {
    if (m_transactionOwner.load() == std::this_thread::get_id()) {
        // The caller holds the transaction: a statement on the database itself would wait forever.
        throw AppError::state(QStringLiteral("این دستور باید درون تراکنش باز اجرا شود."));
    }
    return std::unique_lock(m_transactionMutex);
}

Json SqlDatabase::call(const char* method, Json arguments) {
    // A stopped request's statement that has not begun never begins; a write that begins ends, and
    // so does the rest of its work.
    RequestStop::throwIfStopped();
    if (std::string_view(method) != "query") {
        RequestStop::keepToEnd();
    }
    const auto lock = outsideTransaction();
    RequestStop::throwIfStopped();
    return send(method, std::move(arguments), nullptr);
}

void SqlDatabase::callQuery(Json arguments, const RowSink& onRow) {
    RequestStop::throwIfStopped();
    const auto lock = outsideTransaction();
    RequestStop::throwIfStopped();
    sendQuery(std::move(arguments), nullptr, onRow);
}

void SqlDatabase::runTransaction(const QString& beginSql, const std::function<void(SqlExecutor&)>& work) {
    if (m_transactionOwner.load() == std::this_thread::get_id()) {
        throw AppError::state(QStringLiteral("تراکنش تودرتو پشتیبانی نمیشود؛ تراکنش باز را به کار ببرید."));
    }
    // A transaction may write: once begun, nothing of it, nor of the work after it, stops.
    RequestStop::throwIfStopped();
    RequestStop::keepToEnd();
    std::lock_guard lock(m_transactionMutex);
    m_transactionOwner = std::this_thread::get_id();
    struct OwnerReset {
        std::atomic<std::thread::id>& owner;
        ~OwnerReset() { owner = std::thread::id{}; }
    } ownerReset{m_transactionOwner};

    Json begin = Json::object();
    begin["sql"] = toStd(beginSql);
    const Json opening = nullptr;
    const Json reply = send("execute", std::move(begin), &opening);
    Json transactionId = nullptr;
    if (reply.is_object() && reply.contains("transactionId") && reply["transactionId"].is_number_integer()) {
        transactionId = reply["transactionId"];
    }

    SqlTransaction transaction(*this, transactionId);
    try {
        work(transaction);
        Json commit = Json::object();
        commit["sql"] = "COMMIT";
        send("execute", std::move(commit), &transactionId);
    } catch (...) {
        try {
            Json rollback = Json::object();
            rollback["sql"] = "ROLLBACK";
            send("execute", std::move(rollback), &transactionId);
        } catch (const std::exception&) {
            // The work's own error is the one the caller needs to see.
        }
        throw;
    }
}

Json SqlTransaction::call(const char* method, Json arguments) {
    return SqlTransactionAccess::send(m_database, method, std::move(arguments), &m_id);
}

void SqlTransaction::callQuery(Json arguments, const RowSink& onRow) {
    SqlTransactionAccess::sendQuery(m_database, std::move(arguments), &m_id, onRow);
}
