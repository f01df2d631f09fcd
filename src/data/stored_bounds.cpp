#include "data/stored_bounds.h"

#include "core/app_error.h"
#include "core/money_limit.h"
#include "data/payments.h"
#include "data/settings.h"
#include "data/sql/sql_executor.h"

using namespace Qt::StringLiterals;

namespace {

// A numeric column of the schema with the bound its writes keep, for the rows the filter (SQL of
// this file, never input) picks.
struct StoredNumber {
    const char* table;
    const char* column;
    const ValueBound& bound;
    const char* rows = "1";
};

// A staff member's own commission is a percent unless its type says an amount; an override of a
// service takes the staff member's type when it has none of its own.
const char* const kFixedStaff = "commission_type = 'fixed'";
const char* const kPercentStaff = "commission_type IS NOT 'fixed'";
const char* const kFixedOverride =
    "COALESCE(commission_type, (SELECT s.commission_type FROM staff s WHERE s.id = staff_id)) = 'fixed'";
const char* const kPercentOverride =
    "COALESCE(commission_type, (SELECT s.commission_type FROM staff s WHERE s.id = staff_id)) IS NOT 'fixed'";

const StoredNumber kStoredNumbers[] = {
    {"services", "price", kMoneyAmount},
    {"services", "duration_minutes", kServiceMinutes},
    {"staff", "commission_value", kCommissionPercent, kPercentStaff},
    {"staff", "commission_value", kMoneyAmount, kFixedStaff},
    {"staff", "monthly_rent", kMoneyAmount},
    {"staff", "fixed_salary", kMoneyAmount},
    {"staff_services", "commission_value", kCommissionPercent, kPercentOverride},
    {"staff_services", "commission_value", kMoneyAmount, kFixedOverride},
    {"staff_contracts", "monthly_amount", kMoneyAmount},
    {"staff_settlements", "amount", kMoneyAmount},
    {"appointments", "total_amount", kMoneyAmount},
    {"appointments", "discount_amount", kMoneyAmount},
    {"appointment_services", "price", kMoneyAmount},
    {"appointment_services", "commission_amount", kMoneyAmount},
    {"payments", "amount", kMoneyAmount},
    {"expenses", "amount", kMoneyAmount},
    {"discount_codes", "value", kMoneyAmount},
    {"discount_codes", "max_discount", kMoneyAmount},
    {"commercial_packages", "price", kMoneyAmount},
    {"commercial_packages", "validity_days", kValidityDays},
    {"customer_packages", "price_paid", kMoneyAmount},
    {"loyalty_ledger", "points", kLoyaltyPoints},
    {"customer_crm", "followup_days", kFollowupDays},
    {"inventory_items", "stock", kMaterialQuantity},
    {"inventory_items", "min_stock", kMaterialQuantity},
    {"inventory_items", "buy_price", kWorkedOutUnitCost},
    {"inventory_moves", "quantity", kMaterialQuantity},
    {"inventory_moves", "unit_cost", kWorkedOutUnitCost},
    {"inventory_purchases", "quantity", kMaterialQuantity},
    {"inventory_purchases", "unit_cost", kMoneyAmount},
    {"inventory_purchases", "total_amount", kMoneyAmount},
    {"service_materials", "quantity", kMaterialQuantity},
};

[[noreturn]] void refuse(const QString& reason) {
    throw AppError::state(u"این فایل پشتیبان مقداری دارد که برنامه نمیپذیرد: "_s + reason);
}

// Whether some picked row holds a value that is neither null nor a number inside the bound. A text
// is refused too: the sums read a number out of it.
bool holdsOutside(SqlExecutor& db, const StoredNumber& number) {
    const QString column = QString::fromLatin1(number.column);
    const QString sql =
        u"SELECT 1 FROM %1 WHERE (%2) AND %3 IS NOT NULL AND NOT "
        "(typeof(%3) IN ('integer', 'real') AND %3 BETWEEN ? AND ?) LIMIT 1"_s.arg(
            QString::fromLatin1(number.table), QString::fromLatin1(number.rows), column);
    return !db.rawQuery(sql, {number.bound.lowest, number.bound.highest}).isEmpty();
}

// The rules the settings store keeps, read as the store reads them: an unreadable value falls back
// to its default.
void checkSettings(SqlExecutor& db) {
    const Row loyalty = loyaltySettingsOn(db);
    Row hours;
    for (const Row& row : db.rawQuery(u"SELECT key, value FROM app_settings WHERE key IN (?, ?)"_s,
                                      {SettingKey::openingHour, SettingKey::closingHour})) {
        hours.insert(rowText(row, u"key"), row.value(u"value"));
    }
    const auto [opening, closing] = openingHoursOf(hours);
    try {
        checkLoyaltySettings(rowInt(loyalty, LoyaltySettingsColumn::spend),
                             rowInt(loyalty, LoyaltySettingsColumn::value));
        checkBusinessHours(opening, closing);
    } catch (const AppError& refusal) {
        refuse(refusal.message());
    }
}

}  // namespace

void checkStoredBounds(SqlExecutor& db) {
    for (const StoredNumber& number : kStoredNumbers) {
        if (holdsOutside(db, number)) {
            refuse(QString::fromUtf16(number.bound.refusal));
        }
    }
    checkSettings(db);
}
