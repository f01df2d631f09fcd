#pragma once

#include <QString>
#include <optional>

class QLineEdit;
class QWidget;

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

// The typed text stepped by step (1 or -1) as Up and Down step a number field, never below zero: a
// whole number as a whole number, a real one with the decimals it was typed with ("20.0" goes up to
// "21.0"), empty text from zero. None for text that reads as no number.
std::optional<QString> steppedNumberText(const QString& text, int step);

// Makes field a number field: Up and Down step its value (see keyboard_policy.h). Every field whose
// text the readers above read is marked here, so none misses the keys the others have.
void markNumberField(QLineEdit* field);
// Whether widget is a field marked so, or one that takes digits only (a code to type).
bool isNumberField(const QWidget* widget);
