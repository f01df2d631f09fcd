#pragma once

#include <sqlite3.h>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <variant>
#include <vector>

// The floor of a benchmark: the same answer straight from SQLite on its own connection, every
// column of every row read, nothing converted.
class PlainSqlite {
public:
    using Value = std::variant<qint64, QByteArray>;

    enum class Access { ReadOnly, ReadWrite };

    explicit PlainSqlite(const QString& path, Access access = Access::ReadOnly);
    ~PlainSqlite();
    PlainSqlite(const PlainSqlite&) = delete;
    PlainSqlite& operator=(const PlainSqlite&) = delete;

    // Runs the statement with the values bound in order (a write too, on a writable connection);
    // returns the number of rows. firstText, when
    // given, receives the first row's first column as text (null when there is no row).
    qint64 query(const char* sql, const std::vector<Value>& values = {}, QByteArray* firstText = nullptr);
    // The same, each row's columns kept as text (null as a null text).
    std::vector<std::vector<QByteArray>> texts(const char* sql, const std::vector<Value>& values = {});

private:
    qint64 run(const char* sql, const std::vector<Value>& values,
               const std::function<void(sqlite3_stmt*, qint64)>& eachRow);

    sqlite3* m_db = nullptr;
    QHash<QByteArray, sqlite3_stmt*> m_statements;
};
