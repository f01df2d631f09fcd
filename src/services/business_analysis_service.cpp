/*
 * Turns the figures of one period into short Persian insight cards, judging cash against the
 * equally long period just before it. analyze() has readFigures() do the reading inside the
 * database's run(), waits for the result and hands it to insights(), which touches no database and
 * depends on its argument alone. The rules there run from top to bottom and each adds at most one
 * card, so their order in the code is the order of the cards. Rules that divide first make sure
 * the divisor is not zero. Where a rule names a busiest or best entry it takes the first row, so
 * it relies on the order in which the rows arrive.
 */
#include "services/business_analysis_service.h"

#include <qcoro/qcorofuture.h>
#include <cmath>

#include "core/app_error.h"
#include "data/analytics.h"
#include "data/app_database.h"
#include "data/customers.h"
#include "data/dashboard.h"

using namespace Qt::StringLiterals;

namespace {

// A dashboard figure the rules cannot do without.
double figure(const Row& dashboard, QStringView key) {
    // Checked before the read so that a missing column ends the analysis with an error naming it,
    // instead of a card built on a figure nobody supplied.
    if (!dashboard.contains(key)) {
        throw AppError::type(u"The dashboard has no "_s + key.toString() + u" figure."_s);
    }
    return rowReal(dashboard, key);
}

// A change or share: one decimal, Latin digits.
QString oneDecimal(double value) {
    return QString::number(value, 'f', 1);
}

QString weekdayName(const QString& weekday) {
    // Counted from Sunday as 0 to Saturday as 6, so "5" gives Friday.
    static const QStringList names = {u"یکشنبه"_s, u"دوشنبه"_s, u"سهشنبه"_s, u"چهارشنبه"_s,
                                      u"پنجشنبه"_s, u"جمعه"_s,   u"شنبه"_s};
    bool isNumber = false;
    const int index = weekday.toInt(&isNumber);
    // The length check refuses text that converts to a valid number but is not a single digit,
    // such as "06" or "+3"; these, and anything outside 0 to 6, fall back to the wording for "one
    // day".
    return isNumber && weekday.size() == 1 && index >= 0 && index < names.size() ? names[index] : u"یک روز"_s;
}

}  // namespace

AnalysisFigures BusinessAnalysisService::readFigures(AppDatabase& database, const QDateTime& from,
                                                     const QDateTime& to) {
    // Steps back by the period's own length: for 10 to 17 March the previous period starts on 3
    // March. It ends at from, where the current one begins, so the two meet without a gap.
    const QDateTime previousFrom = from.addMSecs(-from.msecsTo(to));
    AnalysisFigures figures;
    figures.current = CashFigures(database).dashboard(from, to);
    figures.previous = CashFigures(database).dashboard(previousFrom, from);
    figures.topServices = ProfitAnalytics(database).topServices(from, to);
    figures.staffPerformance = ProfitAnalytics(database).staffPerformance(from, to);
    figures.busyHours = ProfitAnalytics(database).busyHours(from, to);
    figures.busyWeekdays = ProfitAnalytics(database).busyWeekdays(from, to);
    figures.customerMix = ProfitAnalytics(database).customerMix(from, to);
    // The debt is written in whole toman with any fraction cut off, not rounded.
    figures.customerDebt = heldInt(CustomerStore(database).customerDebtSum());
    return figures;
}

QCoro::Task<QList<BusinessInsight>> BusinessAnalysisService::analyze(QDateTime from, QDateTime to) {
    // The dates are captured by value and readFigures() is static, so the job needs nothing from
    // this coroutine's frame or from the service object.
    QFuture<AnalysisFigures> reading =
        m_database.run([from, to](AppDatabase& db) { return readFigures(db, from, to); });
    const AnalysisFigures figures = co_await std::move(reading);
    co_return insights(figures);
}

