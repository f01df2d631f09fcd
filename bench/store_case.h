#pragma once

#include <QByteArray>
#include <QDateTime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/calendar_periods.h"
#include "plain_sqlite.h"

class AppDatabase;

// One read (or write) of the data store beside its floor: a plain SQLite query, written by hand,
// that gives the same rows on the same file. Each returns the number of rows it read.
struct StoreCase {
    StoreCase(std::string caseName, std::function<qint64()> oursRead, std::function<qint64()> floorRead,
              double goalMs = 0, std::function<void()> undo = {})
        : name(std::move(caseName)),
          ours(std::move(oursRead)),
          floor(std::move(floorRead)),
          targetMs(goalMs),
          after(std::move(undo)) {}

    std::string name;
    std::function<qint64()> ours;
    std::function<qint64()> floor;
    double targetMs;              // a time goal besides the ratio's; none when 0
    std::function<void()> after;  // undoes what a write left, once timed
};

// The five-year salon as the cases see it: the store, the file opened straight (read-only, and
// writable for the writes' floors), the day the clock is pinned to and the records the screens ask
// about.
struct StoreBench {
    AppDatabase& store;
    PlainSqlite& plain;
    PlainSqlite& writable;
    QDate today;
    qint64 staffId;            // a commission member with an ordinary month
    qint64 busiestStaffId;     // the commission member with the most done appointments
    qint64 salariedStaffId;    // a fixed-salary member
    qint64 customerId;         // an ordinary customer
    qint64 busiestCustomerId;  // the customer with the most done visits
};

// The stored text of a moment, as the store binds it.
QByteArray storedText(const QDateTime& moment);
// The bound values of a period, from and to, repeated `times` times.
std::vector<PlainSqlite::Value> periodValues(const Period& period, int times = 1);

// Floors that several pages' reads share: a period's cash figures and counts (CashFigures::dashboard),
// every staff member's figures (ProfitAnalytics::staffPerformance), the open debts' sum and the
// return campaign's result.
qint64 dashboardFloor(PlainSqlite& plain, const Period& period);
qint64 staffPerformanceFloor(PlainSqlite& plain, const Period& period);
qint64 openDebtTotalFloor(PlainSqlite& plain);
qint64 campaignReportFloor(PlainSqlite& plain, const QByteArray& now);

// The cases of each part of the store.
std::vector<StoreCase> frontDeskCases(StoreBench& bench);
std::vector<StoreCase> customerCases(StoreBench& bench);
std::vector<StoreCase> moneyCases(StoreBench& bench);
std::vector<StoreCase> staffCases(StoreBench& bench);
std::vector<StoreCase> campaignCases(StoreBench& bench);
std::vector<StoreCase> dashboardCases(StoreBench& bench);
std::vector<StoreCase> bookingCases(StoreBench& bench);
