/*
 * Runs the analytics dashboard against small seeded databases and checks what it shows: the
 * percent change against the period before, the key figures and sections of each period, the empty
 * salon, and the reads and page swaps that follow a resize, a chip or a change from another
 * device. Data goes in through the seed before the screen is shown, and the figures are then read
 * back from the widgets by object name or label text. The screen answers asynchronously, so a test
 * first waits for the figures and only then looks inside them. The expected numbers hang on kNow
 * and on the dates in seedSalon, so moving one date can change several rows of the table.
 */
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "core/clock.h"
#include "core/formatters.h"
#include "data/app_database.h"
#include "data/customers.h"
#include "data/sql/sql_database.h"
#include "data/sql/sqlite_database_factory.h"
#include "screens/analytics/advanced_dashboard_screen.h"
#include "screens/analytics/dashboard_figures.h"
#include "screens/analytics/kpi_card.h"
#include "support/failing_database_factory.h"
#include "support/keyboard_walk.h"
#include "support/recording_database_factory.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/shared_seeded_screen.h"
#include "support/test_main.h"
#include "ui/choice_chips.h"
#include "ui/figure_cards.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"

namespace {

// Monday 31 March 2025: the month runs from 1 March, the period before it from 29 January.
const QDateTime kNow(QDate(2025, 3, 31), QTime(10, 0));

// The small salon whose figures are worked out by hand in the table below.
void seedSalon(MoneySeed& seed) {
    const qint64 elham = seed.staff("الهام");
    const qint64 bahar = seed.staff("بهار", "fixed");
    const qint64 zhaleh = seed.staff("ژاله");
    // She is made inactive but keeps the visit of 11 March below, so the 30 day and month rows
    // must still list her, while the 7 day row, which starts on 25 March, must not.
    seed.db().rawUpdate("UPDATE staff SET active = 0 WHERE id = ?", {zhaleh});
    const qint64 mina = seed.customer("Mina Rezaei", "09120000001");  // returning: first visit in January
    const qint64 sara = seed.customer("سارا", "09120000002");         // new: first visit today
    // Lies before every period and every compared period; it only makes Mina a returning customer
    // when she comes again in March.
    seed.appointment(mina, elham, "2025-01-10T10:00:00.000", "done", 150000, {"کوتاهی مو"});
    seed.appointment(mina, zhaleh, "2025-03-11T14:00:00.000", "done", 100000, {"رنگ مو"});  // Tuesday
    seed.appointment(mina, bahar, "2025-03-25T14:00:00.000", "done", 200000, {"رنگ مو"});   // Tuesday
    // Missed and cancelled visits count in the cancelled share but not in the average: for 7 days
    // the share is 2 of 5 visits, 40.0%, and the average is (200,000 + 300,000) / 2 = 250,000.
    seed.appointment(sara, bahar, "2025-03-25T16:00:00.000", "no_show", 0);
    seed.appointment(mina, elham, "2025-03-30T11:00:00.000", "cancelled", 0);
    seed.appointment(sara, elham, "2025-03-31T10:00:00.000", "done", 300000, {"کوتاهی مو"});  // Monday
    // Still reserved, and later in the day than kNow. It counts among the visits the cancelled
    // share is taken of, but not in the average, which for today stays at 300,000 over one done
    // visit.
    seed.appointment(sara, elham, "2025-03-31T15:00:00.000", "reserved", 100000);
    // Income comes from payments, not from the price of visits: today shows 500,000 received
    // against one done visit of 300,000.
    seed.payment(sara, std::nullopt, 500000, "2025-03-31T09:00:00.000");
    seed.payment(mina, std::nullopt, 400000, "2025-03-20T12:00:00.000");
    // Tells the month from the 30 days, which start on 2 March: it is income of the month, but
    // belongs to the period before the 30 days.
    seed.payment(mina, std::nullopt, 200000, "2025-03-01T00:00:00.000");  // the month's first moment
    seed.payment(mina, std::nullopt, 300000, "2025-01-29T00:00:00.000");  // first moment before the month
    seed.payment(mina, std::nullopt, 100000, "2025-01-28T23:59:00.000");  // before every period
    // Falls on the day before kNow, so today has no expense while its previous day has a profit of
    // -100,000.
    seed.db().rawInsert("INSERT INTO expenses(title, amount, expense_at) VALUES ('اجاره', 100000, ?)",
                        {"2025-03-30T12:00:00.000"});
}

// A change always carries its sign, set apart left to right with its percent sign.
QString change(const char* percent) {
    // U+2066 and U+2069 open and close a left-to-right isolate; without them the right-to-left
    // sentence around it could move the sign to the other side of the number. The marks are
    // invisible but are compared like any other character, so the expected text has to carry them
    // too.
    return QChar(0x2066) + QString::fromUtf8(percent) + "٪" + QChar(0x2069) + " نسبت به دوره قبل";
}

}  // namespace