QList<BusinessInsight> BusinessAnalysisService::insights(const AnalysisFigures& figures) {
    // All eight dashboard figures are read before the first rule, so a missing one fails the whole
    // analysis even if its card would not have appeared.
    const double income = figure(figures.current, DashboardColumn::income);
    const double expenses = figure(figures.current, DashboardColumn::expenses);
    const double balance = figure(figures.current, DashboardColumn::profit);
    const qint64 appointments = static_cast<qint64>(figure(figures.current, DashboardColumn::appointments));
    const qint64 cancelled = static_cast<qint64>(figure(figures.current, DashboardColumn::cancelled));
    const double previousIncome = figure(figures.previous, DashboardColumn::income);
    const double previousExpenses = figure(figures.previous, DashboardColumn::expenses);
    const double previousBalance = figure(figures.previous, DashboardColumn::profit);

    QList<BusinessInsight> cards;
    if (previousIncome > 0) {
        // From 200 down to 150 gives -25: the card shows 25.0 without a sign, because the wording
        // chosen by the sign already says more or less.
        const double change = (income - previousIncome) * 100 / previousIncome;
        cards.append({u"تغییر دریافتی"_s,
                      u"دریافتی این بازه "_s + oneDecimal(std::abs(change)) +
                          (change >= 0 ? u"٪ بیشتر از دوره قبل است."_s : u"٪ کمتر از دوره قبل است."_s),
                      change >= 0 ? InsightLevel::good : InsightLevel::warning});
    } else if (income > 0) {
        cards.append({u"دریافتی ثبتشده"_s, u"در این بازه دریافت ثبت شده، اما دوره قبل دریافتی برای مقایسه ندارد."_s,
                      InsightLevel::info});
    }
    if (previousExpenses > 0) {
        const double change = (expenses - previousExpenses) * 100 / previousExpenses;
        // The level is chosen from the unrounded change, so 20.04 is a warning although it reads
        // 20.0, while exactly 20 stays informational. A fall in expenses never warns.
        cards.append({u"تغییر خروج وجه"_s,
                      u"خروج وجه نسبت به دوره قبل "_s + oneDecimal(std::abs(change)) +
                          (change >= 0 ? u"٪ افزایش داشتهاند."_s : u"٪ کاهش داشتهاند."_s),
                      change > 20 ? InsightLevel::warning : InsightLevel::info});
    }
    if (previousBalance != 0) {
        // The previous balance may be negative, so its absolute value is the divisor and the sign
        // keeps meaning better or worse: from -100 to -50 gives +50, an improvement, where
        // dividing by -100 would report a decline.
        const double change = (balance - previousBalance) * 100 / std::abs(previousBalance);
        cards.append({u"تغییر مانده نقدی"_s,
                      u"مانده نقدی این بازه نسبت به دوره قبل "_s + oneDecimal(std::abs(change)) +
                          (change >= 0 ? u"٪ بهتر شده است."_s : u"٪ کمتر شده است."_s),
                      change >= 0 ? InsightLevel::good : InsightLevel::warning});
    }
    if (appointments > 0) {
        // Here the limit itself counts: 3 of 15 is exactly 20 and already a warning.
        const double share = static_cast<double>(cancelled) * 100 / static_cast<double>(appointments);
        cards.append({u"لغو و عدم مراجعه"_s,
                      oneDecimal(share) + u"٪ از نوبتهای این بازه لغو یا عدم مراجعه بودهاند."_s,
                      share >= 20 ? InsightLevel::warning : InsightLevel::info});
    }
    if (income > 0) {
        // Compares expenses with income inside this period only, so it needs no earlier data; 80
        // spent against 100 received gives 80.0 and a warning.
        const double ratio = expenses * 100 / income;
        cards.append({u"نسبت خروج وجه به دریافتی"_s,
                      u"خروج وجه ثبتشده معادل "_s + oneDecimal(ratio) + u"٪ دریافتی این بازه است."_s,
                      ratio > 70 ? InsightLevel::warning : InsightLevel::info});
    }
    if (!figures.topServices.isEmpty()) {
        // With a single row the first and last are the same service, so the sentence ends after
        // the highest earner instead of naming it as the lowest too.
        QString message = u"بیشترین دریافتی ثبتشده مربوط به «"_s +
                          rowText(figures.topServices.first(), TopServiceColumn::name) + u"» است"_s;
        // The lowest earner named is the last of the rows read, not of every service.
        message += figures.topServices.size() == 1
                       ? u"."_s
                       : u" و در بین خدمات این بازه کمترین درآمد مربوط به «"_s +
                             rowText(figures.topServices.last(), TopServiceColumn::name) + u"» است."_s;
        cards.append({u"عملکرد خدمات"_s, message, InsightLevel::info});
    }
    // The emptiness test must come first, since first() needs a row. A leading row without revenue
    // gives no card, as nobody could be called the top earner.
    if (!figures.staffPerformance.isEmpty() &&
        rowReal(figures.staffPerformance.first(), StaffPerformanceColumn::revenue) > 0) {
        cards.append({u"عملکرد پرسنل"_s,
                      u"بیشترین درآمد خدمات این بازه توسط «"_s +
                          rowText(figures.staffPerformance.first(), StaffPerformanceColumn::name) +
                          u"» ثبت شده است."_s,
                      InsightLevel::info});
    }
    if (!figures.busyHours.isEmpty()) {
        cards.append({u"ساعت شلوغ"_s,
                      u"بیشترین نوبت انجامشده در حوالی ساعت "_s +
                          rowText(figures.busyHours.first(), BusyHourColumn::hour) + u":00 ثبت شده است."_s,
                      InsightLevel::info});
    }
    if (!figures.busyWeekdays.isEmpty()) {
        cards.append({u"روز شلوغ"_s,
                      u"در این بازه "_s +
                          weekdayName(rowText(figures.busyWeekdays.first(), BusyWeekdayColumn::weekday)) +
                          u" بیشترین تعداد نوبت انجامشده را داشته است."_s,
                      InsightLevel::info});
    }
    const qint64 newCustomers = rowInt(figures.customerMix, CustomerMixColumn::newCustomers);
    const qint64 returning = rowInt(figures.customerMix, CustomerMixColumn::returning);
    // Both counts at zero would say nothing, so the card needs at least one customer of either
    // kind.
    if (newCustomers + returning > 0) {
        cards.append({u"ترکیب مشتریان"_s,
                      u"در این بازه "_s + QString::number(newCustomers) + u" مشتری جدید و "_s +
                          QString::number(returning) + u" مشتری بازگشتی ثبت شده است."_s,
                      InsightLevel::info});
    }
    // Because the debt ignores the period, this can be the only card for a period with no
    // activity, and the fallback below is then not added.
    if (figures.customerDebt > 0) {
        cards.append({u"بدهی مشتریان"_s,
                      u"در حال حاضر مجموع بدهی ثبتشده مشتریان "_s + QString::number(figures.customerDebt) +
                          u" تومان است و نیاز به پیگیری دارد."_s,
                      InsightLevel::warning});
    }
    // Keeps the promise that the list is never empty, and only applies when no rule above produced
    // a card.
    if (cards.isEmpty()) {
        cards.append({u"داده کافی نیست"_s, u"برای تحلیل این بازه هنوز داده واقعی کافی ثبت نشده است."_s,
                      InsightLevel::info});
    }
    return cards;
}
