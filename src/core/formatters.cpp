#include "core/formatters.h"

#include <QCalendar>
#include <array>
#include <cmath>

#include "core/digits.h"
#include "core/rounding.h"

using namespace Qt::StringLiterals;

namespace {

// "#,###" with the minus kept: "-1,234,567".
QString groupedDigits(qint64 amount) {
    // The magnitude in unsigned arithmetic so the qint64 minimum keeps all its digits.
    quint64 magnitude = amount < 0 ? quint64(0) - static_cast<quint64>(amount) : static_cast<quint64>(amount);
    QString digits = QString::number(magnitude);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) {
        digits.insert(at, u',');
    }
    if (amount < 0) {
        digits.prepend(u'-');
    }
    return digits;
}

const QString kTomanUnit = u" تومان"_s;

}  // namespace

QString toman(qint64 amount) {
    return signedNumberText(groupedDigits(amount)) + kTomanUnit;
}

QString tomanText(qint64 amount) {
    return groupedDigits(amount) + kTomanUnit;
}

QString toman(double amount) {
    return toman(roundHalfAwayFromZero(amount));
}

QString quantityText(double quantity) {
    if (!std::isfinite(quantity)) {
        return QString::number(quantity);
    }
    QString text = QString::number(quantity, 'f', 6);
    while (text.endsWith(u'0')) {
        text.chop(1);
    }
    if (text.endsWith(u'.')) {
        text.chop(1);
    }
    // A tiny negative remainder rounds to "-0".
    return text == u"-0"_s ? u"0"_s : text;
}

QString signedNumberText(const QString& number) {
    // A left-to-right isolate: a mark would be the line's first strong letter, turning a label
    // that starts with the amount left to right.
    constexpr QChar kLeftToRightIsolate(0x2066);
    constexpr QChar kPopIsolate(0x2069);
    if (number.startsWith(u'-') || number.startsWith(u'+')) {
        return kLeftToRightIsolate + number + kPopIsolate;
    }
    return number;
}

QString jalaliMonthName(int month) {
    // The names as the screens must show them; fixed here rather than taken from locale data,
    // which may change between Qt versions.
    static const std::array<QString, 12> names = {
        u"فروردین"_s, u"اردیبهشت"_s, u"خرداد"_s, u"تیر"_s, u"مرداد"_s, u"شهریور"_s,
        u"مهر"_s,     u"آبان"_s,     u"آذر"_s,   u"دی"_s,  u"بهمن"_s,  u"اسفند"_s,
    };
    if (month < 1 || month > 12) {
        return {};
    }
    return names[std::size_t(month - 1)];
}

namespace {

QCalendar::YearMonthDay jalaliParts(const QDateTime& moment) {
    return QCalendar(QCalendar::System::Jalali).partsFromDate(moment.date());
}

}  // namespace

QString jalaliDate(const QDateTime& moment) {
    const auto parts = jalaliParts(moment);
    if (!parts.isValid()) {
        return {};
    }
    return u"%1/%2/%3"_s.arg(parts.year)
        .arg(parts.month, 2, 10, QLatin1Char('0'))
        .arg(parts.day, 2, 10, QLatin1Char('0'));
}

QString jalaliMonthTitle(const QDateTime& moment) {
    const auto parts = jalaliParts(moment);
    if (!parts.isValid()) {
        return {};
    }
    return jalaliMonthName(parts.month) + u' ' + QString::number(parts.year);
}

QString timeOfDay(const QDateTime& moment) {
    return moment.time().toString(u"HH:mm"_s);
}

QString normalizeStaffNumber(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : inDigitScript(text, DigitScript::Latin)) {
        const char16_t u = c.unicode();
        if (u == u'\u066B') {
            result += u'.';
        } else if (u == u',' || u == u'\u066C' || c.isSpace()) {
            continue;
        } else {
            result += c;
        }
    }
    return result;
}