// There is no shared setup: each test that needs a salon builds its own as a local and then sets
// m_screen. The helpers use m_screen unchecked, so they may be called only after that.
class AdvancedDashboardScreenTest : public QObject {
    Q_OBJECT

private:
    AdvancedDashboardScreen* m_screen = nullptr;

    // The newest figures shown (an answer replaces the whole list).
    QWidget* shownFigures() {
        // Finds the list through its income card. If an old list still hangs beside its
        // replacement, the last card found is taken. The result is null until the first answer is
        // shown, which is what the tests wait on.
        const QList<KpiCard*> cards = m_screen->findChildren<KpiCard*>("kpiIncome");
        return cards.isEmpty() ? nullptr : cards.last()->parentWidget();
    }
    KpiCard* kpi(const char* name) {
        // Looks under the shown list and not under the whole screen, so that all the cards
        // compared come from the same answer.
        QWidget* figures = shownFigures();
        return figures ? figures->findChild<KpiCard*>(name) : nullptr;
    }
    QString kpiValue(const char* name) {
        KpiCard* card = kpi(name);
        // An empty string stands for a card that is not there yet, so a QTRY_COMPARE can poll this
        // from before the answer arrives.
        return card ? card->value() : QString();
    }
    QString kpiNote(const char* name) {
        KpiCard* card = kpi(name);
        return card ? card->note() : QString();
    }
    QStringList titles(const QString& objectName) {
        QStringList shown;
        // Needs figures on show, as shownFigures() is not checked here. A section that has not
        // come yet gives an empty list, so callers poll the result.
        for (ListTile* tile : shownFigures()->findChildren<ListTile*>(objectName)) {
            shown << tile->title();
        }
        return shown;
    }
    void choose(const QString& key) { clickOn(m_screen->findChild<ChoiceChips*>()->chip(key)); }

private slots:
    void changeAgainstThePeriodBefore_data() {
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("previous");
        QTest::addColumn<QString>("expected");
        // With nothing before there is no base to divide by, so zero is a case of its own: +0.0
        // when there is nothing now either.
        QTest::newRow("nothing before or now") << 0.0 << 0.0 << change("+0.0");
        QTest::newRow("income after none") << 500000.0 << 0.0 << change("+100.0");
        QTest::newRow("a loss after no profit") << -100000.0 << 0.0 << change("+100.0");
        // The difference is divided by the size of the earlier figure: (-100,000 - 200,000) /
        // 200,000 = -150%.
        QTest::newRow("profit turned into a loss") << -100000.0 << 200000.0 << change("-150.0");
        // The base is taken without its sign: (-50,000 + 200,000) / 200,000 = +75%. Dividing by
        // -200,000 itself would show an improvement as a fall.
        QTest::newRow("a smaller loss") << -50000.0 << -200000.0 << change("+75.0");
        QTest::newRow("one decimal") << 2.0 << 3.0 << change("-33.3");
    }
    void changeAgainstThePeriodBefore() {
        QFETCH(double, current);
        QFETCH(double, previous);
        QFETCH(QString, expected);
        QCOMPARE(changeText(current, previous), expected);
    }

