#include "core/staff_contract.h"

#include <QCalendar>
#include <optional>

#include "core/app_error.h"
#include "core/iso_time.h"
#include "core/rounding.h"

using namespace Qt::StringLiterals;

namespace {

const QCalendar& jalali() {
    static const QCalendar calendar(QCalendar::System::Jalali);
    return calendar;
}

// The first day of the Jalali month after the one the date lies in.
QDate nextMonthFirst(const QCalendar::YearMonthDay& parts) {
    const int year = parts.month == 12 ? parts.year + 1 : parts.year;
    const int month = parts.month == 12 ? 1 : parts.month + 1;
    return jalali().dateFromParts(year, month, 1);
}

// round(amount × days ÷ length), exactly.
qint64 share(qint64 amount, qint64 days, qint64 length) {
    qint64 product = 0;
    if (qMulOverflow(amount, days, &product)) {
        throw AppError::argument(u"مبلغ قرارداد بیش از حد بزرگ است."_s);
    }
    return divideRounded(product, length);
}

}  // namespace

QDateTime staffDate(const QDateTime& moment) {
    return startOfLocalDay(moment.toLocalTime().date());
}

// The amount of the days [day, stop), month by month. Whole days only: the arithmetic stays on dates,
// a moment's local midnight being before another's exactly when its date is.
qint64 amountOfDays(qint64 monthlyAmount, QDate day, QDate stop) {
    qint64 sum = 0;
    while (day < stop) {
        const auto parts = jalali().partsFromDate(day);
        const qint64 length = jalali().daysInMonth(parts.month, parts.year);
        const QDate next = nextMonthFirst(parts);
        const bool wholeRest = next <= stop;
        const qint64 lastDay = wholeRest ? length : jalali().partsFromDate(stop).day - 1;
        sum += share(monthlyAmount, lastDay, length) - share(monthlyAmount, parts.day - 1, length);
        day = wholeRest ? next : stop;
    }
    return sum;
}

qint64 contractAmount(qint64 monthlyAmount, const QDateTime& start, const QDateTime& end) {
    return amountOfDays(monthlyAmount, staffDate(start).date(), staffDate(end).date());
}

Rows contractCharges(const Row& contract, const QDateTime& moment) {
    const QString kind = rowText(contract, u"kind");
    QDateTime start = parseIsoDateTime(rowText(contract, u"start_at"));
    std::optional<QDateTime> end;
    if (contract.value(u"end_at").typeId() == QMetaType::QString) {
        try {
            end = parseIsoDateTime(rowText(contract, u"end_at"));
        } catch (const AppError&) {
            // An unreadable end leaves the contract open.
        }
    }
    const qint64 monthly = rowInt(contract, u"monthly_amount");
    const QString label = kind == u"rent"_s ? u"اجاره"_s : u"حقوق"_s;
    // A moment lies before a day's local midnight exactly when its date does: the months are
    // walked by their dates, and a month's midnight is made only for the charge it is due on.
    const QDate today = moment.toLocalTime().date();
    const std::optional<QDate> endDay = end ? std::optional(end->toLocalTime().date()) : std::nullopt;

    Rows entries;
    if (start > moment) {
        return entries;
    }
    for (QDate day = start.toLocalTime().date();;) {
        const auto parts = jalali().partsFromDate(day);
        const QDate next = nextMonthFirst(parts);
        if (today < next) {
            break;  // the month is not complete yet
        }
        const QDateTime due = startOfLocalDay(next);
        const bool endsFirst = end && *end < due;
        if (!endsFirst || start < *end) {
            entries.append(Row::of({
                {u"kind"_s, kind},
                {u"at"_s, isoLocalText(due)},
                {u"title"_s,
                 label + u' ' + QString::number(parts.year) + u'/' + QString::number(parts.month)},
                {u"amount"_s, amountOfDays(monthly, day, endsFirst ? *endDay : next)},
            }));
        }
        if (end && due >= *end) {
            break;
        }
        start = due;
        day = next;
    }
    return entries;
}
