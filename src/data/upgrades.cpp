/*
 * Brings an older database up to date by running, in one pass, each step whose number is above the
 * file's version. The steps add tables, columns, indexes and default settings through the schema
 * helpers, and pass nothing to each other except the database itself. A file at version 12, for
 * example, gets only the last two steps.
 */
#include "data/upgrades.h"

#include "data/schema.h"

namespace schema {

void upgradeSchema(SqlExecutor& db, int oldVersion, int /*newVersion: always the current one*/) {
    // Strictly less: a file already at version 5 has had step 5 and starts with step 6.
    const auto before = [oldVersion](int version) { return oldVersion < version; };

    // The steps run in release order, except that of version 8, which came after 9 and 10.
    if (before(2)) {
        createObjects(db, {"idx_inventory_moves_item_date"});
    }
    if (before(3)) {
        createObjects(db, {"staff_time_off", "service_materials"});
        seedSettings(db, {"opening_hour", "closing_hour", "closed_weekdays"});
    }
    if (before(4)) {
        createObjects(db, {"commercial_packages", "package_services", "customer_packages", "discount_codes",
                           "loyalty_ledger", "appointment_reminders"});
    }
    if (before(5)) {
        addMissingColumns(db, "payments", {"source_type", "source_id"});
        addMissingColumns(db, "appointments", {"discount_amount", "discount_code"});
        createObjects(db, {"package_usage", "app_settings"});
        seedSettings(db, {"loyalty_spend_per_point", "loyalty_point_value"});
    }
    // A file at version 5 skips the step above, so this is where it gets app_settings; for older
    // files the table is asked for twice.
    if (before(6)) {
        createObjects(db, {"app_settings"});
    }
    if (before(7)) {
        createObjects(db, {"online_booking_imports"});
        seedSettings(db, {"booking_slug", "booking_salon_name", "booking_enabled", "booking_service_ids"});
    }
    if (before(9)) {
        addMissingColumns(db, "staff", {"work_type", "monthly_rent", "fixed_salary"});
    }
    if (before(10)) {
        createObjects(db, {"customer_crm"});
    }
    if (before(8)) {
        createObjects(db, {"return_campaign_messages", "idx_return_campaign_customer_sent"});
        seedSettings(db, {"return_campaign_message_30", "return_campaign_message_60",
                          "return_campaign_message_90", "return_campaign_discount_30",
                          "return_campaign_discount_60", "return_campaign_discount_90"});
    }
    // The same columns as step 9, asked for again because files at version 9 or 10 skip that step.
    if (before(11)) {
        addMissingColumns(db, "staff", {"work_type", "monthly_rent", "fixed_salary"});
    }
    if (before(12)) {
        createStaffAccounting(db);
    }
    if (before(13)) {
        createReturnCampaign(db);
    }
    if (before(14)) {
        createInventoryAccounting(db, true);
    }
}

}  // namespace schema