    // Periods end with today and are compared with as many days before them. The 30 days run from
    // 2 March with 900,000 received, against 200,000 from 31 January to 1 March: +350.0%. The
    // month has 1,100,000 against 300,000: +266.7%. Profit takes the 100,000 expense off first:
    // 800,000 against 200,000 is +300.0%, and 1,000,000 against 300,000 is +233.3%.
    void periods_data() {
        QTest::addColumn<QString>("key");
        // Fourteen texts, two for each card, in the order of the card names looped over in
        // periods().
        QTest::addColumn<QStringList>("kpis");  // value and note of the seven cards, in order
        QTest::addColumn<QString>("busyHour");
        QTest::addColumn<QString>("busyDay");
        QTest::addColumn<QStringList>("services");
        QTest::addColumn<QStringList>("staff");
        const QString inPeriod = "در بازه انتخابشده";
        // Yesterday had no income and an expense of 100,000, so profit goes from -100,000 to
        // 500,000: 600,000 / 100,000 = +600.0%.
        QTest::newRow("today") << "today"
                               << QStringList{"500,000 تومان",
                                              change("+100.0"),
                                              "0 تومان",
                                              "هزینه ثبتشده در بازه",
                                              "500,000 تومان",
                                              change("+600.0"),
                                              "300,000 تومان",
                                              "1 مراجعه انجامشده",
                                              "0.0٪",
                                              "0 مورد",
                                              "1",
                                              inPeriod,
                                              "0",
                                              inPeriod}
                               << "10:00"
                               << "دوشنبه" << QStringList{"کوتاهی مو"} << QStringList{"الهام"};
        // The hours and weekdays tie: the earlier hour, then the lower weekday number (Monday) leads.
        QTest::newRow("7 days") << "7"
                                << QStringList{"500,000 تومان",
                                               change("+25.0"),
                                               "100,000 تومان",
                                               "هزینه ثبتشده در بازه",
                                               "400,000 تومان",
                                               change("+0.0"),
                                               "250,000 تومان",
                                               "2 مراجعه انجامشده",
                                               "40.0٪",
                                               "2 مورد",
                                               "1",
                                               inPeriod,
                                               "1",
                                               inPeriod}
                                << "10:00"
                                << "دوشنبه" << QStringList{"کوتاهی مو", "رنگ مو"}
                                << QStringList{"الهام", "بهار"};
        // The inactive member with a visit in the period is shown.
        QTest::newRow("30 days") << "30"
                                 << QStringList{"900,000 تومان",
                                                change("+350.0"),
                                                "100,000 تومان",
                                                "هزینه ثبتشده در بازه",
                                                "800,000 تومان",
                                                change("+300.0"),
                                                "200,000 تومان",
                                                "3 مراجعه انجامشده",
                                                "33.3٪",
                                                "2 مورد",
                                                "1",
                                                inPeriod,
                                                "1",
                                                inPeriod}
                                 << "14:00"
                                 << "سهشنبه" << QStringList{"رنگ مو", "کوتاهی مو"}
                                 << QStringList{"الهام", "بهار", "ژاله"};
        // The Gregorian month from 1 March; before it the same 31 days, from 29 January.
        QTest::newRow("this month") << "month"
                                    << QStringList{"1,100,000 تومان",
                                                   change("+266.7"),
                                                   "100,000 تومان",
                                                   "هزینه ثبتشده در بازه",
                                                   "1,000,000 تومان",
                                                   change("+233.3"),
                                                   "200,000 تومان",
                                                   "3 مراجعه انجامشده",
                                                   "33.3٪",
                                                   "2 مورد",
                                                   "1",
                                                   inPeriod,
                                                   "1",
                                                   inPeriod}
                                    << "14:00"
                                    << "سهشنبه" << QStringList{"رنگ مو", "کوتاهی مو"}
                                    << QStringList{"الهام", "بهار", "ژاله"};
    }
    void periods() {
        QFETCH(QString, key);
        QFETCH(QStringList, kpis);
        QFETCH(QString, busyHour);
        QFETCH(QString, busyDay);
        QFETCH(QStringList, services);
        QFETCH(QStringList, staff);
        SeededScreen salon(kNow);
        seedSalon(salon.seed());
        m_screen = new AdvancedDashboardScreen;
        QVERIFY(salon.show(m_screen, 1180));
        QCOMPARE(m_screen->period(), QString("30"));
        QTRY_VERIFY(shownFigures());
        choose(key);
        QCOMPARE(m_screen->period(), key);
        // The screen opens on the 30 days with 900,000. The other three periods have a different
        // income, so this wait cannot be met by the old list, and the remaining cards can then be
        // read without waiting.
        QTRY_COMPARE(kpiValue("kpiIncome"), kpis.at(0));

        QStringList shown;
        for (const char* name : {"kpiIncome", "kpiExpenses", "kpiProfit", "kpiAverage", "kpiCancelled",
                                 "kpiNewCustomers", "kpiReturning"}) {
            shown << kpiValue(name) << kpiNote(name);
        }
        QCOMPARE(shown, kpis);
        // The sections under the key figures come a turn each.
        QWidget* figures = shownFigures();
        // Waits for the section to arrive; the busiest day and the debt are then read from it at
        // once.
        QTRY_COMPARE(labelledValue(figures, "شلوغترین ساعت"), busyHour);
        QCOMPARE(labelledValue(figures, "شلوغترین روز"), busyDay);
        // The debt is the current one whatever the period, so it is taken from the store and not
        // from the table.
        const qint64 debt = CustomerStore(salon.store()).totalCustomerDebt();
        QCOMPARE(labelledValue(figures, "بدهی فعلی مشتریان"), toman(debt));
        // Order matters in these lists. In 7 days both services have one visit, and the one worth
        // 300,000 leads the one worth 200,000; in 30 days each is worth 300,000, and the one with
        // two visits leads.
        QTRY_COMPARE(titles("serviceTile"), services);
        QTRY_COMPARE(titles("staffTile"), staff);
        QTRY_COMPARE(labelledValue(figures, "ارسال با تأیید شما"), QString("0"));
    }

