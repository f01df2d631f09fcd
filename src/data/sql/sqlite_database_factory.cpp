#include "data/sql/sqlite_database_factory.h"

#include <sqlite3.h>
#include <QDir>
#include <QStandardPaths>
#include <QVarLengthArray>
#include <chrono>
#include <cstring>
#include <optional>
#include <stop_token>
#include <thread>

#include "core/app_error.h"
#include "core/request_stop.h"

namespace {

constexpr int kStatementCacheSize = 128;

// SQLite's own busy wait sleeps up to 100 ms between tries, so a process that writes in a loop takes
// the lock back in every short gap it leaves, and the other one gives up after the whole timeout
// without ever having had its turn. Trying again every millisecond catches those gaps.
constexpr std::chrono::milliseconds kBusyStep{1};

AppError sqliteError(sqlite3* db) {
    const int code = sqlite3_extended_errcode(db);
    return AppError::database(
        QStringLiteral("%1 (code %2)").arg(QString::fromUtf8(sqlite3_errmsg(db))).arg(code),
        QString::number(code));
}

QString sqlOf(const Json& arguments) {
    if (!arguments.contains("sql") || !arguments["sql"].is_string()) {
        throw AppError::argument(QStringLiteral("دستور SQL داده نشده است."));
    }
    return toQString(arguments["sql"].get<std::string>());
}

const Json* parametersOf(const Json& arguments) {
    if (!arguments.contains("arguments") || arguments["arguments"].is_null()) {
        return nullptr;
    }
    if (!arguments["arguments"].is_array()) {
        throw AppError::argument(QStringLiteral("پارامترهای دستور SQL باید فهرست باشند."));
    }
    return &arguments["arguments"];
}

void bindAll(sqlite3* db, sqlite3_stmt* statement, const Json* parameters) {
    const int expected = sqlite3_bind_parameter_count(statement);
    const int given = parameters ? static_cast<int>(parameters->size()) : 0;
    if (expected != given) {
        throw AppError::database(QStringLiteral("شمار پارامترهای دستور (%1) با شمار مقدارها (%2) نمیخواند.")
                                     .arg(expected)
                                     .arg(given));
    }
    for (int i = 0; i < given; ++i) {
        const Json& value = (*parameters)[static_cast<size_t>(i)];
        int rc = SQLITE_OK;
        switch (value.type()) {
            case Json::value_t::null:
                rc = sqlite3_bind_null(statement, i + 1);
                break;
            case Json::value_t::boolean:
                rc = sqlite3_bind_int64(statement, i + 1, value.get<bool>() ? 1 : 0);
                break;
            case Json::value_t::number_integer:
            case Json::value_t::number_unsigned:
                rc = sqlite3_bind_int64(statement, i + 1, value.get<sqlite3_int64>());
                break;
            case Json::value_t::number_float:
                rc = sqlite3_bind_double(statement, i + 1, value.get<double>());
                break;
            case Json::value_t::string: {
                const auto& text = value.get_ref<const std::string&>();
                rc = sqlite3_bind_text64(statement, i + 1, text.data(), text.size(), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            }
            case Json::value_t::binary: {
                const auto& bytes = value.get_binary();
                rc = sqlite3_bind_blob64(statement, i + 1, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
                break;
            }
            default:
                throw AppError::argument(
                    QStringLiteral("مقدار پارامتر %1 از نوعی است که پایگاه داده نمیپذیرد.").arg(i + 1));
        }
        if (rc != SQLITE_OK) {
            throw sqliteError(db);
        }
    }
}

Json columnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return static_cast<qint64>(sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, column);
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            return std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)));
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
            const auto size = static_cast<size_t>(sqlite3_column_bytes(statement, column));
            return Json::binary(std::vector<std::uint8_t>(data, data + size));
        }
        default:
            return nullptr;
    }
}

// A text cell's UTF-8, valid until the statement moves on.
QUtf8StringView cellText(sqlite3_value* cell) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(cell));
    return QUtf8StringView(text, sqlite3_value_bytes(cell));
}

QVariant rowValue(sqlite3_value* cell) {
    switch (sqlite3_value_type(cell)) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_value_int64(cell)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_value_double(cell));
        case SQLITE_TEXT:
            return QString::fromUtf8(cellText(cell));
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_value_blob(cell));
            return QByteArray(data, sqlite3_value_bytes(cell));
        }
        default:
            return {};
    }
}

QStringList columnNames(sqlite3_stmt* statement) {
    QStringList names;
    const int count = sqlite3_column_count(statement);
    names.reserve(count);
    for (int c = 0; c < count; ++c) {
        names.append(QString::fromUtf8(sqlite3_column_name(statement, c)));
    }
    return names;
}

