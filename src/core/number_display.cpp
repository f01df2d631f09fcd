/*
 * Chooses the text by the value's type id, so a real keeps a fraction even when whole and an
 * integer gains none.
 */
#include "core/number_display.h"

#include <QLocale>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString realAsHeld(double value) {
    // NaN and the infinities leave first: their text has no point and would gain ".0" below.
    if (std::isnan(value)) {
        return u"NaN"_s;
    }
    if (std::isinf(value)) {
        return value < 0 ? u"-Infinity"_s : u"Infinity"_s;
    }
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // The shortest form of 30.0 is "30", which becomes "30.0" here; 2.5 already has its point.
    if (!text.contains(u'.')) {
        text += u".0"_s;
    }
    return text;
}

}  // namespace

QString numberAsHeld(const QVariant& value) {
    if (value.isNull()) {
        return {};
    }
    switch (value.typeId()) {
        case QMetaType::Double:
            return realAsHeld(value.toDouble());
        case QMetaType::Float:
            return realAsHeld(double(value.toFloat()));
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Long:
            return QString::number(value.toLongLong());
        case QMetaType::ULongLong:
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::ULong:
            return QString::number(value.toULongLong());
        default:
            return value.toString();
    }
}
