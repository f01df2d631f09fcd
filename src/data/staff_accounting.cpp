/*
 * Works out what is owed between the salon and its staff and records the payments. Charges come
 * from staff_contracts and, for percent staff, from done appointments; staff_settlements holds the
 * money already handed over. The balance is recomputed from those rows for each statement, and
 * settleStaff takes its limit from the same computation. Contract periods are half-open: end_at is
 * the first moment no longer covered, so one contract may start exactly where another ends. A
 * changed amount closes the running contract and opens another, which keeps earlier charges at the
 * old amount. SQL compares times as isoLocalText strings, so that text has to sort in time order.
 */
#include "data/staff_accounting.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/money_limit.h"
#include "core/staff_contract.h"
#include "data/app_database.h"
#include "data/sql/sql_database.h"

using namespace Qt::StringLiterals;

namespace {

// Entries and settlements both carry their value in an amount column, so one loop totals either;
// no rows give 0.
qint64 sumOf(const Rows& rows) {
    qint64 sum = 0;
    for (const Row& row : rows) {
        sum += rowInt(row, u"amount");
    }
    return sum;
}

// A value that is not a string and text that parseIsoDateTime rejects with AppError both give
// nullopt; other exceptions pass through.
std::optional<QDateTime> parsedOrNone(const QVariant& value) {
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    try {
        return parseIsoDateTime(value.toString());
    } catch (const AppError&) {
        return std::nullopt;
    }
}

}  // namespace

// Clips each contract's period to the window before contractAmount prices it. For a window from 1
// May to 1 June, a contract from 10 May with no end is priced from 10 May to 1 June. The query
// does not filter by date, so a contract wholly outside the window reaches contractAmount with a
// start that is not before its end.
qint64 StaffAccounting::contractCost(SqlExecutor& executor, const QString& kind, const QDateTime& from,
                                     const QDateTime& to, std::optional<qint64> staffId) {
    QString sql = u"SELECT monthly_amount, start_at, end_at FROM staff_contracts WHERE kind=?"_s;
    QVariantList arguments{kind};
    // Without a staffId the filter is left off, and contracts of inactive members count as well.
    if (staffId) {
        sql += u" AND staff_id=?"_s;
        arguments << *staffId;
    }
    qint64 total = 0;
    for (const Row& row : executor.rawQuery(sql, arguments)) {
        // An open contract, or one whose end_at cannot be read, is taken to run to the window's
        // end; the check below caps a later end there too.
        QDateTime end = parsedOrNone(row.value(u"end_at")).value_or(to);
        if (!(end < to)) {
            end = to;
        }
        // A contract older than the window is charged only from the window's start. Unlike end_at,
        // a start_at that cannot be parsed is not tolerated: the exception leaves the method.
        const QDateTime start = std::max(parseIsoDateTime(rowText(row, u"start_at")), from);
        total += contractAmount(rowInt(row, u"monthly_amount"), start, end);
    }
    return total;
}

// Reads the clock once inside the transaction, so charges, appointments and settlements are all
// measured against the same instant.
StaffStatement StaffAccounting::staffAccount(qint64 staffId) {
    return database()->transaction(
        [&](SqlExecutor& txn) { return staffAccount(txn, staffId, Clock::now()); });
}

