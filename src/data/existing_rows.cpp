/*
 * Looks up one id in the table that the NamedRow value selects and throws that table's own message
 * when no row comes back.
 */
#include "data/existing_rows.h"

#include "core/app_error.h"
#include "data/sql/sql_executor.h"

using namespace Qt::StringLiterals;

void requireExisting(SqlExecutor& db, NamedRow row, qint64 id) {
    struct Named {
        QString query;
        QString missing;
    };
    const Named named = [row]() -> Named {
        switch (row) {
            case NamedRow::Customer:
                return {u"SELECT 1 FROM customers WHERE id=?"_s, u"مشتری پیدا نشد."_s};
            case NamedRow::StaffMember:
                return {u"SELECT 1 FROM staff WHERE id=?"_s, u"پرسنل پیدا نشد."_s};
            case NamedRow::Service:
                return {u"SELECT 1 FROM services WHERE id=?"_s, u"خدمت پیدا نشد."_s};
            case NamedRow::Appointment:
                // Appointment leaves the switch for the return below it, which also gives the
                // lambda a result for a value outside the enumerators.
                break;
        }
        return {u"SELECT 1 FROM appointments WHERE id=?"_s, u"نوبت پیدا نشد."_s};
    }();
    if (db.rawQuery(named.query, {id}).isEmpty()) {
        throw AppError::state(named.missing);
    }
}
