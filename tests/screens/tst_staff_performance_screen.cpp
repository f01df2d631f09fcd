/*
 * Checks the figures, visits and navigation of the staff performance screen at a pinned day
 * shortly after the Jalali new year, so that the current month and the last 30 days give different
 * sums. seedMember writes visits on both sides of those limits, and the tests compare the cards
 * and list lines with sums worked out by hand. The helpers read the newest set of figures and
 * return empty values until it arrives, which lets the retrying checks wait for it. The remaining
 * tests cover the keyboard's place in the list across a reload, a member without visits, an
 * unknown member and a failed read.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/clock.h"
#include "data/app_database.h"
#include "data/sql/sql_database.h"
#include "data/sql/sqlite_database_factory.h"
#include "screens/staff/staff_performance_screen.h"
#include "support/failing_database_factory.h"
#include "support/keyboard_walk.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/test_main.h"
#include "ui/choice_chips.h"
#include "ui/figure_cards.h"
#include "ui/focus_keeper.h"
#include "ui/keyboard_policy.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"
#include "ui/tile_list.h"

namespace {

// Tuesday 1404/01/05: the Jalali month began on 21 March; the last 30 days began on 24 February.
const QDateTime kNow(QDate(2025, 3, 25), QTime(10, 0));

}  // namespace

class StaffPerformanceScreenTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SeededScreen> m_salon;
    StaffPerformanceScreen* m_screen = nullptr;

    // A member of the work type with the same visits: two done (this month and last month), one done
    // before the last 30 days, and a cancelled, a no-show and a reserved one that count nowhere.
    qint64 seedMember(const QString& name, const QString& workType) {
        MoneySeed& seed = m_salon->seed();
        const qint64 staff = seed.staff(name, workType);
        // Both amounts are set whatever the work type, so showing the wrong column would be
        // noticed: 8,000,000 for rent against 15,000,000 for salary.
        seed.db().rawUpdate("UPDATE staff SET monthly_rent = 8000000, fixed_salary = 15000000 WHERE id = ?",
                            {staff});
        const qint64 mina = seed.customer("Mina Rezaei", "09120000001");
        const qint64 sara = seed.customer("سارا", "09120000002");
        // Adds a finished visit and then writes its commission straight into the service row, so
        // the expected sums rest on these amounts and not on a commission rate.
        const auto done = [&](qint64 customer, const QString& startAt, qint64 total, const QString& title,
                              qint64 commission) {
            const qint64 id = seed.appointment(customer, staff, startAt, "done", total, {title});
            seed.db().rawUpdate(
                "UPDATE appointment_services SET commission_amount = ? WHERE appointment_id = ?",
                {commission, id});
        };
        // 22 March is 1404/01/02, inside both periods.
        done(mina, "2025-03-22T10:00:00.000", 300000, "کوتاهی مو", 90000);
        // 1 March is 1403/12/11, before the Jalali month but within the last 30 days.
        done(sara, "2025-03-01T12:00:00.000", 200000, "رنگ مو", 60000);
        // 10 February lies before both periods; its 700,000 would stand out in the revenue if it
        // were counted.
        done(sara, "2025-02-10T12:00:00.000", 700000, "رنگ مو", 70000);
        // The cancelled visit and the no-show fall inside both periods, so only their status keeps
        // them out. The reserved one is on the day after the pinned day.
        seed.appointment(mina, staff, "2025-03-23T10:00:00.000", "cancelled", 100000);
        seed.appointment(mina, staff, "2025-03-24T10:00:00.000", "no_show", 100000);
        seed.appointment(mina, staff, "2025-03-26T10:00:00.000", "reserved", 100000);
        return staff;
    }
    void openScreen(qint64 id, const QString& name) {
        m_screen = new StaffPerformanceScreen(id, name);
        QVERIFY(m_salon->show(m_screen, 900));
    }
    PlaceholderView* view() { return m_screen->findChild<PlaceholderView*>("performanceView"); }
    // The newest figures shown (every answer replaces the whole list).
    QWidget* shownFigures() {
        const QList<ListTile*> cards = m_screen->findChildren<ListTile*>("revenueCard");
        // The parent holds the whole set of figures, so cards looked up through it belong to the
        // same answer as this revenue card.
        return cards.isEmpty() ? nullptr : cards.last()->parentWidget();
    }
    QString cardValue(const char* name) {
        QWidget* figures = shownFigures();
        ListTile* card = figures ? figures->findChild<ListTile*>(name) : nullptr;
        // An empty string stands for figures not there yet, so a retried comparison goes on
        // waiting.
        return card ? tileValue(card) : QString();
    }
    TileListView* visitList() { return m_screen->findChild<TileListView*>("visitList"); }
    // The title and the subtitle of each visit's card shown.
    QStringList shownVisits() {
        TileListView* list = visitList();
        QStringList lines;
        // Adds two entries for each visit, so a size of 4 means two visits. A hidden list gives
        // none, even if its model still has rows.
        for (int row = 0; list && list->isVisibleTo(m_screen) && row < list->tileModel()->rowCount(); ++row) {
            lines << list->tileModel()->rowAt(row).title << list->tileModel()->rowAt(row).subtitle;
        }
        return lines;
    }

private slots:
    void init() { m_salon = std::make_unique<SeededScreen>(kNow); }
    void cleanup() { m_salon.reset(); }

    void figures_data() {
        QTest::addColumn<QString>("workType");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("revenue");
        QTest::addColumn<QString>("visits");
        QTest::addColumn<QString>("payTitle");
        QTest::addColumn<QString>("payValue");
        QTest::addColumn<QStringList>("visitLines");  // title and subtitle of each visit, newest first
        // Only the visit of 22 March counts: 300,000 in revenue and 90,000 in commission.
        QTest::newRow("commission, month")
            << "percent"
            << "month"
            << "300,000 تومان"
            << "1"
            << "پورسانت این بازه"
            << "90,000 تومان"
            << QStringList{"Mina Rezaei • 300,000 تومان", "کوتاهی مو\n1404/01/02 • پورسانت 90,000 تومان"};
        // The visit of 1 March joins in: 300,000 + 200,000 = 500,000 in revenue, and 90,000 +
        // 60,000 = 150,000 in commission.
        QTest::newRow("commission, 30 days")
            << "percent"
            << "30"
            << "500,000 تومان"
            << "2"
            << "پورسانت این بازه"
            << "150,000 تومان"
            << QStringList{"Mina Rezaei • 300,000 تومان", "کوتاهی مو\n1404/01/02 • پورسانت 90,000 تومان",
                           "سارا • 200,000 تومان", "رنگ مو\n1403/12/11 • پورسانت 60,000 تومان"};
        // The monthly amount of the record, not an amount for the period; no commission in the visits.
        QTest::newRow("chair rent, month")
            << "rent"
            << "month"
            << "300,000 تومان"
            << "1"
            << "نوع همکاری: اجاره صندلی"
            << "8,000,000 تومان / ماه" << QStringList{"Mina Rezaei • 300,000 تومان", "کوتاهی مو\n1404/01/02"};
        // The revenue is the same as for a member on commission; only the pay card and the visit
        // subtitles depend on the work type.
        QTest::newRow("fixed salary, 30 days")
            << "fixed"
            << "30"
            << "500,000 تومان"
            << "2"
            << "نوع همکاری: حقوق ثابت"
            << "15,000,000 تومان / ماه"
            << QStringList{"Mina Rezaei • 300,000 تومان", "کوتاهی مو\n1404/01/02", "سارا • 200,000 تومان",
                           "رنگ مو\n1403/12/11"};
    }
    void figures() {
        QFETCH(QString, workType);
        QFETCH(QString, period);
        QFETCH(QString, revenue);
        QFETCH(QString, visits);
        QFETCH(QString, payTitle);
        QFETCH(QString, payValue);
        QFETCH(QStringList, visitLines);
        const qint64 id = seedMember("الهام", workType);
        openScreen(id, "الهام");
        QCOMPARE(topPageTitle(m_salon->navigator()), QString("عملکرد الهام"));
        QTRY_VERIFY(shownFigures());
        QCOMPARE(m_screen->period(), QString("month"));
        // The screen opens on the month, so those rows test the first answer and the others click
        // a chip.
        if (period != "month") {
            clickOn(shownFigures()->findChild<ChoiceChips*>()->chip(period));
            QCOMPARE(m_screen->period(), period);
        }
        // Only the revenue is waited for, since the other cards come with the same answer. For 30
        // days the 500,000 cannot be mistaken for the month's 300,000, so the old figures do not
        // end the wait.
        QTRY_COMPARE(cardValue("revenueCard"), revenue);
        QCOMPARE(cardValue("visitsCard"), visits);
        ListTile* pay = shownFigures()->findChild<ListTile*>("payModelCard");
        QCOMPARE(pay->title(), payTitle);
        QCOMPARE(tileValue(pay), payValue);
        QCOMPARE(shownVisits(), visitLines);
    }

    void opensTheCustomerAndTheAccount() {
        const qint64 id = seedMember("الهام", "percent");
        openScreen(id, "الهام");
        // One title and one subtitle: the single visit of the month, Mina's, which is the row
        // clicked next.
        QTRY_COMPARE(shownVisits().size(), 2);
        QVERIFY(clickTile(visitList(), 0));
        QTRY_COMPARE(topPageTitle(m_salon->navigator()), QString("Mina Rezaei"));
        m_salon->navigator()->pop();
        QTRY_COMPARE(topPageTitle(m_salon->navigator()), QString("عملکرد الهام"));
        QVERIFY(clickButton(m_screen, "حساب و تسویه پرسنل"));
        QTRY_COMPARE(topPageTitle(m_salon->navigator()), QString("حساب الهام"));
    }

    // The visits are drawn as they come into view: the keyboard's visit stays current through a
    // reload that brings a newer visit above it (the page stays shown meanwhile), and the profile it
    // opened gives it back.
    void keyboardKeepsItsVisit() {
        const qint64 id = seedMember("الهام", "percent");
        openScreen(id, "الهام");
        QWidget* window = m_salon->navigator();
        // Key presses and focus checks need the window to be active first.
        QVERIFY(waitUntilActive(window));
        ChoiceChips* chips = shownFigures()->findChild<ChoiceChips*>();
        chips->chip("30")->click();
        // Another period shows only its progress till its figures come.
        QCOMPARE(view()->state(), PlaceholderView::State::Progress);
        QTRY_COMPARE(shownVisits().size(), 4);
        TileListView* list = visitList();
        moveKeyboardTo(list);
        // Down moves from the newest visit to the second, Sara's on 1 March, at row 1.
        pressInWindow(window, Qt::Key_Down);
        QCOMPARE(list->currentIndex().data().toString(), QString("سارا • 200,000 تومان"));

        // 24 March is newer than the two visits listed, so this one goes on top and pushes the
        // keyboard's visit from row 1 to row 2. It is written straight to the store, and the chip
        // click below makes the screen read it.
        m_salon->seed().appointment(m_salon->seed().customer("Nazanin"), id, "2025-03-24T12:00:00.000",
                                    "done", 100000, {"اصلاح"});
        chips->chip("30")->click();  // the chosen chip reads the figures again
        // The same period read again stays in the user's hands meanwhile.
        QCOMPARE(view()->state(), PlaceholderView::State::Content);
        QTRY_COMPARE(shownVisits().size(), 6);
        // The cast gives both sides of the comparison the same pointer type, which QCOMPARE needs.
        QTRY_COMPARE(keyboardHolder(window), static_cast<QWidget*>(list));
        // Row 2 with the same text shows that the current place follows the visit and not the row
        // number.
        QCOMPARE(list->currentIndex().row(), 2);
        QCOMPARE(list->currentIndex().data().toString(), QString("سارا • 200,000 تومان"));

        pressInWindow(window, Qt::Key_Return);
        QTRY_COMPARE(topPageTitle(m_salon->navigator()), QString("سارا"));
        pressInWindow(window, Qt::Key_Escape);
        QTRY_COMPARE(topPageTitle(m_salon->navigator()), QString("عملکرد الهام"));
        QTRY_COMPARE(keyboardHolder(window), static_cast<QWidget*>(list));
        QCOMPARE(list->currentIndex().row(), 2);
        // The focus mark has to be visible again too, not just the focus itself.
        QVERIFY(keyboardMarkShown(list));
    }

    void memberWithoutVisitsOrUnknown() {
        const qint64 id = m_salon->seed().staff("آوا");
        openScreen(id, "آوا");
        QTRY_COMPARE(cardValue("visitsCard"), QString("0"));
        QVERIFY(shownVisits().isEmpty());
        // With no visits the figures still appear, with a count of 0 and a sentence in place of
        // the list.
        QCOMPARE(shownFigures()->findChild<QFrame*>("sentenceCard")->findChild<QLabel*>()->text(),
                 StaffPerformanceScreen::noVisitsSentence());

        // No member has this id. The screen then shows its empty state, not an error, and not the
        // zero figures of a member without visits.
        m_screen = new StaffPerformanceScreen(id + 100, "حذفشده");
        m_salon->navigator()->replaceAll(m_screen);
        QTRY_COMPARE(view()->state(), PlaceholderView::State::Empty);
        QCOMPARE(view()->message(), QString("دادهای ثبت نشده است."));
    }

    void failedReadShowsItsError() {
        auto failing = std::make_shared<FailingDatabaseFactory>(std::make_shared<SqliteDatabaseFactory>());
        // init has already built a salon. It is dropped first because the assignment below would
        // otherwise build the new one while the old one still exists.
        m_salon.reset();
        m_salon = std::make_unique<SeededScreen>(kNow, failing);
        // Set only after the salon is built, so that opening the database is not affected and the
        // screen's own read is what fails.
        failing->failMethod("query", "پایگاه داده در دسترس نیست.");
        m_screen = new StaffPerformanceScreen(1, "الهام");
        QVERIFY(m_salon->show(m_screen, 700));
        QTRY_COMPARE(view()->state(), PlaceholderView::State::Error);
        // Checks for the database's text inside the message, so other words around it are allowed.
        QVERIFY(view()->message().contains("پایگاه داده در دسترس نیست."));
    }
};

VYR_TEST_MAIN(StaffPerformanceScreenTest)
#include "tst_staff_performance_screen.moc"
