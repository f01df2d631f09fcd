/*
 * Checks the insight cards built from a period's figures, the date ranges behind the period keys,
 * and the whole analysis read from a store. Most cases fill an AnalysisFigures by hand and pass it
 * to the static insights(), so they need neither a database nor an event loop. The last two cases
 * put rows into a MoneyFixture, take the month from analysisPeriod() and wait for analyze(). Cards
 * are compared as text, in order, so level, title, wording and sequence are all part of what is
 * checked.
 */
#include <QCoro/QCoroTask>
#include <QTest>

#include "core/app_error.h"
#include "core/iso_time.h"
#include "data/app_database.h"
#include "data/customers.h"
#include "services/analysis_period.h"
#include "services/business_analysis_service.h"
#include "support/money_fixture.h"
#include "support/test_main.h"

// Lets the figures travel in a QVariant, which is how Qt Test stores a data column and how QFETCH
// reads it back.
Q_DECLARE_METATYPE(AnalysisFigures)

namespace {

// Profit and done are derived here so that a row cannot contradict itself: dashboard(0, 1200, 10,
// 2) gives a profit of -1200 and 8 appointments done. A case gives the income, the expenses and,
// where it matters, the appointment counts.
Row dashboard(double income, double expenses, qint64 appointments = 0, qint64 cancelled = 0) {
    return Row::of({{"income", income},
                    {"expenses", expenses},
                    {"profit", income - expenses},
                    {"appointments", appointments},
                    {"done", appointments - cancelled},
                    {"cancelled", cancelled}});
}

// The baseline the cases start from. Both dashboards carry every figure as an explicit zero,
// because insights() throws when one is missing; the lists and the debt keep their defaults. A
// case then overwrites just the parts it is about, so any extra card shows up as a difference.
AnalysisFigures quiet() {
    AnalysisFigures figures;
    figures.current = dashboard(0, 0);
    figures.previous = dashboard(0, 0);
    figures.customerMix = Row::of({{"new", 0}, {"returning", 0}});
    return figures;
}

// Flattens a card to "level | title | message", so that one QStringList comparison covers all
// three fields and the order of the cards.
QStringList rendered(const QList<BusinessInsight>& insights) {
    QStringList lines;
    for (const BusinessInsight& insight : insights) {
        lines << insight.level + " | " + insight.title + " | " + insight.message;
    }
    return lines;
}

// The order of the names is the ranking: insights() is expected to name the first row as the
// highest, and the last as the lowest. All rows share one revenue, so the position and not the
// amount decides here.
Rows named(QStringView column, const QStringList& names, qint64 revenue = 100) {
    Rows rows;
    for (const QString& name : names) {
        rows << Row::of({{column.toString(), name}, {"revenue", revenue}});
    }
    return rows;
}

}  // namespace

