#pragma once

#include <QString>
#include <QVariantList>
#include <functional>

#include "core/json.h"
#include "core/row.h"

// What to do when an insert or update meets a uniqueness or other constraint.
enum class ConflictAlgorithm { None, Rollback, Abort, Fail, Ignore, Replace };

// Runs statements on a database or, inside a transaction, on that open transaction. A step that runs
// inside another operation's transaction takes the transaction's executor, never the database.
class SqlExecutor {
public:
    virtual ~SqlExecutor() = default;

    void execute(const QString& sql, const QVariantList& arguments = {});
    Rows rawQuery(const QString& sql, const QVariantList& arguments = {});
    // The same rows handed to onRow one by one, for results too large to hold twice. onRow runs while
    // the statement does and must not use the database.
    void rawQueryEach(const QString& sql, const QVariantList& arguments,
                      const std::function<void(Row&&)>& onRow);
    // The same rows as cursors, for lists long enough that building each Row costs more than the
    // statement: onRow reads its record straight from the cursor.
    void rawQueryCursor(const QString& sql, const QVariantList& arguments, const RowSink& onRow);
    // The first column of the first row, or null when there is no row.
    QVariant rawQueryValue(const QString& sql, const QVariantList& arguments = {});
    // The new row's id; 0 when no row was inserted (an ignored conflict).
    qint64 rawInsert(const QString& sql, const QVariantList& arguments = {});
    // The number of rows changed; used for UPDATE and DELETE statements.
    qint64 rawUpdate(const QString& sql, const QVariantList& arguments = {});
    qint64 rawDelete(const QString& sql, const QVariantList& arguments = {}) {
        return rawUpdate(sql, arguments);
    }

    qint64 insert(const QString& table, const Row& values,
                  ConflictAlgorithm conflict = ConflictAlgorithm::None);
    qint64 update(const QString& table, const Row& values, const QString& where = {},
                  const QVariantList& whereArguments = {},
                  ConflictAlgorithm conflict = ConflictAlgorithm::None);
    qint64 deleteRows(const QString& table, const QString& where = {},
                      const QVariantList& whereArguments = {});

protected:
    // One method call of the database factory for this database (or transaction); adds the
    // database id and, inside a transaction, the transaction id.
    virtual Json call(const char* method, Json arguments) = 0;
    // The "query" call of the same shape, its rows handed to onRow.
    virtual void callQuery(Json arguments, const RowSink& onRow) = 0;
};

// The rows of a "query" result: a list of objects, or {columns, rows}.
Rows rowsFromQueryResult(const Json& result);