    void emptySalon() {
        SeededScreen salon(kNow);
        m_screen = new AdvancedDashboardScreen;
        QVERIFY(salon.show(m_screen, 700));
        QTRY_VERIFY(shownFigures());
        QCOMPARE(kpiNote("kpiIncome"), change("+0.0"));
        QCOMPARE(kpiNote("kpiProfit"), change("+0.0"));
        // With no visits at all, the share and the average have nothing to divide by and must show
        // zero.
        QCOMPARE(kpiValue("kpiCancelled"), QString("0.0٪"));
        QCOMPARE(kpiValue("kpiAverage"), QString("0 تومان"));
        QTRY_COMPARE(labelledValue(shownFigures(), "شلوغترین ساعت"), QString("—"));
        QCOMPARE(labelledValue(shownFigures(), "شلوغترین روز"), QString("—"));
        // The services and the staff sections each say that the period has too little data.
        const auto emptyCards = [&] {
            int cards = 0;
            for (QFrame* card : shownFigures()->findChildren<QFrame*>("sentenceCard")) {
                cards +=
                    card->findChild<QLabel*>()->text() == AdvancedDashboardScreen::emptySectionSentence();
            }
            return cards;
        };
        // The two sections come in separate turns, so the count is polled until both sentences are
        // there.
        QTRY_COMPARE(emptyCards(), 2);
    }

    // Only opening, a chip and a change of the data read the figures: resizing reads nothing, and a
    // chip leaves the customers' debt as it was read.
    void resizingReadsNothing() {
        // Passes the work on to a real SQLite factory while keeping the calls, so the screen works
        // as usual and its reads can be searched as text.
        auto recorder = std::make_shared<RecordingDatabaseFactory>(std::make_shared<SqliteDatabaseFactory>());
        SeededScreen salon(kNow, recorder);
        m_screen = new AdvancedDashboardScreen;
        QVERIFY(salon.show(m_screen, 1180));
        QTRY_VERIFY(shownFigures());
        // Forgets the reads of opening, which hold the 30 day dates that must not turn up again
        // below.
        recorder->clear();
        for (const int width : {700, 1000, 500, 1180}) {
            salon.navigator()->resize(width, 600);
            // Lets each width take effect by itself, so that a read started by any of them would
            // be recorded.
            QCoreApplication::processEvents();
        }
        // Then the day's figures: no read after the resizing is one of the last 30 days.
        choose("today");
        // Midnight of 30 March starts the day that today is compared with, so this text shows that
        // the chip's read has happened. The checks for absent reads mean something only after
        // that.
        QTRY_VERIFY(recorder->callTexts().join('\n').contains("2025-03-30T00:00:00.000"));
        QTRY_COMPARE(kpiNote("kpiIncome"), change("+0.0"));
        QVERIFY(!recorder->callTexts().join('\n').contains("2025-03-02T00:00:00.000"));
        // This word marks the read of the customers' debt, which a chip must not repeat.
        QVERIFY(!recorder->callTexts().join('\n').contains("package_paid"));
    }

