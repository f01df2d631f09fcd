// The staff list: adding and (de)activating staff, per-service commissions, completed work and
// time off.
#include <cmath>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/money_limit.h"
#include "data/app_database.h"
#include "data/existing_rows.h"
#include "data/sql/sql_database.h"
#include "data/staff_accounting.h"
#include "data/staff_records.h"

using namespace Qt::StringLiterals;

// With activeOnly the first sort key is the same for each row, so the name alone decides the
// order.
Rows StaffRoster::staff(bool activeOnly) {
    return database()->rawQuery(activeOnly
                                    ? u"SELECT * FROM staff WHERE active=1 ORDER BY active DESC, name"_s
                                    : u"SELECT * FROM staff ORDER BY active DESC, name"_s);
}

// Without a contractStart no contract is written: the monthly amount then sits in the staff row
// and brings no charges, since statements are built from contracts. The name is trimmed, while
// phone and note are stored as given.
qint64 StaffRoster::addStaff(const NewStaffMember& member) {
    const QString name = member.name.trimmed();
    const QString& type = member.workType;
    const bool percent = type == u"percent"_s;
    const bool known = percent || type == u"fixed"_s || type == u"rent"_s;
    const double commission = member.commissionValue;
    // The limit of 100 holds for percent staff only, but a negative or non-finite commission is
    // refused for each type, even though the insert stores 0 for the others. NaN needs the
    // isfinite test because it compares false with both limits.
    if (name.isEmpty() || !known || !std::isfinite(commission) || commission < 0 ||
        (percent && commission > 100) || member.monthlyRent < 0 || member.fixedSalary < 0) {
        throw AppError::argument(u"نام، درصد (۰ تا ۱۰۰) یا مبلغ پرسنل نامعتبر است."_s);
    }
    checkMoneyAmount(member.monthlyRent);
    checkMoneyAmount(member.fixedSalary);
    return database()->transaction([&](SqlExecutor& txn) {
        // The general rate is stored as a percent whatever the work type; a fixed amount per
        // service is set through setStaffServiceCommission.
        const qint64 id = txn.insert(u"staff"_s, Row::of({
                                                     {u"name"_s, name},
                                                     {u"phone"_s, member.phone},
                                                     {u"note"_s, member.note},
                                                     {u"commission_type"_s, u"percent"_s},
                                                     {u"commission_value"_s, percent ? commission : 0.0},
                                                     {u"work_type"_s, type},
                                                     {u"monthly_rent"_s, member.monthlyRent},
                                                     {u"fixed_salary"_s, member.fixedSalary},
                                                     {u"active"_s, 1},
                                                 }));
        // The insert has to come first: startStaffContract looks the member up through this same
        // txn and demands active=1.
        if (!percent && member.contractStart) {
            StaffAccounting::startStaffContract(txn, id, *member.contractStart,
                                                type == u"rent"_s ? member.monthlyRent : member.fixedSalary);
        }
        return id;
    });
}

// Reactivating only sets the flag. Contracts ended by an earlier deactivation stay ended, so a
// monthly member needs a new one from startStaffContract before further charges arise.
void StaffRoster::setStaffActive(qint64 staffId, bool active) {
    database()->transaction([&](SqlExecutor& txn) {
        // Read in the write, never taken from the screen: a choice made on a stale list refuses.
        const QVariant held = txn.rawQueryValue(u"SELECT active=1 FROM staff WHERE id=?"_s, {staffId});
        // A null means there is no such row; the refusal is then passed over and the updates below
        // match nothing.
        if (!held.isNull() && (held.toLongLong() == 1) == active) {
            throw AppError::state(active ? u"این پرسنل در حال حاضر فعال است."_s
                                         : u"این پرسنل در حال حاضر غیرفعال است."_s);
        }
        if (!active) {
            // Today is still charged; a contract that has not begun yet ends at its own start.
            const QString tomorrow = isoLocalText(startOfLocalDay(Clock::now().date().addDays(1)));
            // Because end_at is exclusive, the start of tomorrow keeps today covered. If tomorrow
            // is 11 May, a contract from 1 March ends on 11 May, while one due to start on 1 June
            // ends on 1 June and covers nothing. One that already ends by 11 May is left as it is.
            // The placeholders take tomorrow twice, then staffId, then tomorrow again.
            txn.rawUpdate(
                u"UPDATE staff_contracts SET end_at=CASE WHEN start_at>? THEN start_at ELSE ? END "
                "WHERE staff_id=? AND (end_at IS NULL OR end_at>?)"_s,
                {tomorrow, tomorrow, staffId, tomorrow});
        }
        txn.rawUpdate(u"UPDATE staff SET active=? WHERE id=?"_s, {active ? 1 : 0, staffId});
    });
}

// The staff_id test belongs in the join condition: in the WHERE clause it would drop the services
// that have no override.
Rows StaffRoster::staffServiceCommissions(qint64 staffId) {
    return database()->rawQuery(
        u"SELECT sv.id AS service_id, sv.title, sv.category, sv.price, ss.commission_type, "
        u"ss.commission_value "
        "FROM services sv LEFT JOIN staff_services ss ON ss.service_id=sv.id AND ss.staff_id=? "
        "WHERE sv.active=1 ORDER BY sv.category, sv.title"_s,
        {staffId});
}

