#include "ui/number_fields.h"

#include <QRegularExpression>
#include <cmath>

#include "core/formatters.h"

using namespace Qt::StringLiterals;

namespace {

// Reads the trimmed text with parse(text, &ok) when it has the pattern's form.
template <class T, class Parse>
std::optional<T> readAs(const QString& text, const QRegularExpression& pattern, Parse parse) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    const T value = pattern.match(trimmed).hasMatch() ? parse(trimmed, &ok) : T();
    return ok ? std::optional<T>(value) : std::nullopt;
}

}  // namespace

std::optional<qint64> readWholeNumber(const QString& text) {
    static const QRegularExpression pattern(u"^[+-]?[0-9]+$"_s);
    return readAs<qint64>(text, pattern, [](const QString& t, bool* ok) { return t.toLongLong(ok); });
}

std::optional<double> readRealNumber(const QString& text) {
    static const QRegularExpression pattern(u"^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"_s);
    const auto value =
        readAs<double>(text, pattern, [](const QString& t, bool* ok) { return t.toDouble(ok); });
    return (value && std::isfinite(*value)) ? value : std::nullopt;
}

qint64 wholeNumberOr(const QString& text, qint64 fallback) {
    return readWholeNumber(text).value_or(fallback);
}

qint64 wholeNumberWithoutCommasOr(const QString& text, qint64 fallback) {
    return wholeNumberOr(QString(text).remove(u','), fallback);
}

double realNumberOr(const QString& text, double fallback) {
    return readRealNumber(text).value_or(fallback);
}

std::optional<double> readStaffNumber(const QString& text) {
    return readRealNumber(normalizeStaffNumber(text));
}
