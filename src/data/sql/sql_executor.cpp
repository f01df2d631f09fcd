/*
 * Turns calls for SQL work into a JSON object of statement text and arguments, hands it to the
 * virtual call or callQuery, and reads the answer back. The insert, update and delete helpers
 * build their text with ? marks and then go through rawInsert or rawUpdate, so values travel apart
 * from the SQL. Reads pass from rawQuery through rawQueryEach and rawQueryCursor to callQuery, one
 * row at a time. Nothing here keeps state between calls; the subclass decides which database or
 * transaction is addressed. The conversion of a whole JSON query answer into rows stands apart
 * from that path.
 */
#include "data/sql/sql_executor.h"

#include <QRegularExpression>

#include "core/app_error.h"

namespace {

// With no arguments the key is left out, or sent as null when alwaysArguments is set.
// SqliteDatabaseFactory reads both as no parameters.
Json statement(const QString& sql, const QVariantList& arguments, bool alwaysArguments) {
    Json call = Json::object();
    call["sql"] = toStd(sql);
    if (!arguments.isEmpty()) {
        Json list = Json::array();
        for (const QVariant& value : arguments) {
            list.push_back(jsonFromValue(value));
        }
        call["arguments"] = std::move(list);
    } else if (alwaysArguments) {
        call["arguments"] = nullptr;
    }
    return call;
}

// Table and column names come from the code, never from input; checking them keeps it so.
const QString& checkedName(const QString& name) {
    // Names are joined into the SQL unquoted, since a ? can stand only for a value. A qualified
    // name such as main.items or one with a space is therefore refused.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch()) {
        throw AppError::argument(QStringLiteral("نام جدول یا ستون معتبر نیست: %1").arg(name));
    }
    return name;
}

// Each clause starts with a space so it can follow INSERT or UPDATE directly, as in "INSERT OR
// IGNORE INTO t". None adds nothing and leaves SQLite's own conflict handling in force.
QString conflictClause(ConflictAlgorithm conflict) {
    switch (conflict) {
        case ConflictAlgorithm::None:
            return {};
        case ConflictAlgorithm::Rollback:
            return QStringLiteral(" OR ROLLBACK");
        case ConflictAlgorithm::Abort:
            return QStringLiteral(" OR ABORT");
        case ConflictAlgorithm::Fail:
            return QStringLiteral(" OR FAIL");
        case ConflictAlgorithm::Ignore:
            return QStringLiteral(" OR IGNORE");
        case ConflictAlgorithm::Replace:
            return QStringLiteral(" OR REPLACE");
    }
    return {};
}

AppError malformedRows() {
    return AppError::type(QStringLiteral("سطرهای پاسخ پایگاه داده شکل درستی ندارند."));
}

// Null counts as 0; a floating-point number is refused even when it is whole, such as 1.0.
qint64 integerResult(const Json& result) {
    if (result.is_null()) {
        return 0;
    }
    if (!result.is_number_integer()) {
        throw AppError::type(QStringLiteral("پاسخ پایگاه داده عدد صحیح نیست."));
    }
    return result.get<qint64>();
}

}  // namespace

void SqlExecutor::execute(const QString& sql, const QVariantList& arguments) {
    // Without arguments the SQLite factory runs the text as a script, which may hold several
    // statements; with arguments it must be a single one.
    call("execute", statement(sql, arguments, false));
}

Rows SqlExecutor::rawQuery(const QString& sql, const QVariantList& arguments) {
    Rows rows;
    rawQueryEach(sql, arguments, [&rows](Row&& row) { rows.append(std::move(row)); });
    return rows;
}

void SqlExecutor::rawQueryEach(const QString& sql, const QVariantList& arguments,
                               const std::function<void(Row&&)>& onRow) {
    // The cursor moves on after the callback, so a Row of its own is built here that onRow may
    // keep or move from.
    rawQueryCursor(sql, arguments, [&onRow](const RowCursor& row) { onRow(row.row()); });
}

void SqlExecutor::rawQueryCursor(const QString& sql, const QVariantList& arguments, const RowSink& onRow) {
    callQuery(statement(sql, arguments, false), onRow);
}

QVariant SqlExecutor::rawQueryValue(const QString& sql, const QVariantList& arguments) {
    // Reads the full result before taking one cell, so a query with many rows is better limited in
    // its SQL. A stored NULL and a missing row look the same to the caller.
    const Rows rows = rawQuery(sql, arguments);
    if (rows.isEmpty() || rows.first().size() == 0) {
        return {};
    }
    return rows.first().valueAt(0);
}

