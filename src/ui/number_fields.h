#pragma once

#include <QString>
#include <optional>

// The readers of typed numbers. Every money, days, hours, percent and quantity field of the screens
// reads its text through readTypedAmount (a whole number) or readStaffNumber (a real one): both
// clean the text with normalizeStaffNumber first, so Persian and Arabic-Indic digits, grouping commas,
// the Arabic thousands separator and white space read the same in every field, and then read it with
// the plain ASCII readers. Each field keeps its own fallback and range. Never QLocale parsing.

// A whole number: ASCII decimal digits with an optional leading sign, white space around ignored.
// Read as an integer, never through a double; nothing beyond the qint64 range.
std::optional<qint64> readWholeNumber(const QString& text);
// A real number: ASCII digits with an optional sign and one decimal point, white space around ignored.
std::optional<double> readRealNumber(const QString& text);

// A typed whole number (toman, days, hours, a percent): normalizeStaffNumber, then readWholeNumber.
// A decimal point makes it unreadable, even before zeros only: "150.000" is refused, never taken
// for 150 toman when 150,000 was meant.
std::optional<qint64> readTypedAmount(const QString& text);
// As readTypedAmount, with fallback for text that is empty once normalized.
std::optional<qint64> readTypedAmountOr(const QString& text, qint64 fallback);

// A typed real number (a percent, a quantity, a commission): normalizeStaffNumber, then readRealNumber.
std::optional<double> readStaffNumber(const QString& text);
// As readStaffNumber, with fallback for text that is empty once normalized.
std::optional<double> readStaffNumberOr(const QString& text, double fallback);