// Qt Test runs every private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot it is named after. No state is kept in the class; each test builds its own figures
// or fixture.
class TestBusinessAnalysis : public QObject {
    Q_OBJECT

private slots:
    void cards_data() {
        QTest::addColumn<AnalysisFigures>("figures");
        QTest::addColumn<QStringList>("expected");

        // With all figures at zero the list is not empty: a single info card says that there is
        // not enough data.
        QTest::newRow("nothing at all") << quiet()
                                        << QStringList{"info | داده کافی نیست | برای تحلیل این بازه هنوز داده واقعی کافی ثبت نشده است."};

        // A previous income of 0 allows no percentage, so the income card only reports that money
        // came in. The balance card is left out for the same reason, and the outgoing share is 0 /
        // 500 = 0.0 %.
        AnalysisFigures firstIncome = quiet();
        firstIncome.current = dashboard(500, 0);
        QTest::newRow("income without a previous one")
            << firstIncome
            << QStringList{"info | دریافتی ثبتشده | در این بازه دریافت ثبت شده، اما دوره قبل دریافتی برای مقایسه ندارد.",
                           "info | نسبت خروج وجه به دریافتی | خروج وجه ثبتشده معادل 0.0٪ دریافتی این بازه است."};

        // No change counts as the favourable side: income and balance are "good" at 0.0 %, and the
        // expenses read as an increase of 0.0 %. The share of 700 in 1000 is 70.0 %, which still
        // has the level info.
        AnalysisFigures equal = quiet();
        equal.current = dashboard(1000, 700);
        equal.previous = dashboard(1000, 700);
        QTest::newRow("equal periods, cash out exactly 70 %")
            << equal
            << QStringList{"good | تغییر دریافتی | دریافتی این بازه 0.0٪ بیشتر از دوره قبل است.",
                           "info | تغییر خروج وجه | خروج وجه نسبت به دوره قبل 0.0٪ افزایش داشتهاند.",
                           "good | تغییر مانده نقدی | مانده نقدی این بازه نسبت به دوره قبل 0.0٪ بهتر شده است.",
                           "info | نسبت خروج وجه به دریافتی | خروج وجه ثبتشده معادل 70.0٪ دریافتی این بازه است."};

        // The two limits at 20 % differ. Expenses going from 1000 to 1200 stay info at exactly
        // 20.0 %, while 2 cancelled out of 10 is already a warning. The balance goes from -1000 to
        // -1200, a change of -200 / 1000, shown as 20.0 % lower.
        AnalysisFigures twenty = quiet();
        twenty.current = dashboard(0, 1200, 10, 2);
        twenty.previous = dashboard(0, 1000);
        QTest::newRow("expenses up exactly 20 %, cancellations exactly 20 %")
            << twenty
            << QStringList{"info | تغییر خروج وجه | خروج وجه نسبت به دوره قبل 20.0٪ افزایش داشتهاند.",
                           "warning | تغییر مانده نقدی | مانده نقدی این بازه نسبت به دوره قبل 20.0٪ کمتر شده است.",
                           "warning | لغو و عدم مراجعه | 20.0٪ از نوبتهای این بازه لغو یا عدم مراجعه بودهاند."};

        // One unit more than the case before: 201 / 1000 is 20.1 %, which lifts the expense card
        // to a warning. One cancellation in 10 gives 10.0 % and drops that card to info.
        AnalysisFigures overTwenty = quiet();
        overTwenty.current = dashboard(0, 1201, 10, 1);
        overTwenty.previous = dashboard(0, 1000);
        QTest::newRow("expenses up 20.1 %, fewer cancellations")
            << overTwenty
            << QStringList{"warning | تغییر خروج وجه | خروج وجه نسبت به دوره قبل 20.1٪ افزایش داشتهاند.",
                           "warning | تغییر مانده نقدی | مانده نقدی این بازه نسبت به دوره قبل 20.1٪ کمتر شده است.",
                           "info | لغو و عدم مراجعه | 10.0٪ از نوبتهای این بازه لغو یا عدم مراجعه بودهاند."};

        // The balance change is measured against the size of the previous balance, not its signed
        // value. From -100 to -50 is +50 / 100, so 50.0 % better; dividing by -100 would turn the
        // improvement into a loss.
        AnalysisFigures negative = quiet();
        negative.current = dashboard(0, 50);
        negative.previous = dashboard(0, 100);
        QTest::newRow("negative balances improving")
            << negative
            << QStringList{"info | تغییر خروج وجه | خروج وجه نسبت به دوره قبل 50.0٪ کاهش داشتهاند.",
                           "good | تغییر مانده نقدی | مانده نقدی این بازه نسبت به دوره قبل 50.0٪ بهتر شده است."};

        // A fall from 1000 to 750 is 25.0 % and a warning for both income and balance. Expenses
        // were 0 before, so there is no expense comparison, but their share of the income is still
        // shown.
        AnalysisFigures fall = quiet();
        fall.current = dashboard(750, 0);
        fall.previous = dashboard(1000, 0);
        QTest::newRow("income falling")
            << fall
            << QStringList{"warning | تغییر دریافتی | دریافتی این بازه 25.0٪ کمتر از دوره قبل است.",
                           "warning | تغییر مانده نقدی | مانده نقدی این بازه نسبت به دوره قبل 25.0٪ کمتر شده است.",
                           "info | نسبت خروج وجه به دریافتی | خروج وجه ثبتشده معادل 0.0٪ دریافتی این بازه است."};

        // With a single service the sentence about the lowest one is dropped, since highest and
        // lowest would be the same. A staff member whose revenue is 0 gets no card at all.
        AnalysisFigures oneService = quiet();
        oneService.topServices = named(u"name", {"کوتاهی مو"});
        oneService.staffPerformance = named(u"name", {"سارا"}, 0);
        QTest::newRow("one service, staff without revenue")
            << oneService << QStringList{"info | عملکرد خدمات | بیشترین دریافتی ثبتشده مربوط به «کوتاهی مو» است."};

        // Fills every remaining source at once to fix the order of the cards. The hour "09"
        // becomes 09:00, weekday "6" is expected as Saturday, and the debt is written without
        // digit grouping. The dashboards stay at zero, so no comparison card precedes these.
        AnalysisFigures rest = quiet();
        rest.topServices = named(u"name", {"رنگ مو", "Keratin", "کوتاهی مو"});
        rest.staffPerformance = named(u"name", {"Sara", "مینا"});
        rest.busyHours = {Row::of({{"hour", "09"}, {"count", 4}})};
        rest.busyWeekdays = {Row::of({{"weekday", "6"}, {"count", 4}})};
        rest.customerMix = Row::of({{"new", 2}, {"returning", 5}});
        rest.customerDebt = 1250000;
        QTest::newRow("services, staff, hours, weekday, mix and debt")
            << rest
            << QStringList{"info | عملکرد خدمات | بیشترین دریافتی ثبتشده مربوط به «رنگ مو» است و در بین خدمات این بازه کمترین درآمد مربوط به «کوتاهی مو» است.",
                           "info | عملکرد پرسنل | بیشترین درآمد خدمات این بازه توسط «Sara» ثبت شده است.",
                           "info | ساعت شلوغ | بیشترین نوبت انجامشده در حوالی ساعت 09:00 ثبت شده است.",
                           "info | روز شلوغ | در این بازه شنبه بیشترین تعداد نوبت انجامشده را داشته است.",
                           "info | ترکیب مشتریان | در این بازه 2 مشتری جدید و 5 مشتری بازگشتی ثبت شده است.",
                           "warning | بدهی مشتریان | در حال حاضر مجموع بدهی ثبتشده مشتریان 1250000 تومان است و نیاز به پیگیری دارد."};

        // A weekday that has no name must not break the card or index past the names: "7" gives
        // the neutral wording "one day".
        AnalysisFigures odd = quiet();
        odd.busyWeekdays = {Row::of({{"weekday", "7"}, {"count", 1}})};
        QTest::newRow("weekday outside the week")
            << odd << QStringList{"info | روز شلوغ | در این بازه یک روز بیشترین تعداد نوبت انجامشده را داشته است."};
    }

