#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "core/row.h"
#include "data/store_part.h"

class SqlExecutor;

// A staff member's account at one moment. For commission and salaried staff the balance is what the
// salon owes them; for chair-rent staff it is the rent they owe the salon.
struct StaffStatement {
    Row staff;
    Rows contracts;    // oldest start_at first
    Rows entries;      // kind, at, title, amount; newest at first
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
