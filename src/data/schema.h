#pragma once

#include <initializer_list>
#include <string_view>

class SqlDatabase;
class SqlExecutor;

// The salon database's schema: the create step of a new file and the pieces the upgrades reuse.
// Every function runs on the executor it is given (the opening transaction).
namespace schema {

inline constexpr int kVersion = 14;

// Creates the whole current schema in a new, empty database, seeds included.
void createSchema(SqlExecutor& db);

// Creates the named tables, indexes and views, each only when it does not exist yet, in the given
// order. Names are those of the schema; an unknown name is a programming error and throws.
void createObjects(SqlExecutor& db, std::initializer_list<std::string_view> names);

// Inserts the named settings with their seed values where the key is absent. Creates the settings
// table first: some older files seed before they ever had one.
void seedSettings(SqlExecutor& db, std::initializer_list<std::string_view> keys);

// Adds each named column that the table lacks, in the given order, with its schema definition.
// Names come from this code only.
void addMissingColumns(SqlExecutor& db, std::string_view table,
                       std::initializer_list<std::string_view> columns);

// The three later schema steps, shared by creation and upgrade.
void createStaffAccounting(SqlExecutor& db);
void createReturnCampaign(SqlExecutor& db);
// upgrading: also links consumption moves recorded before appointment links existed.
void createInventoryAccounting(SqlExecutor& db, bool upgrading);

// Indexes that only speed up reads; created with a new file and, where missing, at every open, so
// files made before them gain them without a new schema version. Those a later index made
// redundant are dropped the same way.
void createLookupIndexes(SqlExecutor& db);

// The figures kept up to date by triggers: the money of salon_payments and salon_expenses summed per
// hour (money_by_hour) and what each customer paid (customer_paid); made with a new file and, where
// one or a part of it is missing, at every open (in a transaction of its own), so the figures of
// older files agree from their first open.
void ensureKeptFigures(SqlDatabase& db);

// Makes every kept figure afresh from the base tables, with the triggers that keep it.
void rebuildKeptFigures(SqlExecutor& db);

}  // namespace schema