    void cards() {
        QFETCH(AnalysisFigures, figures);
        QFETCH(QStringList, expected);
        QCOMPARE(rendered(BusinessAnalysisService::insights(figures)), expected);
    }

    void aMissingDashboardFigureIsAnError() {
        // An absent figure must not pass as zero, which would give a plausible but wrong
        // comparison. Removing profit from the previous dashboard alone is enough to make
        // insights() throw.
        AnalysisFigures figures = quiet();
        figures.previous.remove(u"profit");
        QVERIFY_THROWS_EXCEPTION(AppError, BusinessAnalysisService::insights(figures));
    }

    void periods_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        // The time of day is in the afternoon on purpose: the expected bounds are midnights, so
        // the clock time has to be dropped from both ends.
        const QDateTime now(QDate(2025, 3, 12), QTime(15, 30));
        // The end is exclusive and today counts as a day: 6 March up to 13 March at 00:00 covers 7
        // days, the 12th included.
        QTest::newRow("7") << "7" << now << QDateTime(QDate(2025, 3, 6), QTime(0, 0))
                           << QDateTime(QDate(2025, 3, 13), QTime(0, 0));
        // 18 days of February (11 to 28) and 12 of March make the 30.
        QTest::newRow("30") << "30" << now << QDateTime(QDate(2025, 2, 11), QTime(0, 0))
                            << QDateTime(QDate(2025, 3, 13), QTime(0, 0));
        QTest::newRow("unknown key as 30") << "x" << now << QDateTime(QDate(2025, 2, 11), QTime(0, 0))
                                           << QDateTime(QDate(2025, 3, 13), QTime(0, 0));
        // The end is the first day of the next month, so for December the year has to move on as
        // well.
        QTest::newRow("December runs into January")
            << "month" << QDateTime(QDate(2025, 12, 31), QTime(23, 0)) << QDateTime(QDate(2025, 12, 1), QTime(0, 0))
            << QDateTime(QDate(2026, 1, 1), QTime(0, 0));
        // Now is the first day of the month here, so the range starts on the current day and still
        // runs to the month's end, 1 March.
        QTest::newRow("February of a common year")
            << "month" << QDateTime(QDate(2025, 2, 1), QTime(8, 0)) << QDateTime(QDate(2025, 2, 1), QTime(0, 0))
            << QDateTime(QDate(2025, 3, 1), QTime(0, 0));
    }

    void periods() {
        QFETCH(QString, key);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        const AnalysisPeriod period = analysisPeriod(key, now);
        QCOMPARE(period.from, from);
        QCOMPARE(period.to, to);
    }

    // On a real store: the month is compared with as many days just before it, not the calendar month
    // before; the debt is today's whatever the period.
    void readsThePreviousPeriodOfEqualLength() {
        MoneyFixture salon;
        const qint64 customer = salon.customer("Zoya رضایی", "09120000000");
        const qint64 staff = salon.staff("سارا");
        // 31 days of March are compared with 31 days before them: 29 January to the end of February.
        salon.payment(customer, std::nullopt, 1000, "2025-01-29T10:00:00.000", "other");
        // One day before the compared range. Were it counted, the previous income would be 100999
        // and the income card would report a fall.
        salon.payment(customer, std::nullopt, 99999, "2025-01-28T10:00:00.000", "other");
        salon.payment(customer, std::nullopt, 1500, "2025-03-05T10:00:00.000", "other");
        // Leaves a debt of 800. The payments above come from the same customer but are not tied to
        // this visit, and the expected debt shows that they do not reduce it.
        salon.appointment(customer, staff, "2025-03-06T10:00:00.000", "done", 800);
        BusinessAnalysisService service(salon.store());
        const AnalysisPeriod month = analysisPeriod("month", QDateTime(QDate(2025, 3, 20), QTime(9, 0)));
        // Income is 1500 against 1000, hence the 50.0 % in the first card. The service outlives
        // the task because waitFor returns only after the task has finished.
        const QList<BusinessInsight> insights = QCoro::waitFor(service.analyze(month.from, month.to));
        QVERIFY(!insights.isEmpty());
        QCOMPARE(insights.first().message, QString("دریافتی این بازه 50.0٪ بیشتر از دوره قبل است."));
        QCOMPARE(insights.last().title, QString("بدهی مشتریان"));
        // The leading blank keeps a larger amount that merely ends in 800, such as 1800, from
        // matching.
        QVERIFY(insights.last().message.contains(" 800 تومان"));
    }

    // A debt held with a fraction (a figure stored as a real) is written with the fraction cut off,
    // while the dashboards' total still rounds it.
    void debtWithAFractionIsCut() {
        MoneyFixture salon;
        const qint64 customer = salon.customer("Zoya رضایی", "09120000000");
        const qint64 visit =
            salon.appointment(customer, salon.staff("سارا"), "2025-03-06T10:00:00.000", "done", 800);
        // Written past the fixture, with SQL, to put a real into the column. It replaces the 800
        // given when the appointment was created.
        salon.db().execute("UPDATE appointments SET total_amount = 1500.7 WHERE id = ?", {visit});
        BusinessAnalysisService service(salon.store());
        const AnalysisPeriod month = analysisPeriod("month", QDateTime(QDate(2025, 3, 20), QTime(9, 0)));
        const QList<BusinessInsight> insights = QCoro::waitFor(service.analyze(month.from, month.to));
        QVERIFY(!insights.isEmpty());
        QCOMPARE(insights.last().message,
                 QString("در حال حاضر مجموع بدهی ثبتشده مشتریان 1500 تومان است و نیاز به پیگیری دارد."));
        // The same 1500.7 read through the customer store rounds up to 1501, while the card above
        // says 1500. Sharing one conversion between the two would break one of these checks.
        QCOMPARE(CustomerStore(salon.store()).totalCustomerDebt(), qint64(1501));
    }
};

VYR_TEST_MAIN(TestBusinessAnalysis)
#include "tst_business_analysis.moc"
