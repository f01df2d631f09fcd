#include "plain_sqlite.h"

#include <stdexcept>

PlainSqlite::PlainSqlite(const QString& path) {
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    // The store's page cache and mapped reads, so both read the same way.
    sqlite3_exec(m_db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
    sqlite3_exec(m_db, "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
}

PlainSqlite::~PlainSqlite() {
    for (sqlite3_stmt* statement : std::as_const(m_statements)) {
        sqlite3_finalize(statement);
    }
    sqlite3_close(m_db);
}

qint64 PlainSqlite::query(const char* sql, const std::vector<Value>& values, QByteArray* firstText) {
    sqlite3_stmt*& statement = m_statements[QByteArray(sql)];
    if (statement == nullptr && sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(m_db));
    }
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
    const int columns = sqlite3_column_count(statement);
    int rc = SQLITE_ROW;
    if (firstText != nullptr) {
        *firstText = QByteArray();
    }
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (rows == 0 && firstText != nullptr && columns > 0) {
            const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            *firstText = first != nullptr ? QByteArray(first) : QByteArray();
        }
        ++rows;
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(statement, c) == SQLITE_TEXT) {
                sqlite3_column_text(statement, c);
            } else {
                sqlite3_column_int64(statement, c);
            }
        }
    }
    if (rc != SQLITE_DONE) {
        throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    return rows;
}
