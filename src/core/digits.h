#pragma once

#include <QString>

// The three ways a Persian desk writes digits.
enum class DigitScript : char16_t {
    Latin = u'0',
    Persian = u'\u06F0',  // ۰ ... ۹
    Arabic = u'\u0660',   // ٠ ... ٩ (Arabic-Indic)
};

// The text with every Latin, Persian and Arabic-Indic digit written in script; everything else
// as it is.
QString inDigitScript(const QString& text, DigitScript script);

// Whether c is a Persian or an Arabic-Indic digit.
bool isEasternDigit(QChar c);

// Whether the text holds a digit of any of the three scripts.
bool holdsDigits(const QString& text);
