#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/row.h"

class SqlExecutor;

// Writes a database file from an SQL script (several statements) and stamps its user_version.
void writeDatabaseFile(const QString& path, const QString& script, int userVersion);

// The file's bytes, to show that something left it untouched.
QByteArray fileBytes(const QString& path);

// A listing of the schema that does not depend on column order or statement wording: per table its
// columns (name, type, not null, default, key), foreign keys and indexes, per view its columns.
QStringList schemaListing(SqlExecutor& db);

// Every row of a query, one text per row ("column=value|..."), for compact comparisons.
QStringList rowTexts(SqlExecutor& db, const QString& sql);
// The same texts for rows already read: a null as "NULL", a real as held ("30.0").
QString describeRow(const Row& row);
QStringList describeRows(const Rows& rows);