// A result row read from the statement as it stands on that row, each type kept as SQLite holds
// it. The column names are read once per result.
class StatementCursor final : public RowCursor {
public:
    explicit StatementCursor(sqlite3_stmt* statement)
        : m_statement(statement), m_columns(columnNames(statement)), m_cells(m_columns.size()) {}

    int column(QStringView name) const override {
        // A reader asks by the same literals row after row: a name asked before at the same
        // address is checked against its one column instead of looked for among all.
        for (const auto& [known, at] : m_known) {
            if (known.data() == name.data() && known.size() == name.size() && at >= 0 &&
                std::memcmp(m_columns.names()[at].constData(), name.data(),
                            size_t(name.size()) * sizeof(QChar)) == 0) {
                return at;
            }
        }
        int at = -1;
        for (qsizetype c = m_columns.size() - 1; c >= 0; --c) {
            if (m_columns.names()[c] == name) {
                at = int(c);
                break;
            }
        }
        if (m_known.size() < kKnownNames) {
            m_known.append({name, at});
        }
        return at;
    }

    // Moves to the statement's current row.
    void atRow() {
        for (int c = 0; c < m_cells.size(); ++c) {
            m_cells[c] = sqlite3_column_value(m_statement, c);
        }
    }

    // Each sqlite3_column_* call takes the database's lock; the row's cells are taken once and read
    // without it. Safe: every call on this connection runs under the connection's own mutex.
    Kind kind(int column) const override {
        if (column < 0) {
            return Kind::Null;
        }
        switch (sqlite3_value_type(cell(column))) {
            case SQLITE_INTEGER:
                return Kind::Integer;
            case SQLITE_FLOAT:
                return Kind::Real;
            case SQLITE_TEXT:
                return Kind::Text;
            case SQLITE_BLOB:
                return Kind::Blob;
            default:
                return Kind::Null;
        }
    }

    qint64 integer(int column) const override { return sqlite3_value_int64(cell(column)); }

    QString text(int column) const override { return QString::fromUtf8(cellText(cell(column))); }

    QAnyStringView textView(int column) const override { return cellText(cell(column)); }

    QVariant value(int column) const override { return column < 0 ? QVariant() : rowValue(cell(column)); }

    Row row() const override {
        QList<QVariant> values;
        values.reserve(m_columns.size());
        for (int c = 0; c < m_columns.size(); ++c) {
            values.append(rowValue(cell(c)));
        }
        return m_columns.row(std::move(values));
    }

private:
    static constexpr qsizetype kKnownNames = 16;

    sqlite3_value* cell(int column) const { return m_cells[column]; }

    sqlite3_stmt* m_statement;
    ResultColumns m_columns;
    QVarLengthArray<sqlite3_value*, 16> m_cells;
    mutable QVarLengthArray<std::pair<QStringView, int>, kKnownNames> m_known;
};

// While it stands, a statement of a request that may be stopped asks every thousand of its steps
// whether it has been, and ends there (SQLITE_INTERRUPT) once it has. The other statements run
// without the question.
class StopCheck {
public:
    StopCheck(sqlite3* db, std::stop_token token)
        : m_db(db), m_token(std::move(token)), m_asking(m_token.stop_possible()) {
        if (m_asking) {
            sqlite3_progress_handler(m_db, kStopCheckSteps, &StopCheck::stopAsked, this);
        }
    }
    // Cleared as it was set: a token whose last source went meanwhile can no longer stop, yet the
    // handler still points here, and the connection's next statement would call into a gone frame.
    ~StopCheck() {
        if (m_asking) {
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        }
    }
    StopCheck(const StopCheck&) = delete;
    StopCheck& operator=(const StopCheck&) = delete;

    bool stopped() const { return m_token.stop_requested(); }

private:
    // A step of SQLite's machine takes some nanoseconds: asked this often, a read stops within a
    // fraction of a millisecond, and asking costs nothing that shows.
    static constexpr int kStopCheckSteps = 1000;

    static int stopAsked(void* check) { return static_cast<const StopCheck*>(check)->stopped() ? 1 : 0; }

    sqlite3* m_db;
    std::stop_token m_token;
    const bool m_asking;
};

}  // namespace

// One open SQLite file with its prepared statements; calls on it run one at a time.
struct SqliteDatabaseFactory::Connection {
    sqlite3* db = nullptr;
    QString path;
    std::mutex mutex;
    QHash<QByteArray, sqlite3_stmt*> statements;
    std::chrono::steady_clock::time_point busySince;

    ~Connection() {
        clearStatements();
        sqlite3_close_v2(db);
    }

