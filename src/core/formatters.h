#pragma once

#include <QDateTime>
#include <QString>

// Display helpers of every screen. All digits are Latin; never format through a fa QLocale.

// Money as a screen shows it: "#,###" grouping, "0" for zero, minus kept and set apart (see
// signedNumberText), then " تومان". A real amount is first rounded to whole toman, halves away from
// zero (so -0.4 shows as "0").
QString toman(qint64 amount);
QString toman(double amount);
// The same amount as plain text, for a text the program hands out (a shared invoice): no mark around
// the sign, "-50,000 تومان".
QString tomanText(qint64 amount);

// A number with a leading sign ("-1,000", "+12.5٪") as a right-to-left line shows it: set apart
// left to right (an isolate), the sign stays at the left of the digits, where a number's sign is
// read, whatever stands around it on the line (the line's own direction would take it to their
// right: "1,000-"), and the line keeps its direction. What follows the digits inside it stands at
// their right. Text that does not start with a sign comes back as it is.
QString signedNumberText(const QString& number);

// A quantity of a material as a person writes it: "3.6", "2.25", "3", never an exponent. It is
// rounded to a millionth of its unit, so the noise a sum or difference of stored doubles leaves (4.6
// less 1 is held as 3.5999999999999996, 0.1 + 0.2 less 0.3 as 5.6e-17) does not show; no trailing
// zeros, no grouping.
QString quantityText(double quantity);

// The Jalali date of the moment's own date, "1404/01/01"; the time of day is ignored. Empty for an
// invalid date-time.
QString jalaliDate(const QDateTime& moment);

// The Persian name of the moment's Jalali month, a space and the Jalali year: "اسفند 1403".
QString jalaliMonthTitle(const QDateTime& moment);

// The Persian name of Jalali month 1 to 12 (empty outside that range).
QString jalaliMonthName(int month);

// "HH:mm", two-digit hour and minute of the moment's own time.
QString timeOfDay(const QDateTime& moment);

// Cleans a typed amount before it is parsed: Persian and Arabic-Indic digits become ASCII, commas,
// Arabic thousands separators and white space go, the Arabic decimal separator becomes ".".
// Nothing else is checked or removed; the caller parses and reports its own error.
QString normalizeStaffNumber(const QString& text);
