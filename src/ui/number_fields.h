#pragma once

#include <QString>
#include <optional>

// The readers of typed numbers. Each field picks the rule its screen gives: plain ASCII (Persian
// digits, grouping commas and other marks make the text unreadable), commas removed first, or
// normalizeStaffNumber first (Persian digits and separators accepted). Never QLocale parsing.

// A whole number: ASCII decimal digits with an optional leading sign, white space around ignored.
std::optional<qint64> readWholeNumber(const QString& text);
// A real number: ASCII digits with an optional sign and one decimal point, white space around ignored.
std::optional<double> readRealNumber(const QString& text);

// The field's fallback for empty or unreadable text.
qint64 wholeNumberOr(const QString& text, qint64 fallback);
qint64 wholeNumberWithoutCommasOr(const QString& text, qint64 fallback);
double realNumberOr(const QString& text, double fallback);

// normalizeStaffNumber, then read as a real number.
std::optional<double> readStaffNumber(const QString& text);