qint64 SqlExecutor::rawInsert(const QString& sql, const QVariantList& arguments) {
    return integerResult(call("insert", statement(sql, arguments, false)));
}

qint64 SqlExecutor::rawUpdate(const QString& sql, const QVariantList& arguments) {
    return integerResult(call("update", statement(sql, arguments, true)));
}

qint64 SqlExecutor::insert(const QString& table, const Row& values, ConflictAlgorithm conflict) {
    QString sql =
        QStringLiteral("INSERT") + conflictClause(conflict) + QStringLiteral(" INTO ") + checkedName(table);
    QVariantList arguments;
    const QStringList columns = values.keys();
    // SQLite does not accept an empty column list, so a row without values needs this form.
    if (columns.isEmpty()) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList names;
        QStringList marks;
        // Names, marks and arguments grow together, so the nth ? binds the nth column's value. Two
        // columns a and b give "(a, b) VALUES (?, ?)".
        for (const QString& column : columns) {
            names << checkedName(column);
            marks << QStringLiteral("?");
            arguments << values.value(column);
        }
        sql += QStringLiteral(" (%1) VALUES (%2)")
                   .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }
    return rawInsert(sql, arguments);
}

qint64 SqlExecutor::update(const QString& table, const Row& values, const QString& where,
                           const QVariantList& whereArguments, ConflictAlgorithm conflict) {
    const QStringList columns = values.keys();
    if (columns.isEmpty()) {
        throw AppError::argument(QStringLiteral("برای بهروزرسانی هیچ ستونی داده نشده است."));
    }
    QStringList assignments;
    QVariantList arguments;
    for (const QString& column : columns) {
        assignments << checkedName(column) + QStringLiteral(" = ?");
        arguments << values.value(column);
    }
    QString sql = QStringLiteral("UPDATE") + conflictClause(conflict) + QLatin1Char(' ') +
                  checkedName(table) + QStringLiteral(" SET ") + assignments.join(QStringLiteral(", "));
    // An empty condition changes every row of the table. The text goes in as written, so its
    // values belong in whereArguments.
    if (!where.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + where;
    }
    // The SET marks stand before those of the condition, and the values must follow suit: a = 1, b
    // = 2 where "id = ?" with 7 binds 1, 2, 7.
    return rawUpdate(sql, arguments + whereArguments);
}

qint64 SqlExecutor::deleteRows(const QString& table, const QString& where,
                               const QVariantList& whereArguments) {
    QString sql = QStringLiteral("DELETE FROM ") + checkedName(table);
    // Without a condition every row is deleted.
    if (!where.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + where;
    }
    return rawUpdate(sql, whereArguments);
}

Rows rowsFromQueryResult(const Json& result) {
    Rows rows;
    if (result.is_null()) {
        return rows;
    }
    if (result.is_array()) {
        rows.reserve(static_cast<qsizetype>(result.size()));
        for (const Json& object : result) {
            if (!object.is_object()) {
                throw malformedRows();
            }
            Row row;
            // Each object brings its own keys, so rows in this form may differ in their columns.
            for (const auto& [key, value] : object.items()) {
                row.insert(toQString(key), valueFromJson(value));
            }
            rows.append(std::move(row));
        }
        return rows;
    }
    // The contains checks must come first: reading a missing key of a const Json with [] is
    // undefined.
    if (!result.is_object() || !result.contains("columns") || !result.contains("rows") ||
        !result["columns"].is_array() || !result["rows"].is_array()) {
        throw malformedRows();
    }
    QStringList columns;
    for (const Json& column : result["columns"]) {
        if (!column.is_string()) {
            throw malformedRows();
        }
        columns << toQString(column.get<std::string>());
    }
    const ResultColumns resultColumns(std::move(columns));
    const Json& values = result["rows"];
    rows.reserve(static_cast<qsizetype>(values.size()));
    for (const Json& list : values) {
        // Cells are matched to columns by position alone, so a list of another length is refused:
        // with two columns, [1] throws.
        if (!list.is_array() || list.size() != static_cast<size_t>(resultColumns.size())) {
            throw malformedRows();
        }
        QList<QVariant> cells;
        cells.reserve(resultColumns.size());
        for (const Json& cell : list) {
            cells.append(valueFromJson(cell));
        }
        rows.append(resultColumns.row(std::move(cells)));
    }
    return rows;
}
