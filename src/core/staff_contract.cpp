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

// Local midnight of the first day of the Jalali month after the one the date lies in.
QDateTime nextMonthStart(const QCalendar::YearMonthDay& parts) {
    const int year = parts.month == 12 ? parts.year + 1 : parts.year;
    const int month = parts.month == 12 ? 1 : parts.month + 1;
    return startOfLocalDay(jalali().dateFromParts(year, month, 1));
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

qint64 contractAmount(qint64 monthlyAmount, const QDateTime& start, const QDateTime& end) {
    QDateTime day = staffDate(start);
    const QDateTime stop = staffDate(end);
    qint64 sum = 0;
    while (day < stop) {
        const auto parts = jalali().partsFromDate(day.date());
        const qint64 length = jalali().daysInMonth(parts.month, parts.year);
        const QDateTime next = nextMonthStart(parts);
        const bool wholeRest = next <= stop;
        const qint64 lastDay = wholeRest ? length : jalali().partsFromDate(stop.date()).day - 1;
        sum += share(monthlyAmount, lastDay, length) - share(monthlyAmount, parts.day - 1, length);
        day = wholeRest ? next : stop;
    }
    return sum;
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

    Rows entries;
    while (start <= moment) {
        const auto parts = jalali().partsFromDate(start.date());
        const QDateTime next = nextMonthStart(parts);
        if (moment < next) {
            break;  // the month is not complete yet
        }
        const QDateTime segmentEnd = end && *end < next ? *end : next;
        if (start < segmentEnd) {
            entries.append(Row::of({
                {u"kind"_s, kind},
                {u"at"_s, isoLocalText(next)},
                {u"title"_s, u"%1 %2/%3"_s.arg(label).arg(parts.year).arg(parts.month)},
                {u"amount"_s, contractAmount(monthly, start, segmentEnd)},
            }));
        }
        if (end && next >= *end) {
            break;
        }
        start = next;
    }
    return entries;
}