    // The busy handler: try again until this lock has been waited for kSqliteBusyTimeout. Every statement,
    // the opening transaction's BEGIN and every COMMIT included, waits through it.
    static int waitForLock(void* context, int tries) {
        auto* self = static_cast<Connection*>(context);
        const auto now = std::chrono::steady_clock::now();
        if (tries == 0) {
            self->busySince = now;
        }
        if (now - self->busySince >= kSqliteBusyTimeout) {
            return 0;
        }
        std::this_thread::sleep_for(kBusyStep);
        return 1;
    }

    void clearStatements() {
        for (sqlite3_stmt* statement : std::as_const(statements)) {
            sqlite3_finalize(statement);
        }
        statements.clear();
    }

    // A prepared statement for one SQL text, reset and ready to bind; kept for the next call.
    sqlite3_stmt* prepare(const QByteArray& sql) {
        if (sqlite3_stmt* cached = statements.value(sql)) {
            sqlite3_reset(cached);
            sqlite3_clear_bindings(cached);
            return cached;
        }
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &statement, &tail) !=
            SQLITE_OK) {
            throw sqliteError(db);
        }
        if (statement == nullptr) {
            throw AppError::database(QStringLiteral("دستور SQL خالی است."));
        }
        const QByteArray rest = tail != nullptr ? QByteArray(tail).trimmed() : QByteArray();
        if (!rest.isEmpty() && rest != ";") {
            sqlite3_finalize(statement);
            throw AppError::database(QStringLiteral("دستور پارامتردار باید یک دستور تنها باشد."));
        }
        if (statements.size() >= kStatementCacheSize) {
            clearStatements();
        }
        statements.insert(sql, statement);
        return statement;
    }

    // Runs one statement to its end, handing each result row to onRow(statement); returns the
    // statement, reset, which stays valid until the next prepare. A read of a request that may be
    // stopped (stoppable) stops where its request is, outside a transaction only.
    template <class OnRow>
    sqlite3_stmt* run(const QString& sql, const Json* parameters, OnRow&& onRow, bool stoppable = false) {
        sqlite3_stmt* statement = prepare(sql.toUtf8());
        struct Reset {
            sqlite3_stmt* s;
            ~Reset() { sqlite3_reset(s); }
        } reset{statement};
        bindAll(db, statement, parameters);
        const bool reading = stoppable && sqlite3_stmt_readonly(statement) && sqlite3_get_autocommit(db);
        const StopCheck check(db, reading ? RequestStop::current() : std::stop_token());
        while (true) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) {
                return statement;
            }
            if (rc != SQLITE_ROW) {
                if (rc == SQLITE_INTERRUPT && check.stopped()) {
                    throw RequestStopped();
                }
                throw sqliteError(db);
            }
            onRow(statement);
        }
    }

    void run(const QString& sql, const Json* parameters) {
        run(sql, parameters, [](sqlite3_stmt*) {});
    }

    // The rows as the JSON answer {columns, rows}.
    Json runForJson(const QString& sql, const Json* parameters) {
        Json rows = Json::array();
        sqlite3_stmt* const statement = run(
            sql, parameters,
            [&](sqlite3_stmt* step) {
                const int columnCount = sqlite3_column_count(step);
                Json row = Json::array();
                row.get_ref<Json::array_t&>().reserve(static_cast<size_t>(columnCount));
                for (int c = 0; c < columnCount; ++c) {
                    row.push_back(columnValue(step, c));
                }
                rows.push_back(std::move(row));
            },
            true);
        Json columns = Json::array();
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            columns.push_back(std::string(sqlite3_column_name(statement, c)));
        }
        Json result = Json::object();
        result["columns"] = std::move(columns);
        result["rows"] = std::move(rows);
        return result;
    }

    // The rows handed over as cursors on the statement itself.
    void runForRows(const QString& sql, const Json* parameters, const RowSink& onRow) {
        std::optional<StatementCursor> cursor;
        run(
            sql, parameters,
            [&](sqlite3_stmt* statement) {
                if (!cursor) {
                    cursor.emplace(statement);
                }
                cursor->atRow();
                onRow(*cursor);
            },
            true);
    }

    // A script of several statements without parameters (schema steps).
    void runScript(const QString& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            sqlite3_free(message);
            throw sqliteError(db);
        }
    }
};

SqliteDatabaseFactory::SqliteDatabaseFactory(QString databasesFolder)
    : m_databasesFolder(std::move(databasesFolder)) {
    if (m_databasesFolder.isEmpty()) {
        m_databasesFolder = QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                                .filePath(QStringLiteral("databases"));
    }
}

SqliteDatabaseFactory::~SqliteDatabaseFactory() = default;