    // Another device's change reads the figures again. The same figures leave the page as it stands;
    // new ones show on a page made whole out of sight, where the page stood, the keyboard still on
    // its chip.
    void aChangeElsewhereKeepsThePlace() {
        SharedSeededScreen shared(kNow);
        seedSalon(shared.seed());
        m_screen = new AdvancedDashboardScreen;
        QVERIFY(shared.show(m_screen, 1180, 500));
        auto* view = m_screen->findChild<PlaceholderView*>("dashboardView");
        // A page counts as whole once it holds the title of the campaign section. No page gives an
        // empty list of labels, and so false.
        const auto whole = [](QWidget* page) {
            const QList<QLabel*> labels = page ? page->findChildren<QLabel*>() : QList<QLabel*>();
            return std::any_of(labels.cbegin(), labels.cend(), [](const QLabel* label) {
                return label->text() == "نتیجه کمپین بازگشت مشتری";
            });
        };
        QTRY_VERIFY(whole(view->content()));
        // The page may be destroyed when a new one replaces it; a QPointer then turns null, and
        // the comparison further down stays valid.
        QPointer<QScrollArea> page = qobject_cast<QScrollArea*>(view->content());
        QScrollBar* bar = page->verticalScrollBar();
        // Room to scroll is needed for the place to prove anything: 40 above the end is then more
        // than 60 below the top, so neither a page reset to its top nor one sent to its end would
        // pass.
        QTRY_VERIFY(bar->maximum() > 100);
        bar->setValue(bar->maximum() - 40);
        const int place = bar->value();
        QVERIFY(waitUntilActive(shared.navigator()));
        QPushButton* chip = m_screen->findChild<ChoiceChips*>()->chip("30");
        chip->setFocus();
        const QString income = page->findChild<KpiCard*>("kpiIncome")->value();

        shared.publishRevision();
        // Waits for the reads to finish first; otherwise the page would be the same one merely
        // because no answer had come.
        QVERIFY(databaseSettled());
        QCOMPARE(view->content(), page.data());
        QCOMPARE(view->findChildren<QScrollArea*>("dashboardFigures").size(), 1);  // none made anew

        // Later than kNow but on the same day, so it falls in the period and raises its income
        // from 900,000 to 1,600,000.
        shared.seed().payment(shared.seed().customer("Nika"), std::nullopt, 700000,
                              "2025-03-31T11:00:00.000");
        shared.publishRevision();
        QTRY_VERIFY(view->content() != page.data());
        auto* again = qobject_cast<QScrollArea*>(view->content());
        // Checked without waiting: the new page must already have its last section at the moment
        // it is swapped in, or the scroll place could not be kept.
        QVERIFY(whole(again));
        QCOMPARE(again->verticalScrollBar()->value(), place);
        QCOMPARE(keyboardHolder(again), static_cast<QWidget*>(chip));
        QVERIFY(again->findChild<KpiCard*>("kpiIncome")->value() != income);
    }

    void failedReadShowsItsErrorWithTheChips() {
        auto failing = std::make_shared<FailingDatabaseFactory>(std::make_shared<SqliteDatabaseFactory>());
        SeededScreen salon(kNow, failing);
        // Set after the salon is built and before the screen exists, so the screen's own first
        // read is the one that meets the failure.
        failing->failMethod("query", "پایگاه داده در دسترس نیست.");
        m_screen = new AdvancedDashboardScreen;
        QVERIFY(salon.show(m_screen, 700));
        auto* view = m_screen->findChild<PlaceholderView*>("dashboardView");
        QTRY_COMPARE(view->state(), PlaceholderView::State::Error);
        QVERIFY(view->message().contains("پایگاه داده در دسترس نیست."));
        QPushButton* chip = m_screen->findChild<ChoiceChips*>()->chip("7");
        QVERIFY(chip->isVisible() && chip->isEnabled());
        clickOn(chip);
        QCOMPARE(m_screen->period(), QString("7"));
        QVERIFY(chip->isChecked());
        // The failure is still in force, so the read for the newly chosen period ends in the error
        // as well.
        QTRY_COMPARE(view->state(), PlaceholderView::State::Error);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// class.
VYR_TEST_MAIN(AdvancedDashboardScreenTest)
#include "tst_advanced_dashboard_screen.moc"
