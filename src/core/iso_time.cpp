#include "core/iso_time.h"

#include <QHash>
#include <QTimeZone>
#include <array>
#include <limits>

#include "core/app_error.h"

using namespace Qt::StringLiterals;

void checkValidTime(const QDateTime& moment) {
    if (!moment.isValid()) {
        throw AppError::argument(u"تاریخ و زمان نامعتبر است."_s);
    }
}

QString isoLocalText(const QDateTime& moment) {
    checkValidTime(moment);
    // QDateTime holds milliseconds only, so the microsecond digits never appear.
    const QDateTime local = moment.toLocalTime();
    const QDate date = local.date();
    if (date.year() < 1000 || date.year() > 9999) {
        return local.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    }
    // Written digit by digit: formatting through the locale costs several times more, and every
    // statement bound to a moment writes one.
    const QTime time = local.time();
    struct Field {
        int value;
        int width;
        char16_t after;  // none: 0
    };
    const Field fields[] = {{date.year(), 4, u'-'}, {date.month(), 2, u'-'},  {date.day(), 2, u'T'},
                            {time.hour(), 2, u':'}, {time.minute(), 2, u':'}, {time.second(), 2, u'.'},
                            {time.msec(), 3, u'\0'}};
    std::array<char16_t, 23> text{};
    size_t at = 0;
    for (const Field& field : fields) {
        int value = field.value;
        for (size_t i = at + size_t(field.width); i-- > at; value /= 10) {
            text[i] = char16_t(u'0' + value % 10);
        }
        at += size_t(field.width);
        if (field.after != u'\0') {
            text[at++] = field.after;
        }
    }
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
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

[[noreturn]] void refuse(QStringView text) {
    throw AppError::format(u"تاریخ «%1» معتبر نیست."_s.arg(text));
}

constexpr qint64 kMsecsPerDay = 86400000;
constexpr qint64 kMsecsPerHour = 3600000;
constexpr qint64 kEpochJulianDay = 2440588;
constexpr qint64 kNotPlain = std::numeric_limits<qint64>::min();
// A list of a few years touches some ten thousand hours; past this the cache starts over.
constexpr qsizetype kMostHours = 200000;

qint64 wallMsecs(QDate date, QTime time) {
    return (date.toJulianDay() - kEpochJulianDay) * kMsecsPerDay + time.msecsSinceStartOfDay();
}

// The zone's offset at an instant, read through localtime only: the local time's own offset
// query goes through mktime, whose guess for the next call it would move.
qint64 offsetAt(qint64 utc) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(utc, Qt::LocalTime);
    return wallMsecs(local.date(), local.time()) - utc;
}

// The UTC offset (ms) of a wall-clock hour that reads one way only: one offset from a day before
// its start to a day after its end, so none of its wall times is skipped or comes twice.
// kNotPlain otherwise.
qint64 plainHourOffset(QDate date, int hour) {
    const qint64 wall = wallMsecs(date, QTime(hour, 0));
    const qint64 offset = offsetAt(wall - offsetAt(wall));
    const qint64 first = wall - offset;
    for (const qint64 probe :
         {first - kMsecsPerDay, first, first + kMsecsPerHour - 1, first + kMsecsPerHour - 1 + kMsecsPerDay}) {
        if (offsetAt(probe) != offset) {
            return kNotPlain;
        }
    }
    return offset;
}

// A wall time read through mktime costs several zone lookups; in a plain hour the same moment comes
// from its offset with one (the same value: mktime has only the one reading to give). The hours
// near a change still go through mktime, whose reading of a repeated hour follows its last call.
std::optional<QDateTime> fromPlainHour(QDate date, QTime time) {
    // The hour's offset, and its last reading: times written together (an import, a day's
    // customers) often repeat, and a copy costs nothing.
    struct Hour {
        qint64 offset = kNotPlain;
        qint64 lastWall = 0;
        QDateTime last;
    };
    thread_local QHash<qint64, Hour> hours;
    const qint64 hourKey = date.toJulianDay() * 24 + time.hour();
    auto found = hours.find(hourKey);
    if (found == hours.end()) {
        if (hours.size() >= kMostHours) {
            hours.clear();
        }
        Hour hour;
        hour.offset = plainHourOffset(date, time.hour());
        found = hours.insert(hourKey, hour);
    }
    if (found->offset == kNotPlain) {
        return std::nullopt;
    }
    const qint64 wall = wallMsecs(date, time);
    if (found->last.isValid() && found->lastWall == wall) {
        return found->last;
    }
    QDateTime local = QDateTime::fromMSecsSinceEpoch(wall - found->offset, Qt::LocalTime);
    if (local.date() != date || local.time() != time) {
        hours.erase(found);  // the system's zone changed since
        return std::nullopt;
    }
    found->lastWall = wall;
    found->last = local;
    return local;
}

QDateTime localFromWallTime(QDate date, QTime time) {
    if (auto plain = fromPlainHour(date, time)) {
        return *std::move(plain);
    }
    QDateTime local(date, time);
    if (local.isValid()) {
        return local;
    }
    // Skipped by a daylight-saving change: read it with the offset of a day earlier.
    const QDateTime wall(date, time, QTimeZone::utc());
    const int offsetBefore = wall.addDays(-1).toLocalTime().offsetFromUtc();
    return wall.addSecs(-offsetBefore).toLocalTime();
}

QDateTime parseIsoText(QStringView text) {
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

}  // namespace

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

QDateTime parseIsoDateTime(QAnyStringView text) {
    return text.visit([](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView>) {
            return parseIsoText(view);
        } else {
            // A stored time is a short ASCII text: widened on the stack, it needs no QString.
            constexpr bool utf8 = std::is_same_v<decltype(view), QUtf8StringView>;
            std::array<char16_t, 40> wide;
            if (view.size() > qsizetype(wide.size())) {
                return parseIsoText(view.toString());
            }
            for (qsizetype i = 0; i < view.size(); ++i) {
                const auto byte = static_cast<unsigned char>(view.data()[i]);
                if (utf8 && byte >= 0x80) {
                    return parseIsoText(view.toString());
                }
                wide[size_t(i)] = char16_t(byte);  // Latin-1 is the first block of UTF-16
            }
            return parseIsoText(QStringView(wide.data(), view.size()));
        }
    });
}
