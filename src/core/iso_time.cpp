#include "core/iso_time.h"

#include <QTimeZone>

#include "core/app_error.h"

using namespace Qt::StringLiterals;

QString isoLocalText(const QDateTime& moment) {
    if (!moment.isValid()) {
        throw AppError::argument(u"تاریخ و زمان نامعتبر است."_s);
    }
    // QDateTime holds milliseconds only, so the microsecond digits never appear.
    return moment.toLocalTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
}

namespace {

class IsoReader {
public:
    explicit IsoReader(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_pos == m_text.size(); }

    bool take(QChar c) {
        if (!atEnd() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    bool takeAny(QStringView choices) {
        if (!atEnd() && choices.contains(m_text[m_pos])) {
            ++m_pos;
            return true;
        }
        return false;
    }

    QChar peek() const { return atEnd() ? QChar() : m_text[m_pos]; }

    // Exactly `count` ASCII digits as a number, or -1 (nothing consumed).
    int digits(int count) {
        if (m_pos + count > m_text.size()) {
            return -1;
        }
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const char16_t c = m_text[m_pos + i].unicode();
            if (c < u'0' || c > u'9') {
                return -1;
            }
            value = value * 10 + (c - u'0');
        }
        m_pos += count;
        return value;
    }

    // One or more ASCII digits read as a fraction of a second, in whole milliseconds (cut, not
    // rounded, so a time read back never sorts after its longer original text); -1 when none.
    int fractionMilliseconds() {
        int value = 0;
        int read = 0;
        while (!atEnd() && peek() >= u'0' && peek() <= u'9') {
            if (read < 3) {
                value = value * 10 + (peek().unicode() - u'0');
            }
            ++read;
            ++m_pos;
        }
        if (read == 0) {
            return -1;
        }
        for (int i = read; i < 3; ++i) {
            value *= 10;
        }
        return value;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

[[noreturn]] void refuse(const QString& text) {
    throw AppError::format(u"تاریخ «%1» معتبر نیست."_s.arg(text));
}

QDateTime localFromWallTime(QDate date, QTime time) {
    QDateTime local(date, time);
    if (local.isValid()) {
        return local;
    }
    // Skipped by a daylight-saving change: read it with the offset of a day earlier.
    const QDateTime wall(date, time, QTimeZone::utc());
    const int offsetBefore = wall.addDays(-1).toLocalTime().offsetFromUtc();
    return wall.addSecs(-offsetBefore).toLocalTime();
}

}  // namespace

QDateTime parseIsoDateTime(const QString& text) {
    IsoReader in(text);
    const int year = in.digits(4);
    in.take(u'-');
    const int month = in.digits(2);
    in.take(u'-');
    const int day = in.digits(2);
    if (year < 0 || month < 0 || day < 0) {
        refuse(text);
    }
    const QDate date(year, month, day);
    if (!date.isValid()) {
        refuse(text);
    }
    if (in.atEnd()) {
        return startOfLocalDay(date);
    }

    if (!in.takeAny(u"T ")) {
        refuse(text);
    }
    const int hour = in.digits(2);
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    if (hour < 0) {
        refuse(text);
    }
    const bool minuteColon = in.take(u':');
    if (minuteColon || (in.peek() >= u'0' && in.peek() <= u'9')) {
        minute = in.digits(2);
        if (minute < 0) {
            refuse(text);
        }
        const bool secondColon = in.take(u':');
        if (secondColon || (in.peek() >= u'0' && in.peek() <= u'9')) {
            second = in.digits(2);
            if (second < 0) {
                refuse(text);
            }
            if (in.takeAny(u".,")) {
                millisecond = in.fractionMilliseconds();
                if (millisecond < 0) {
                    refuse(text);
                }
            }
        }
    }
    const QTime time(hour, minute, second, millisecond);
    if (!time.isValid()) {
        refuse(text);
    }
    if (in.atEnd()) {
        return localFromWallTime(date, time);
    }

    in.take(u' ');
    int offsetSeconds = 0;
    if (!in.takeAny(u"Zz")) {
        const QChar sign = in.peek();
        if (!in.takeAny(u"+-")) {
            refuse(text);
        }
        const int offsetHours = in.digits(2);
        int offsetMinutes = 0;
        if (offsetHours < 0) {
            refuse(text);
        }
        if (in.take(u':') || !in.atEnd()) {
            offsetMinutes = in.digits(2);
            if (offsetMinutes < 0 || offsetMinutes > 59) {
                refuse(text);
            }
        }
        offsetSeconds = (offsetHours * 60 + offsetMinutes) * 60 * (sign == u'-' ? -1 : 1);
    }
    if (!in.atEnd()) {
        refuse(text);
    }
    return QDateTime(date, time, QTimeZone::utc()).addSecs(-offsetSeconds).toLocalTime();
}

QDateTime startOfLocalDay(QDate date) {
    return date.startOfDay();
}

std::optional<QDateTime> rowTime(const Row& row, QStringView column) {
    try {
        return parseIsoDateTime(rowText(row, column));
    } catch (const AppError&) {
        return std::nullopt;
    }
}