// Opens no transaction itself, so a caller that acts on the balance must pass the executor of its
// own, as settleStaff does.
StaffStatement StaffAccounting::staffAccount(SqlExecutor& executor, qint64 staffId, const QDateTime& moment) {
    const Rows staff = executor.rawQuery(u"SELECT * FROM staff WHERE id=?"_s, {staffId});
    if (staff.isEmpty()) {
        throw AppError::state(u"No element"_s);
    }
    StaffStatement statement;
    statement.staff = staff.first();
    statement.contracts = executor.rawQuery(
        u"SELECT * FROM staff_contracts WHERE staff_id=? ORDER BY start_at, id"_s, {staffId});
    // Runs whatever the work_type is: a member with contract rows keeps their charges even when
    // the staff row says percent.
    for (const Row& contract : statement.contracts) {
        statement.entries += contractCharges(contract, moment);
    }

    const QString at = isoLocalText(moment);
    // Adds up the commission_amount stored on each line instead of applying the current rate:
    // lines of 300 and 200 give one entry of 500. The left join keeps a done appointment without
    // lines as an entry of 0.
    if (rowText(statement.staff, u"work_type") == u"percent"_s) {
        // Each appointment's lines are met through their index as the appointment is read: a
        // grouped table of the sums joined back would be scanned once per appointment.
        const Rows done = executor.rawQuery(
            u"SELECT a.id, a.start_at, COALESCE(SUM(s.commission_amount), 0) AS amount "
            "FROM appointments a LEFT JOIN appointment_services s ON s.appointment_id=a.id "
            "WHERE a.staff_id=? AND a.status='done' AND a.start_at<=? GROUP BY a.id ORDER BY a.id"_s,
            {staffId, at});
        for (const Row& row : done) {
            statement.entries.append(Row::of({
                {u"kind"_s, u"percent"_s},
                {u"at"_s, rowText(row, u"start_at")},
                {u"title"_s, u"پورسانت نوبت #"_s + QString::number(rowInt(row, u"id"))},
                {u"amount"_s, rowInt(row, u"amount")},
            }));
        }
    }

    statement.settlements = executor.rawQuery(
        u"SELECT * FROM staff_settlements WHERE staff_id=? AND paid_at<=? ORDER BY paid_at DESC, id DESC"_s,
        {staffId, at});
    // The totals must be taken before the sort below, which moves the rows out of
    // statement.entries. Entries of 500 and 300 with one settlement of 200 give due 800, paid 200
    // and balance 600.
    statement.due = sumOf(statement.entries);
    statement.paid = sumOf(statement.settlements);
    statement.balance = statement.due - statement.paid;
    // Each entry's time read once, not at every comparison.
    std::vector<std::pair<QString, qsizetype>> order;
    order.reserve(size_t(statement.entries.size()));
    for (qsizetype i = 0; i < statement.entries.size(); ++i) {
        order.emplace_back(rowText(statement.entries.at(i), u"at"), i);
    }
    // Descending text order puts the newest first. The stable sort keeps rows with an equal time
    // in the order they were gathered, contract charges before commissions.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    Rows sorted;
    sorted.reserve(statement.entries.size());
    // Each index occurs once in order, so no row is moved out twice.
    for (const auto& entry : order) {
        sorted.append(std::move(statement.entries[entry.second]));
    }
    statement.entries = std::move(sorted);
    return statement;
}

// Checks and writes through the caller's executor, so addStaff can open a contract in the
// transaction that inserts the member. An amount of 0 is accepted.
void StaffAccounting::startStaffContract(SqlExecutor& executor, qint64 staffId, const QDateTime& startDay,
                                         qint64 monthlyAmount) {
    const Rows staff = executor.rawQuery(u"SELECT work_type FROM staff WHERE id=? AND active=1"_s, {staffId});
    if (staff.isEmpty()) {
        throw AppError::state(u"پرسنل فعال انتخاب کنید."_s);
    }
    const QString kind = rowText(staff.first(), u"work_type");
    if (kind != u"fixed"_s && kind != u"rent"_s) {
        throw AppError::state(u"این پرسنل قرارداد ماهانه ندارد."_s);
    }
    if (monthlyAmount < 0) {
        throw AppError::state(u"مبلغ قرارداد نامعتبر است."_s);
    }
    checkMoneyAmount(monthlyAmount);
    const QString start = isoLocalText(staffDate(startDay));
    // The new contract has no end, so it would overlap any contract that ends after its start,
    // even one that begins later. The strict end_at>? lets a contract ending at 1 June 00:00 be
    // followed by one starting at that same moment.
    if (!executor
             .rawQuery(
                 u"SELECT 1 FROM staff_contracts WHERE staff_id=? AND (end_at IS NULL OR end_at>?) LIMIT 1"_s,
                 {staffId, start})
             .isEmpty()) {
        throw AppError::state(
            u"قرارداد قبلی را ابتدا خاتمه دهید؛ تاریخ قراردادها نباید همپوشانی داشته باشد."_s);
    }
    executor.insert(u"staff_contracts"_s, Row::of({
                                              {u"staff_id"_s, staffId},
                                              {u"kind"_s, kind},
                                              {u"monthly_amount"_s, monthlyAmount},
                                              {u"start_at"_s, start},
                                              {u"end_at"_s, QVariant()},
                                          }));
    // Keeps the staff row's amount equal to the contract's, because updateStaff compares against
    // that column to tell whether the amount has changed.
    executor.rawUpdate(kind == u"rent"_s ? u"UPDATE staff SET monthly_rent=? WHERE id=?"_s
                                         : u"UPDATE staff SET fixed_salary=? WHERE id=?"_s,
                       {monthlyAmount, staffId});
}

