/*
 * Turns stored codes and weekday numbers into the Persian texts shown for them. Payment methods
 * and work types are each kept in one table, which is both handed out whole and searched for a
 * single label, so an entry added there reaches both uses. Both weekday functions end in one
 * Monday-first array.
 */
#include "ui/label_tables.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

// The comparison is exact, case included: "Cash" finds no entry and comes back as "Cash".
QString labelOf(const QList<CodeLabel>& table, const QString& code) {
    for (const CodeLabel& entry : table) {
        if (entry.code == code) {
            return entry.label;
        }
    }
    return code;
}

// Monday first.
const std::array<QString, 7>& weekdayNames() {
    static const std::array<QString, 7> names = {
        u"دوشنبه"_s, u"سهشنبه"_s, u"چهارشنبه"_s, u"پنجشنبه"_s, u"جمعه"_s, u"شنبه"_s, u"یکشنبه"_s,
    };
    return names;
}

}  // namespace

QString appointmentStatusLabel(const QString& code) {
    if (code == u"done"_s) {
        return u"انجام شده"_s;
    }
    if (code == u"cancelled"_s) {
        return u"لغو شده"_s;
    }
    if (code == u"no_show"_s) {
        return u"عدم مراجعه"_s;
    }
    // No test names the reserved status: its code lands here, as an empty or unknown one does.
    return u"رزرو شده"_s;
}

const QList<CodeLabel>& paymentMethods() {
    static const QList<CodeLabel> methods = {
        {u"cash"_s, u"نقدی"_s},         {u"card"_s, u"کارتخوان"_s},
        {u"bank"_s, u"انتقال بانکی"_s}, {u"online"_s, u"سایت / آنلاین"_s},
        {u"other"_s, u"سایر"_s},
    };
    return methods;
}

QString paymentMethodLabel(const QString& code) {
    return labelOf(paymentMethods(), code);
}

const QList<CodeLabel>& workTypes() {
    static const QList<CodeLabel> types = {
        {u"percent"_s, u"پورسانتی"_s},
        {u"fixed"_s, u"حقوق ثابت"_s},
        {u"rent"_s, u"اجاره صندلی"_s},
    };
    return types;
}

QString workTypeLabel(const QString& code) {
    return labelOf(workTypes(), code);
}

QString weekdayName(int mondayBasedDay) {
    if (mondayBasedDay < 1 || mondayBasedDay > 7) {
        return {};
    }
    return weekdayNames()[std::size_t(mondayBasedDay - 1)];
}

QString weekdayNameFromSunday(int sundayBasedDay) {
    // Checked here too, since weekdayName would take a 7 as Sunday; 6 (Saturday) goes on
    // unchanged.
    if (sundayBasedDay < 0 || sundayBasedDay > 6) {
        return {};
    }
    // Sunday is the last of the Monday-first list.
    return weekdayName(sundayBasedDay == 0 ? 7 : sundayBasedDay);
}
