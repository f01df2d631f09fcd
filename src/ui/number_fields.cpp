/*
 * Turns typed text into numbers, or into none, in two stages: normalizeStaffNumber cleans it, then
 * a pattern settles its form before Qt converts it. The readers for typed text all end in
 * readWholeNumber or readRealNumber, so one set of rules decides what counts as a number. Stepping
 * a field builds on them too, trying the whole form first.
 */
#include "ui/number_fields.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "core/formatters.h"

using namespace Qt::StringLiterals;

namespace {

// Reads the trimmed text with parse(text, &ok) when it has the pattern's form.
template <class T, class Parse>
std::optional<T> readAs(const QString& text, const QRegularExpression& pattern, Parse parse) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    // Without a match ok stays false, so the T() standing in here never gets out as a zero.
    const T value = pattern.match(trimmed).hasMatch() ? parse(trimmed, &ok) : T();
    return ok ? std::optional<T>(value) : std::nullopt;
}

// The typed text read by read, or fallback when nothing is left once it is cleaned.
template <class T, class Read>
std::optional<T> typedOr(const QString& text, T fallback, Read read) {
    const QString cleaned = normalizeStaffNumber(text);
    // Only emptiness takes the fallback; text that can't be read still gives none.
    return cleaned.isEmpty() ? std::optional<T>(fallback) : read(cleaned);
}

}  // namespace

std::optional<qint64> readWholeNumber(const QString& text) {
    static const QRegularExpression pattern(u"^[+-]?[0-9]+$"_s);
    // The pattern sets no length limit: toLongLong clears ok for digits beyond qint64.
    return readAs<qint64>(text, pattern, [](const QString& t, bool* ok) { return t.toLongLong(ok); });
}

std::optional<double> readRealNumber(const QString& text) {
    // "5.", ".5" and "5.5" match; "." alone and an exponent such as "1e5" don't.
    static const QRegularExpression pattern(u"^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"_s);
    const auto value =
        readAs<double>(text, pattern, [](const QString& t, bool* ok) { return t.toDouble(ok); });
    return (value && std::isfinite(*value)) ? value : std::nullopt;
}

std::optional<qint64> readTypedAmount(const QString& text) {
    return readWholeNumber(normalizeStaffNumber(text));
}

std::optional<qint64> readTypedAmountOr(const QString& text, qint64 fallback) {
    return typedOr(text, fallback, readWholeNumber);
}

std::optional<double> readStaffNumber(const QString& text) {
    return readRealNumber(normalizeStaffNumber(text));
}

std::optional<double> readStaffNumberOr(const QString& text, double fallback) {
    return typedOr(text, fallback, readRealNumber);
}

std::optional<QString> steppedNumberText(const QString& text, int step) {
    if (const std::optional<qint64> whole = readTypedAmountOr(text, 0)) {
        // Empty text reads as 0, so a step of 1 gives "1" and a step of -1 stays at "0".
        return QString::number(std::max<qint64>(0, *whole + step));
    }
    const std::optional<double> real = readStaffNumber(text);
    if (!real) {
        return std::nullopt;
    }
    const QString cleaned = normalizeStaffNumber(text);
    const qsizetype point = cleaned.indexOf(u'.');
    // For "2.50" the size is 4 and the point at 1: 4 - 1 - 1 = 2 decimals, so a step up gives
    // "3.50". Whole digits too long for qint64 also get here, with no point and 0 decimals.
    const int decimals = point < 0 ? 0 : int(cleaned.size() - point - 1);
    return QString::number(std::max(0.0, *real + step), 'f', decimals);
}

void markNumberField(QLineEdit* field) {
    field->setInputMethodHints(field->inputMethodHints() | Qt::ImhFormattedNumbersOnly);
}

bool isNumberField(const QWidget* widget) {
    const auto* field = qobject_cast<const QLineEdit*>(widget);
    return field && (field->inputMethodHints() & (Qt::ImhDigitsOnly | Qt::ImhFormattedNumbersOnly));
}
