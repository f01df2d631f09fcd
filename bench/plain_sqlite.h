#pragma once

#include <sqlite3.h>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <variant>
#include <vector>

// The floor of a benchmark: the same answer straight from SQLite on its own connection, every
// column of every row read, nothing converted.
class PlainSqlite {
public:
    using Value = std::variant<qint64, QByteArray>;

    explicit PlainSqlite(const QString& path);
    ~PlainSqlite();
    PlainSqlite(const PlainSqlite&) = delete;
    PlainSqlite& operator=(const PlainSqlite&) = delete;

    // Runs the statement with the values bound in order; returns the number of rows. firstText, when
    // given, receives the first row's first column as text (null when there is no row).
    qint64 query(const char* sql, const std::vector<Value>& values = {}, QByteArray* firstText = nullptr);

private:
    sqlite3* m_db = nullptr;
    QHash<QByteArray, sqlite3_stmt*> m_statements;
};