void StaffAccounting::startStaffContract(qint64 staffId, const QDateTime& startDay, qint64 monthlyAmount) {
    database()->transaction(
        [&](SqlExecutor& txn) { startStaffContract(txn, staffId, startDay, monthlyAmount); });
}

// Turns the last covered day into an exclusive end: a lastDay of 10 May is stored as the start of
// 11 May. Today still passes, since only an earlier date is refused.
void StaffAccounting::endStaffContract(qint64 staffId, const QDateTime& lastDay) {
    const QDate last = lastDay.toLocalTime().date();
    const QDateTime end = startOfLocalDay(last.addDays(1));
    if (last < Clock::now().date()) {
        throw AppError::state(u"پایان قرارداد نمیتواند به گذشته برگردد؛ ماندههای قبلی باید حفظ شوند."_s);
    }
    database()->transaction([&](SqlExecutor& txn) {
        // Only a contract without end_at counts as open, so one that already has an end, even a
        // future one, is not changed here. Should several be open, the one with the earliest start
        // is ended.
        const Rows open = txn.rawQuery(
            u"SELECT id, start_at FROM staff_contracts WHERE staff_id=? AND end_at IS NULL ORDER BY start_at, id"_s,
            {staffId});
        if (open.isEmpty()) {
            throw AppError::state(u"قرارداد بازی وجود ندارد."_s);
        }
        if (!(end > parseIsoDateTime(rowText(open.first(), u"start_at")))) {
            throw AppError::state(u"تاریخ پایان قبل از شروع قرارداد است."_s);
        }
        txn.rawUpdate(u"UPDATE staff_contracts SET end_at=? WHERE id=?"_s,
                      {isoLocalText(end), rowInt(open.first(), u"id")});
    });
}

void StaffAccounting::settleStaff(qint64 staffId, qint64 amount, const QString& method, const QString& note) {
    if (amount < 1) {
        throw AppError::state(u"مبلغ باید بیشتر از صفر باشد."_s);
    }
    static const QStringList methods{u"cash"_s, u"card"_s, u"bank"_s, u"online"_s, u"other"_s};
    if (!methods.contains(method)) {
        throw AppError::state(u"روش پرداخت نامعتبر است."_s);
    }
    // The balance is computed in the transaction that inserts the settlement, so the limit and the
    // write rest on the same rows. With due 800 and paid 600, an amount of 200 is accepted and 201
    // is refused.
    database()->transaction([&](SqlExecutor& txn) {
        // One now serves as the statement's moment and as paid_at, so a statement taken at that
        // moment or later counts this payment.
        const QDateTime now = Clock::now();
        const StaffStatement statement = staffAccount(txn, staffId, now);
        if (statement.balance < amount) {
            throw AppError::state(u"مبلغ از مانده قابل تسویه بیشتر است."_s);
        }
        txn.insert(u"staff_settlements"_s, Row::of({
                                               {u"staff_id"_s, staffId},
                                               {u"kind"_s, statement.staff.value(u"work_type")},
                                               {u"amount"_s, amount},
                                               {u"method"_s, method},
                                               {u"note"_s, note},
                                               {u"paid_at"_s, isoLocalText(now)},
                                           }));
    });
}

