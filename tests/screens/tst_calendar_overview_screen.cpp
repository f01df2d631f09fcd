#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/formatters.h"
#include "screens/front_desk/appointments_screen.h"
#include "screens/front_desk/calendar_overview_screen.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/test_main.h"
#include "ui/card_list.h"
#include "ui/tile_list.h"

namespace {
const QDateTime kWednesday(QDate(2025, 10, 1), QTime(15, 0));
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}
}  // namespace

class CalendarOverviewScreenTest : public QObject {
    Q_OBJECT

private slots:
    void ranges_data() {
        QTest::addColumn<QDateTime>("focus");
        QTest::addColumn<bool>("month");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::newRow("wednesday") << kWednesday << false << at(2025, 9, 28) << at(2025, 10, 5);
        QTest::newRow("sunday") << at(2025, 9, 28, 9) << false << at(2025, 9, 28) << at(2025, 10, 5);
        QTest::newRow("saturday") << at(2025, 10, 4, 23, 30) << false << at(2025, 9, 28) << at(2025, 10, 5);
        QTest::newRow("month") << at(2025, 12, 31, 10) << true << at(2025, 12, 1) << at(2026, 1, 1);
    }
    void ranges() {
        QFETCH(QDateTime, focus);
        QFETCH(bool, month);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QCOMPARE(CalendarOverviewScreen::range(focus, month), std::pair(from, to));
    }

    void steps_data() {
        QTest::addColumn<QDateTime>("focus");
        QTest::addColumn<bool>("month");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QDateTime>("moved");
        QTest::newRow("next month from the 31st") << at(2025, 1, 31, 10) << true << 1 << at(2025, 2, 1);
        QTest::newRow("previous month") << at(2025, 2, 1) << true << -1 << at(2025, 1, 1);
        QTest::newRow("december to january") << at(2025, 12, 5) << true << 1 << at(2026, 1, 1);
        QTest::newRow("next week") << kWednesday << false << 1 << kWednesday.addDays(7);
    }
    void steps() {
        QFETCH(QDateTime, focus);
        QFETCH(bool, month);
        QFETCH(int, direction);
        QFETCH(QDateTime, moved);
        QCOMPARE(CalendarOverviewScreen::stepped(focus, month, direction), moved);
    }

    // The week's days in order (September before October), every status, the edges of the range.
    void weekGroupedByDay() {
        SeededScreen salon(kWednesday);
        MoneySeed& seed = salon.seed();
        const qint64 staff = seed.staff("Nazi");
        const qint64 sara = seed.customer("Sara");
        seed.appointment(sara, staff, "2025-10-04T23:30:00.000", "reserved", 0);
        seed.appointment(sara, staff, "2025-10-05T00:00:00.000", "reserved", 0);  // next week
        seed.appointment(sara, staff, "2025-09-30T11:00:00.000", "cancelled", 0);
        seed.appointment(sara, staff, "2025-09-30T09:00:00.000", "done", 0);
        seed.appointment(sara, staff, "2025-09-30T10:00:00.000", "no_show", 0);
        auto* screen = new CalendarOverviewScreen;
        QVERIFY(salon.show(screen, 900));
        QCOMPARE(screen->rangeTitle(), jalaliDate(at(2025, 9, 28)) + " تا " + jalaliDate(at(2025, 10, 4)));

        QTRY_COMPARE(screen->findChildren<QToolButton*>("dayHeader").size(), 2);
        const auto headers = screen->findChildren<QToolButton*>("dayHeader");
        QCOMPARE(headers.first()->text(), jalaliDate(at(2025, 9, 30)) + " • 3 نوبت");
        QCOMPARE(headers.last()->text(), jalaliDate(at(2025, 10, 4)) + " • 1 نوبت");
        QVERIFY(headers.first()->isChecked());  // open in the weekly view
        QStringList subtitles;
        const auto days = screen->findChildren<TileListView*>();
        for (TileListView* day : days) {
            for (int row = 0; row < day->tileModel()->rowCount(); ++row) {
                subtitles << day->tileModel()->rowAt(row).subtitle;
            }
        }
        QCOMPARE(subtitles, QStringList({"09:00 • Nazi • انجام شده", "10:00 • Nazi • عدم مراجعه",
                                         "11:00 • Nazi • لغو شده", "23:30 • Nazi • رزرو شده"}));
        QVERIFY(days.last()->tileModel()->rowAt(0).title.startsWith("Sara • "));

        QVERIFY(clickTile(days.last(), 0));
        QTRY_COMPARE(salon.navigator()->depth(), 2);
        auto* day = qobject_cast<AppointmentsScreen*>(salon.navigator()->currentPage());
        QVERIFY(day);
        QCOMPARE(day->day(), QDate(2025, 10, 4));
    }

    void monthViewStartsClosed() {
        SeededScreen salon(kWednesday);
        salon.seed().appointment(salon.seed().customer("Sara"), salon.seed().staff("Nazi"),
                                 "2025-10-20T10:00:00.000", "reserved", 0);
        auto* screen = new CalendarOverviewScreen;
        QVERIFY(salon.show(screen, 900));
        QTRY_COMPARE(screen->findChild<CardList*>("calendarList")->message(), CalendarOverviewScreen::emptySentence());
        clickButton(screen, "ماهانه");
        QCOMPARE(screen->rangeTitle(), jalaliMonthTitle(kWednesday));
        QTRY_COMPARE(screen->findChildren<QToolButton*>("dayHeader").size(), 1);
        QVERIFY(!screen->findChild<QToolButton*>("dayHeader")->isChecked());
    }
};

VYR_TEST_MAIN(CalendarOverviewScreenTest)
#include "tst_calendar_overview_screen.moc"