void StaffRoster::setStaffServiceCommission(const StaffServiceCommission& commission) {
    // Not in a transaction: a check and one write.
    const auto db = database();
    // Removal looks at neither the value nor the member's work_type, so it also works for staff
    // who are not on percent. Deleting an override that does not exist changes nothing.
    if (!commission.commissionType) {
        db->rawDelete(u"DELETE FROM staff_services WHERE staff_id=? AND service_id=?"_s,
                      {commission.staffId, commission.serviceId});
        return;
    }
    const QString& type = *commission.commissionType;
    const std::optional<double>& value = commission.commissionValue;
    // A type without a value is refused. Only a percent is capped at 100, so 150 passes as a fixed
    // amount and fails as a percent.
    if ((type != u"percent"_s && type != u"fixed"_s) || !value || !std::isfinite(*value) || *value < 0 ||
        (type == u"percent"_s && *value > 100)) {
        throw AppError::state(u"درصد باید بین ۰ تا ۱۰۰ و مبلغ باید غیرمنفی باشد."_s);
    }
    checkMoneyAmount(*value);
    // An unknown id finds no row either and gets the same refusal as a salaried or rent member.
    // The active flag is not looked at.
    if (db->rawQuery(u"SELECT 1 FROM staff WHERE id=? AND work_type='percent'"_s, {commission.staffId})
            .isEmpty()) {
        throw AppError::state(u"پورسانت خدمت فقط برای پرسنل پورسانتی قابل تعیین است."_s);
    }
    // With Replace, a row that clashes on the table's key gives way to the new one instead of
    // making the insert fail.
    db->insert(u"staff_services"_s,
               Row::of({
                   {u"staff_id"_s, commission.staffId},
                   {u"service_id"_s, commission.serviceId},
                   {u"commission_type"_s, type},
                   {u"commission_value"_s, *value},
               }),
               ConflictAlgorithm::Replace);
}

// Folds an appointment's lines into one row: lines priced 100 and 50 give a service_value of 150,
// with both titles joined in services. The left joins keep appointments without lines, which get
// the default title and zeros, and those without a customer row. Commission is 0 unless the
// member's work_type is percent at the time of the query, whatever the lines hold. staffId is
// bound twice, for that lookup and for the filter.
Rows StaffRoster::staffActivityDetails(qint64 staffId, const QDateTime& from, const QDateTime& to) {
    // Each appointment's lines are met through their index as the appointment is read (a grouped
    // table of them joined back would be scanned once per appointment); its titles in line order.
    return database()->rawQuery(
        u"SELECT d.id AS appointment_id, d.customer_id, d.start_at, c.name AS customer_name, "
        "COALESCE(group_concat(l.title_snapshot, '، '), 'خدمت') AS services, "
        "COALESCE(SUM(l.price), 0) AS service_value, "
        "CASE WHEN (SELECT work_type FROM staff WHERE id=?)='percent' THEN "
        "COALESCE(SUM(l.commission_amount), 0) "
        "ELSE 0 END AS commission "
        "FROM appointments d LEFT JOIN customers c ON c.id=d.customer_id "
        "LEFT JOIN appointment_services l ON l.appointment_id=d.id "
        "WHERE d.staff_id=? AND d.status='done' AND d.start_at>=? AND d.start_at<? "
        "GROUP BY d.id ORDER BY d.start_at DESC, d.id DESC"_s,
        {staffId, staffId, isoLocalText(from), isoLocalText(to)});
}

Rows StaffRoster::staffTimeOff(qint64 staffId) {
    return database()->rawQuery(
        u"SELECT * FROM staff_time_off WHERE staff_id=? ORDER BY start_at DESC, id DESC"_s, {staffId});
}

// Two periods overlap when each starts before the other ends, so start_at is compared with to and
// end_at with from. For a window of 10:00 to 12:00, time off from 09:00 to 10:00 is left out and
// 11:00 to 13:00 is returned.
Rows StaffRoster::staffTimeOff(qint64 staffId, const QDateTime& from, const QDateTime& to) {
    return database()->rawQuery(
        u"SELECT * FROM staff_time_off WHERE staff_id=? AND start_at<? AND end_at>? ORDER BY start_at, id"_s,
        {staffId, isoLocalText(to), isoLocalText(from)});
}

// Does not compare the new period with the member's other time off, so stored periods may overlap
// and staffTimeOff returns each as its own row.
qint64 StaffRoster::addStaffTimeOff(qint64 staffId, const QDateTime& start, const QDateTime& end,
                                    const QString& note) {
    checkValidTime(start);
    checkValidTime(end);
    // Equal times are refused too: the end must be strictly later than the start.
    if (!(end > start)) {
        throw AppError::argument(u"پایان مرخصی باید بعد از شروع آن باشد."_s);
    }
    // No staff member is ever deleted, so the check stays true for the write.
    const auto db = database();
    requireExisting(*db, NamedRow::StaffMember, staffId);
    return db->insert(u"staff_time_off"_s, Row::of({
                                               {u"staff_id"_s, staffId},
                                               {u"start_at"_s, isoLocalText(start)},
                                               {u"end_at"_s, isoLocalText(end)},
                                               {u"note"_s, note},
                                           }));
}

// Deletes by row id alone; an id that matches no row passes silently, as the result of rawDelete
// is not used.
void StaffRoster::deleteStaffTimeOff(qint64 timeOffId) {
    database()->rawDelete(u"DELETE FROM staff_time_off WHERE id=?"_s, {timeOffId});
}
