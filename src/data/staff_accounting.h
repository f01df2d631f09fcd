#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

#include "core/row.h"
#include "data/staff_records.h"
#include "data/store_part.h"

class SqlExecutor;

// The columns of a row of StaffStatement::contracts (staffAccount()): the staff_contracts table's own. The
// kind is WorkType::fixed or WorkType::rent.
namespace StaffContractColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView staffId = u"staff_id";
inline constexpr QStringView kind = u"kind";
inline constexpr QStringView monthlyAmount = u"monthly_amount";
inline constexpr QStringView startAt = u"start_at";
inline constexpr QStringView endAt = u"end_at";
}  // namespace StaffContractColumn

// The columns of a row of StaffStatement::entries (staffAccount()): a month of a contract, or a done
// appointment's commission (kind WorkType::percent).
namespace StaffEntryColumn {
inline constexpr QStringView kind = u"kind";
inline constexpr QStringView at = u"at";
inline constexpr QStringView title = u"title";
inline constexpr QStringView amount = u"amount";
}  // namespace StaffEntryColumn

// The columns of a row of StaffStatement::settlements (staffAccount()): the staff_settlements table's own.
// The kind is the staff member's WorkType when settled.
namespace StaffSettlementColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView staffId = u"staff_id";
inline constexpr QStringView kind = u"kind";
inline constexpr QStringView amount = u"amount";
inline constexpr QStringView paidAt = u"paid_at";
inline constexpr QStringView method = u"method";
inline constexpr QStringView note = u"note";
}  // namespace StaffSettlementColumn

// A staff member's account at one moment. For commission and salaried staff the balance is what the
// salon owes them; for chair-rent staff it is the rent they owe the salon.
struct StaffStatement {
    Row staff;         // columns: see StaffColumn
    Rows contracts;    // oldest start_at first
    Rows entries;      // newest at first
    Rows settlements;  // paid_at not after the moment, newest first
    qint64 due = 0;
    qint64 paid = 0;
    qint64 balance = 0;
};

// An edit of a staff member's details (shared-account mode's staff screen).
struct StaffUpdate {
    qint64 staffId = 0;
    QString name;
    QString phone;
    QString note;
    double commissionPercent = 0;  // commission staff
    qint64 monthlyAmount = 0;      // salaried and chair-rent staff
    QDateTime changeDate;          // the day a new monthly amount applies from
};

// Monthly salary and chair-rent contracts, statements and settlements.
class StaffAccounting : public StorePart {
public:
    using StorePart::StorePart;

    // Contract amount of kind ("fixed" or "rent") over [from, to), for one staff member or all.
    static qint64 contractCost(SqlExecutor& executor, const QString& kind, const QDateTime& from,
                               const QDateTime& to, std::optional<qint64> staffId = std::nullopt);

    // The statement as of now, read in one transaction.
    StaffStatement staffAccount(qint64 staffId);
    static StaffStatement staffAccount(SqlExecutor& executor, qint64 staffId, const QDateTime& moment);

    // Opens a contract of the staff member's work type from the start day; contracts never overlap.
    static void startStaffContract(SqlExecutor& executor, qint64 staffId, const QDateTime& startDay,
                                   qint64 monthlyAmount);
    void startStaffContract(qint64 staffId, const QDateTime& startDay, qint64 monthlyAmount);
    // Ends the open contract after lastDay, the last day still covered (today or later).
    void endStaffContract(qint64 staffId, const QDateTime& lastDay);
    // Records money paid to (or rent received from) the staff member, up to the balance.
    void settleStaff(qint64 staffId, qint64 amount, const QString& method, const QString& note);

    void updateStaff(const StaffUpdate& update);
};
