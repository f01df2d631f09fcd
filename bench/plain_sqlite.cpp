/*
 * Runs hand-written SQL over one SQLite connection and reads back every column of the result. Both
 * public calls go through run, which prepares each distinct SQL text once, keeps the statement in
 * m_statements, binds the values and hands each row to a callback. The callback decides whether a
 * row is only touched or copied out. A failure to open, prepare or step surfaces as
 * std::runtime_error with SQLite's message.
 */
#include "plain_sqlite.h"

#include <stdexcept>

PlainSqlite::PlainSqlite(const QString& path, Access access) {
    const int flags = access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    // A write waits for the store's connection to let the file go, as the store's own does.
    sqlite3_busy_timeout(m_db, 5000);
    // The store's page cache and mapped reads, so both read the same way.
    sqlite3_exec(m_db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
    sqlite3_exec(m_db, "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
}

PlainSqlite::~PlainSqlite() {
    // Statements go first: sqlite3_close refuses with SQLITE_BUSY while one is still open. A null
    // entry left by a failed prepare is harmless to finalize.
    for (sqlite3_stmt* statement : std::as_const(m_statements)) {
        sqlite3_finalize(statement);
    }
    sqlite3_close(m_db);
}

qint64 PlainSqlite::query(const char* sql, const std::vector<Value>& values, QByteArray* firstText) {
    if (firstText != nullptr) {
        *firstText = QByteArray();
    }
    return run(sql, values, [firstText](sqlite3_stmt* statement, qint64 row) {
        if (row == 0 && firstText != nullptr && sqlite3_column_count(statement) > 0) {
            const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            *firstText = first != nullptr ? QByteArray(first) : QByteArray();
        }
        // SQLite hands over a column only when asked, so each one is fetched and dropped to make
        // its cost count.
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            if (sqlite3_column_type(statement, c) == SQLITE_TEXT) {
                sqlite3_column_text(statement, c);
            } else {
                sqlite3_column_int64(statement, c);
            }
        }
    });
}

std::vector<std::vector<QByteArray>> PlainSqlite::texts(const char* sql, const std::vector<Value>& values) {
    std::vector<std::vector<QByteArray>> rows;
    run(sql, values, [&rows](sqlite3_stmt* statement, qint64) {
        std::vector<QByteArray>& row = rows.emplace_back();
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            row.push_back(text != nullptr ? QByteArray(text) : QByteArray());
        }
    });
    return rows;
}

qint64 PlainSqlite::run(const char* sql, const std::vector<Value>& values,
                        const std::function<void(sqlite3_stmt*, qint64)>& eachRow) {
    // The reference points into the hash, so eachRow must not call run with new SQL, which could
    // move the entries. A failed prepare leaves null here, and the next call tries again.
    sqlite3_stmt*& statement = m_statements[QByteArray(sql)];
    if (statement == nullptr && sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    // A reused statement must be reset before it accepts bindings. Old values survive the reset,
    // so each call has to pass one for every placeholder.
    sqlite3_reset(statement);
    for (size_t i = 0; i < values.size(); ++i) {
        const int at = int(i) + 1;
        if (const auto* number = std::get_if<qint64>(&values[i])) {
            sqlite3_bind_int64(statement, at, *number);
        } else {
            const QByteArray& text = std::get<QByteArray>(values[i]);
            sqlite3_bind_text(statement, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }
    qint64 rows = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        eachRow(statement, rows++);
    }
    if (rc != SQLITE_DONE) {
        throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    return rows;
}
