#include "ui/number_fields.h"

#include <QRegularExpression>
#include <cmath>

#include "core/formatters.h"

using namespace Qt::StringLiterals;

std::optional<qint64> readWholeNumber(const QString& text) {
    static const QRegularExpression pattern(u"^[+-]?[0-9]+$"_s);
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<double> readRealNumber(const QString& text) {
    static const QRegularExpression pattern(u"^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"_s);
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    return (ok && std::isfinite(value)) ? std::optional<double>(value) : std::nullopt;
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
