#pragma once

class SqlExecutor;

// Refuses (AppError::state) a salon database that holds a value no write of the store would make:
// a number outside the bounds of core/money_limit.h, a text where a number belongs, loyalty rules
// or opening hours the settings would refuse. A restored backup passes this before it replaces the
// live file, so every sum the reports make of it stays right.
void checkStoredBounds(SqlExecutor& db);
