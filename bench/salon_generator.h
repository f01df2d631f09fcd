#pragma once

#include <QDate>
#include <QString>

// The large salon the benchmarks run on: 100,000 customers, 40 staff, 200 services, 1,000,000
// appointments with their service lines and 1,000,000 payments over the five years up to kToday,
// with expenses, contracts, settlements, materials, time off and online-booking imports beside them.
// A salon with a shorter history has the same customers, staff and catalogue and the same days
// (appointments, payments and expenses per day), only fewer of them.
namespace bench {

// "Today" of the generated salon; the benchmarks pin the clock to it.
inline constexpr int kTodayYear = 2025;
inline constexpr int kTodayMonth = 6;
inline constexpr int kTodayDay = 15;
inline QDate today() {
    return {kTodayYear, kTodayMonth, kTodayDay};
}

// Days of history before today of the large salon; a month is the short one. Both have bookings
// for the 30 days after today.
inline constexpr int kFiveYears = 5 * 365;
inline constexpr int kOneMonth = 30;

// The file at path, generated unless an earlier run left a complete one there.
void ensureSalon(const QString& path, int historyDays = kFiveYears);

}  // namespace bench
