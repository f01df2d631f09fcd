#pragma once

#include <QtGlobal>

class SqlExecutor;

// The rows a write may name by their id.
enum class NamedRow { Customer, StaffMember, Service, Appointment };

// Refuses (AppError::state) with a sentence that says which row is missing, "مشتری پیدا نشد." and
// the like, unless it exists: a write naming a missing row would fail with the database's raw
// "FOREIGN KEY constraint failed", or store a row pointing nowhere where the table has no such key.
void requireExisting(SqlExecutor& db, NamedRow row, qint64 id);