// The stored work_type, not the request, decides which figure is saved: commission_value for
// percent staff, the monthly column for the others. Both figures are validated whatever the type,
// so an out-of-range percent is refused for salaried staff as well.
void StaffAccounting::updateStaff(const StaffUpdate& update) {
    const QString name = update.name.trimmed();
    const double percent = update.commissionPercent;
    if (name.isEmpty() || !std::isfinite(percent) || percent < 0 || percent > 100 ||
        update.monthlyAmount < 0) {
        throw AppError::argument(u"نام، درصد (۰ تا ۱۰۰) یا مبلغ پرسنل نامعتبر است."_s);
    }
    checkMoneyAmount(update.monthlyAmount);
    database()->transaction([&](SqlExecutor& txn) {
        const Rows rows = txn.rawQuery(u"SELECT * FROM staff WHERE id=?"_s, {update.staffId});
        if (rows.isEmpty()) {
            throw AppError::state(u"پرسنل پیدا نشد."_s);
        }
        const Row& staff = rows.first();
        Row values = Row::of({
            {u"name"_s, name},
            {u"phone"_s, update.phone.trimmed()},
            {u"note"_s, update.note.trimmed()},
        });
        const QString kind = rowText(staff, u"work_type");
        if (kind == u"percent"_s) {
            values.insert(u"commission_value"_s, percent);
        } else {
            const QString column = kind == u"rent"_s ? u"monthly_rent"_s : u"fixed_salary"_s;
            // An unchanged amount leaves the contracts alone and changeDate unread, so editing
            // just a name or phone does not split a contract.
            if (update.monthlyAmount != rowInt(staff, column)) {
                const QDateTime changeDay = staffDate(update.changeDate);
                if (changeDay.date() < Clock::now().date()) {
                    throw AppError::state(
                        u"تاریخ تغییر مبلغ نمیتواند در گذشته باشد؛ سوابق مالی باید حفظ شوند."_s);
                }
                // Inactive staff get only the new column value; no contract is cut or opened for
                // them.
                if (rowInt(staff, u"active") == 1) {
                    const QString change = isoLocalText(changeDay);
                    const Rows running = txn.rawQuery(
                        u"SELECT id, start_at FROM staff_contracts WHERE staff_id=? AND (end_at IS NULL OR "
                        "end_at>?) ORDER BY start_at, id"_s,
                        {update.staffId, change});
                    // Every start is checked before a contract is cut, because one starting after
                    // the change day would get an end before its start. One starting exactly on
                    // that day passes and is left covering nothing.
                    for (const Row& contract : running) {
                        if (parseIsoDateTime(rowText(contract, u"start_at")) > changeDay) {
                            throw AppError::state(
                                u"قرارداد آینده ثبت شده است؛ تاریخ تغییر را پس از شروع آن انتخاب کنید."_s);
                        }
                    }
                    for (const Row& contract : running) {
                        txn.rawUpdate(u"UPDATE staff_contracts SET end_at=? WHERE id=?"_s,
                                      {change, rowInt(contract, u"id")});
                    }
                    // Starts at the moment the old contracts end: when 1000 becomes 1200 from 1
                    // June, the old row ends and the new one begins on 1 June, with no gap or
                    // overlap. The row is inserted even when nothing was running.
                    txn.insert(u"staff_contracts"_s, Row::of({
                                                         {u"staff_id"_s, update.staffId},
                                                         {u"kind"_s, kind},
                                                         {u"monthly_amount"_s, update.monthlyAmount},
                                                         {u"start_at"_s, change},
                                                         {u"end_at"_s, QVariant()},
                                                     }));
                }
                values.insert(column, update.monthlyAmount);
            }
        }
        txn.update(u"staff"_s, values, u"id=?"_s, {update.staffId});
    });
}
