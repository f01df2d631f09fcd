#pragma once

class SqlExecutor;

namespace schema {

// Brings a file written by an earlier release (user_version 1 to 13) to the current schema in place,
// keeping every row. Runs inside the opening transaction; any failure leaves the file as it was.
// Every step tolerates what an earlier release may already have added.
void upgradeSchema(SqlExecutor& db, int oldVersion, int newVersion);

}  // namespace schema
