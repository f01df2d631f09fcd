/*
 * Recognises and rewrites digits of three scripts by their distance from each script's zero, which
 * is the enum's own value.
 */
#include "core/digits.h"

#include <optional>

namespace {

std::optional<int> digitValue(QChar c) {
    for (const DigitScript script : {DigitScript::Latin, DigitScript::Persian, DigitScript::Arabic}) {
        // The subtraction is done in int, so characters below the zero give a negative value and
        // fail the range check. U+06F5 less U+06F0 gives 5.
        const int value = c.unicode() - char16_t(script);
        if (value >= 0 && value <= 9) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

QString inDigitScript(const QString& text, DigitScript script) {
    QString result = text;
    for (QChar& c : result) {
        if (const std::optional<int> value = digitValue(c)) {
            c = QChar(char16_t(char16_t(script) + *value));
        }
    }
    return result;
}

bool isEasternDigit(QChar c) {
    return digitValue(c) && !(c >= u'0' && c <= u'9');
}

bool holdsDigits(const QString& text) {
    for (const QChar c : text) {
        if (digitValue(c)) {
            return true;
        }
    }
    return false;
}