std::shared_ptr<SqliteDatabaseFactory::Connection> SqliteDatabaseFactory::connection(const Json& arguments) {
    if (!arguments.contains("id") || !arguments["id"].is_number_integer()) {
        throw AppError::argument(QStringLiteral("شناسه پایگاه داده داده نشده است."));
    }
    std::lock_guard lock(m_mutex);
    const auto found = m_connections.find(arguments["id"].get<qint64>());
    if (found == m_connections.end()) {
        throw AppError::database(QStringLiteral("database_closed"));
    }
    return found->second;
}

Json SqliteDatabaseFactory::open(const Json& arguments) {
    if (!arguments.contains("path") || !arguments["path"].is_string()) {
        throw AppError::argument(QStringLiteral("مسیر پایگاه داده داده نشده است."));
    }
    const QString path = toQString(arguments["path"].get<std::string>());
    const bool singleInstance = !arguments.contains("singleInstance") || arguments["singleInstance"] == true;

    std::lock_guard lock(m_mutex);
    if (singleInstance) {
        for (const auto& [id, open] : m_connections) {
            if (open->path == path) {
                return id;
            }
        }
    }
    auto opened = std::make_shared<Connection>();
    opened->path = path;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.toUtf8().constData(), &opened->db, flags, nullptr) != SQLITE_OK) {
        const AppError error = opened->db ? sqliteError(opened->db)
                                          : AppError::database(QStringLiteral("open_failed %1").arg(path));
        throw error;
    }
    sqlite3_extended_result_codes(opened->db, 1);
    sqlite3_busy_handler(opened->db, &Connection::waitForLock, opened.get());
    int enabled = 0;
    sqlite3_db_config(opened->db, SQLITE_DBCONFIG_ENABLE_FKEY, 1, &enabled);
    // A file may come from elsewhere (a restored backup): its schema may not corrupt the file on
    // purpose, nor run functions with side effects from its views and triggers.
    if (sqlite3_db_config(opened->db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) != SQLITE_OK ||
        sqlite3_db_config(opened->db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) != SQLITE_OK) {
        const AppError error = sqliteError(opened->db);
        throw error;
    }
    // SQLite's default page cache is 2 MB; a salon's file of a few years is a few hundred, and the
    // figures read the same pages again and again. Pages are cached as they are read, up to this.
    sqlite3_exec(opened->db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
    // Reads map the file instead of copying each page in: a whole-salon list reads a third faster.
    // Writes still go through the journal as before.
    sqlite3_exec(opened->db, "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
    const qint64 id = m_nextId++;
    m_connections.emplace(id, std::move(opened));
    return id;
}

void SqliteDatabaseFactory::close(const Json& arguments) {
    std::shared_ptr<Connection> closing = connection(arguments);
    {
        std::lock_guard lock(m_mutex);
        m_connections.erase(arguments["id"].get<qint64>());
    }
    std::lock_guard busy(closing->mutex);  // let a running call finish first
}

Json SqliteDatabaseFactory::invokeMethod(const QString& method, const Json& arguments) {
    if (method == QLatin1String("getDatabasesPath")) {
        return toStd(m_databasesFolder);
    }
    if (method == QLatin1String("openDatabase")) {
        return open(arguments);
    }
    if (method == QLatin1String("closeDatabase")) {
        close(arguments);
        return nullptr;
    }
    if (method == QLatin1String("options")) {
        return nullptr;
    }
    const std::shared_ptr<Connection> target = connection(arguments);
    std::lock_guard lock(target->mutex);
    const QString sql = sqlOf(arguments);
    const Json* parameters = parametersOf(arguments);
    if (method == QLatin1String("execute")) {
        if (parameters == nullptr || parameters->empty()) {
            target->runScript(sql);
        } else {
            target->run(sql, parameters);
        }
        return nullptr;
    }
    if (method == QLatin1String("query")) {
        return target->runForJson(sql, parameters);
    }
    if (method == QLatin1String("insert")) {
        target->run(sql, parameters);
        return sqlite3_changes(target->db) == 0 ? 0
                                                : static_cast<qint64>(sqlite3_last_insert_rowid(target->db));
    }
    if (method == QLatin1String("update")) {
        target->run(sql, parameters);
        return static_cast<qint64>(sqlite3_changes(target->db));
    }
    throw AppError(AppError::Kind::NotImplemented, QStringLiteral("database method %1").arg(method));
}

void SqliteDatabaseFactory::queryEach(const Json& arguments, const RowSink& onRow) {
    const std::shared_ptr<Connection> target = connection(arguments);
    std::lock_guard lock(target->mutex);
    target->runForRows(sqlOf(arguments), parametersOf(arguments), onRow);
}
