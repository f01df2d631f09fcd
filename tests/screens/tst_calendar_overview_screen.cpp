/*
 * Drives the calendar overview screen over a seeded database and checks its date arithmetic, day
 * grouping, keyboard travel and scroll position. The two static functions for ranges and steps are
 * tested directly from data tables; the other tests build a SeededScreen with a fixed time, add
 * appointments before showing the screen, then press or click as a user would. Days are read
 * asynchronously, so checks that depend on them retry until a deadline, and pointers to day
 * widgets must be looked up again after each reload. The helpers at the top identify a day section
 * by its heading text and map rectangles into the scrolling view.
 */
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "core/formatters.h"
#include "core/iso_time.h"
#include "screens/front_desk/appointments_screen.h"
#include "screens/front_desk/calendar_overview_screen.h"
#include "support/keyboard_walk.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/test_main.h"
#include "ui/card_list.h"
#include "ui/focus_keeper.h"
#include "ui/long_page.h"
#include "ui/tile_list.h"

namespace {
// Lies in the week from Sunday 28 September to Saturday 4 October, which crosses a month boundary,
// so the weekly tests also cover days of two months.
const QDateTime kWednesday(QDate(2025, 10, 1), QTime(15, 0));
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// Sara at 09:00 on every day from first through last.
void seedEveryDay(MoneySeed& seed, qint64 staff, QDate first, QDate last) {
    // The recursion starts at 0 and stops at the bound count of days, so both ends are included:
    // 28 September to 4 October binds 6 and gives 7 rows, i = 0 to 6. The placeholders are filled
    // by position: day count, customer, staff, then the first date twice. The customer is made
    // once and shared by the rows of one call.
    seed.db().execute(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO appointments(customer_id, staff_id, start_at, end_at, status, total_amount) "
        "SELECT ?, ?, date(?, '+' || i || ' days') || 'T09:00:00.000', "
        "date(?, '+' || i || ' days') || 'T10:00:00.000', 'reserved', 0 FROM n",
        {first.daysTo(last), seed.customer("Sara"), staff, first.toString(Qt::ISODate),
         first.toString(Qt::ISODate)});
}

// The heading of the day section that holds widget (or is it); null when none does.
QToolButton* headingOf(const QWidget* widget) {
    // Starts with the widget itself, then climbs its parents, so a heading, a list of lines or the
    // section all lead to the same answer. A null widget, such as no focus widget, skips the loop
    // and gives null.
    for (; widget; widget = widget->parentWidget()) {
        if (widget->objectName() == "daySection") {
            // Looking at direct children alone requires the heading to sit immediately inside its
            // section.
            return widget->findChild<QToolButton*>("dayHeader", Qt::FindDirectChildrenOnly);
        }
    }
    return nullptr;
}

// False for a null widget or one outside the day sections, so it can be retried on the focus
// widget while focus is still moving. The separator after the date makes the whole date match, not
// just its beginning; the count that follows it is ignored.
bool isHeadingOf(const QWidget* widget, QDate day) {
    const QToolButton* heading = headingOf(widget);
    return heading && heading->text().startsWith(jalaliDate(QDateTime(day, QTime(12, 0))) + " • ");
}

// Once the days shown are read, runs change and waits until they have gone (the new ones shown).
bool daysReplaced(QWidget* screen, const std::function<void()>& change) {
    // Without a first section to watch, the later wait would succeed at once and prove nothing, so
    // a timeout here returns false and the change is not run.
    if (!QTest::qWaitFor([screen] { return screen->findChild<QWidget*>("daySection"); }, kWaitMs)) {
        return false;
    }
    // QPointer turns null when its widget is destroyed, which is how the replacement is noticed. A
    // raw pointer would be left dangling.
    QPointer<QWidget> shown = screen->findChild<QWidget*>("daySection");
    change();
    return QTest::qWaitFor([&shown] { return !shown; }, kWaitMs);
}

// The heading test runs first and short-circuits, so the second lookup is reached only when a
// heading exists.
bool isOpenDayOf(const QWidget* widget, QDate day) {
    return isHeadingOf(widget, day) && headingOf(widget)->isChecked();
}

// Needs a screen that already contains the calendar list; there is no null check.
LongPage* daysArea(QWidget* screen) {
    return screen->findChild<CardList*>("calendarList")->page();
}

// Where part of widget stands in the days' scrolling view.
QRect inDaysView(QWidget* screen, const QWidget* widget, const QRect& part) {
    // The part is given in the widget's own coordinates, and mapTo needs the viewport to be an
    // ancestor of the widget. An empty part maps the widget's top left corner, which is how a
    // section's position is measured below.
    return {widget->mapTo(daysArea(screen)->viewport(), part.topLeft()), part.size()};
}
}  // namespace

// Qt Test runs each private slot as a test and calls it once per row of the slot with the same
// name plus _data. Every test that needs a screen builds its own SeededScreen, so no appointments
// carry over between rows.
class CalendarOverviewScreenTest : public QObject {
    Q_OBJECT

private slots:
    // A range runs from its first midnight up to the midnight after its last day. The Sunday and
    // Saturday rows are the two ends of one week and must give the same range as Wednesday; the
    // month row checks that December ends on 1 January of the next year.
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

    // A month step lands on the first of the month, so 31 January plus one gives 1 February and
    // the missing 31 February never matters. A week step adds seven days and keeps the time: 1
    // October 15:00 becomes 8 October 15:00.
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
        // Rows are inserted out of time order, so the sorted result checked below cannot come from
        // insertion order. 23:30 on Saturday is inside the week, and midnight half an hour later
        // is outside it.
        seed.appointment(sara, staff, "2025-10-04T23:30:00.000", "reserved", 0);
        seed.appointment(sara, staff, "2025-10-05T00:00:00.000", "reserved", 0);  // next week
        seed.appointment(sara, staff, "2025-09-30T11:00:00.000", "cancelled", 0);
        seed.appointment(sara, staff, "2025-09-30T09:00:00.000", "done", 0);
        seed.appointment(sara, staff, "2025-09-30T10:00:00.000", "no_show", 0);
        auto* screen = new CalendarOverviewScreen;
        QVERIFY(salon.show(screen, 900));
        // The title names the last day shown, 4 October, not the exclusive end of the range, 5
        // October.
        QCOMPARE(screen->rangeTitle(), jalaliDate(at(2025, 9, 28)) + " تا " + jalaliDate(at(2025, 10, 4)));

        // Of the five appointments four fall in the week, on two dates, so two headings are
        // expected: days without appointments get none. The retry waits for the read to finish.
        QTRY_COMPARE(screen->findChildren<QToolButton*>("dayHeader").size(), 2);
        const auto headers = screen->findChildren<QToolButton*>("dayHeader");
        QCOMPARE(headers.first()->text(), jalaliDate(at(2025, 9, 30)) + " • 3 نوبت");
        QCOMPARE(headers.last()->text(), jalaliDate(at(2025, 10, 4)) + " • 1 نوبت");
        QVERIFY(headers.first()->isChecked());  // open in the weekly view
        // Rows are collected across the day lists in widget order, so this one comparison covers
        // the order of days, the order within a day and the status wording.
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

        // The click must open the day of the line clicked, Saturday 4 October, and not the focused
        // Wednesday.
        QVERIFY(clickTile(days.last(), 0));
        QTRY_COMPARE(salon.navigator()->depth(), 2);
        auto* day = qobject_cast<AppointmentsScreen*>(salon.navigator()->currentPage());
        QVERIFY(day);
        QCOMPARE(day->day(), QDate(2025, 10, 4));
    }

    void monthViewStartsClosed() {
        SeededScreen salon(kWednesday);
        // 20 October is outside the week of 1 October but inside its month, so the weekly view
        // must first show the empty sentence and the monthly view one heading.
        salon.seed().appointment(salon.seed().customer("Sara"), salon.seed().staff("Nazi"),
                                 "2025-10-20T10:00:00.000", "reserved", 0);
        auto* screen = new CalendarOverviewScreen;
        QVERIFY(salon.show(screen, 900));
        QTRY_COMPARE(screen->findChild<CardList*>("calendarList")->message(),
                     CalendarOverviewScreen::emptySentence());
        clickButton(screen, "ماهانه");
        QCOMPARE(screen->rangeTitle(), jalaliMonthTitle(kWednesday));
        QTRY_COMPARE(screen->findChildren<QToolButton*>("dayHeader").size(), 1);
        QVERIFY(!screen->findChild<QToolButton*>("dayHeader")->isChecked());
    }

    // A page opened from a day's line of the month gives the keyboard back to that line (the same
    // appointment where the lines changed meanwhile), its day open and in view, once the calendar has
    // read its days again.
    void keyboardBackToTheLine_data() {
        QTest::addColumn<int>("day");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("earlierLineMeanwhile");
        QTest::newRow("first day, Esc") << 1 << true << false;
        QTest::newRow("deep in the month, back arrow") << 28 << false << false;
        QTest::newRow("an earlier line added meanwhile") << 20 << true << true;
    }
    void keyboardBackToTheLine() {
        QFETCH(int, day);
        QFETCH(bool, escape);
        QFETCH(bool, earlierLineMeanwhile);
        SeededScreen salon(kWednesday);
        MoneySeed& seed = salon.seed();
        const qint64 staff = seed.staff("Nazi");
        seedEveryDay(seed, staff, QDate(2025, 10, 1), QDate(2025, 10, 31));
        const QDate date(2025, 10, day);
        // Mina's 10:00 line sits between Sara at 09:00 and Lale at 11:00, so landing one line too
        // high or too low would show.
        seed.appointment(seed.customer("Mina"), staff, isoLocalText(QDateTime(date, QTime(10, 0))),
                         "reserved", 0);
        seed.appointment(seed.customer("Lale"), staff, isoLocalText(QDateTime(date, QTime(11, 0))),
                         "reserved", 0);
        auto* screen = new CalendarOverviewScreen;
        QVERIFY(salon.show(screen, 1180));
        Navigator* navigator = salon.navigator();
        QVERIFY(daysReplaced(screen, [screen] { clickButton(screen, "ماهانه"); }));
        QVERIFY(isHeadingOf(screen->findChild<QToolButton*>("dayHeader"), QDate(2025, 10, 1)));

        // Down the headings to the day (made as the view nears them), Enter opens it, Down twice to
        // Mina's line, Enter opens the day's page.
        screen->findChild<QToolButton*>("dayHeader")->setFocus(Qt::TabFocusReason);
        // Each press waits for the next heading to take focus before the following one is sent.
        // For day 28 this makes 27 presses; for day 1 the loop does not run, as the first heading
        // already has the focus.
        for (int down = 1; down < day; ++down) {
            pressInWindow(navigator, Qt::Key_Down);
            QTRY_VERIFY(isHeadingOf(QApplication::focusWidget(), QDate(2025, 10, 1 + down)));
        }
        pressInWindow(navigator, Qt::Key_Return);
        QTRY_VERIFY(isOpenDayOf(QApplication::focusWidget(), date));
        pressInWindow(navigator, Qt::Key_Down);
        pressInWindow(navigator, Qt::Key_Down);
        // Kept as a QPointer so that its destruction can be observed after the return. The check
        // that follows proves it was set, otherwise the later wait for null would pass at once.
        QPointer<TileListView> opener = qobject_cast<TileListView*>(QApplication::focusWidget());
        QVERIFY(opener);
        QCOMPARE(opener->currentIndex().row(), 1);
        pressInWindow(navigator, Qt::Key_Return);
        QTRY_COMPARE(navigator->depth(), 2);
        if (earlierLineMeanwhile) {
            // Roya at 09:30 moves Mina from row 1 to row 2. Restoring the old row number would
            // land on Roya, which is why the final check reads the title.
            seed.appointment(seed.customer("Roya"), staff, isoLocalText(QDateTime(date, QTime(9, 30))),
                             "reserved", 0);
        }
        if (escape) {
            pressInWindow(navigator, Qt::Key_Escape);
        } else {
            clickOn(navigator->currentPage()->findChild<QToolButton*>("backButton"));
        }
        QTRY_COMPARE(navigator->depth(), 1);

        // Read again: the lines are new ones.
        QTRY_VERIFY(!opener);
        // Focus is waited for separately, since the old lines can be gone before the new ones have
        // received it.
        QTRY_VERIFY(qobject_cast<TileListView*>(QApplication::focusWidget()));
        auto* lines = qobject_cast<TileListView*>(QApplication::focusWidget());
        QVERIFY(isOpenDayOf(lines, date));
        QVERIFY(lines->tileModel()->rowAt(lines->currentIndex().row()).title.startsWith("Mina • "));
        QTRY_VERIFY(daysArea(screen)->viewport()->rect().contains(
            inDaysView(screen, lines, lines->visualRect(lines->currentIndex()))));
    }

    // Home and End (Ctrl or not) reach the days' start and end in one press from a line of an open day:
    // the first day's heading, the last day's last line, in view.
    void oneKeyReachesTheEnds_data() {
        // Key and modifiers travel as plain ints, because QFETCH needs exactly the type the column
        // was declared with; they are cast back when the key is sent.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("width");
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("End") << int(Qt::Key_End) << 0 << 1180;
        QTest::newRow("Ctrl+End, narrow") << int(Qt::Key_End) << ctrl << 760;
        QTest::newRow("Home") << int(Qt::Key_Home) << 0 << 1180;
        QTest::newRow("Ctrl+Home, narrow") << int(Qt::Key_Home) << ctrl << 760;
    }
    void oneKeyReachesTheEnds() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, width);
        SeededScreen salon(kWednesday);
        MoneySeed& seed = salon.seed();
        const qint64 staff = seed.staff("Nazi");
        // Three lines a day, the whole week: taller than the view.
        seedEveryDay(seed, staff, QDate(2025, 9, 28), QDate(2025, 10, 4));
        const qint64 mina = seed.customer("Mina");
        for (QDate day(2025, 9, 28); day <= QDate(2025, 10, 4); day = day.addDays(1)) {
            for (const int hour : {10, 11}) {
                seed.appointment(mina, staff, isoLocalText(QDateTime(day, QTime(hour, 0))), "reserved", 0);
            }
        }
        auto* screen = new CalendarOverviewScreen;
        QVERIFY(salon.show(screen, width));
        QWidget* window = salon.navigator();
        QVERIFY(waitUntilActive(window));
        // The keyboard on the second line of Wednesday, today.
        TileListView* today = nullptr;
        // The assignment is itself the condition, so each retry searches again and the pointer
        // left in place comes from the last search. The cast on null gives both returns of the
        // lambda the same type.
        QTRY_VERIFY((today = [screen] {
            for (TileListView* lines : screen->findChildren<TileListView*>("dayLines")) {
                if (isOpenDayOf(lines, kWednesday.date())) {
                    return lines;
                }
            }
            return static_cast<TileListView*>(nullptr);
        }()));
        // Row 1 is the middle of three lines on the fourth of seven days, so neither key can pass
        // by stopping at an end of this day's own list.
        today->setCurrentIndex(today->model()->index(1, 0));
        moveKeyboardTo(today);
        QTest::keyClick(window->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Focus is read right after the key, without a retry: a single press must already have
        // moved it. The scroll position is given time to settle below.
        QWidget* holder = QApplication::focusWidget();
        if (key == Qt::Key_Home) {
            QVERIFY(isHeadingOf(holder, QDate(2025, 9, 28)));
            QTRY_COMPARE(daysArea(screen)->verticalScrollBar()->value(), 0);
            return;
        }
        auto* last = qobject_cast<TileListView*>(holder);
        QVERIFY(last && isOpenDayOf(last, QDate(2025, 10, 4)));
        // Lines at 09:00, 10:00 and 11:00 make row 2 the last.
        QCOMPARE(last->currentIndex().row(), 2);
        QTRY_VERIFY(daysArea(screen)->viewport()->rect().contains(
            inDaysView(screen, last, last->visualRect(last->currentIndex()))));
    }

    // Another range is new content: till its days come only the progress shows, never the days of
    // the range before (whose lines would open their day).
    void anotherRangeShowsOnlyProgressTillRead() {
        SeededScreen salon(kWednesday);
        MoneySeed& seed = salon.seed();
        // Fourteen days fill both this week and the next, so old days are on show when the range
        // changes and new ones arrive after it.
        seedEveryDay(seed, seed.staff("Nazi"), QDate(2025, 9, 28), QDate(2025, 10, 11));
        auto* screen = new CalendarOverviewScreen;
        QVERIFY(salon.show(screen, 1180));
        auto* list = screen->findChild<CardList*>("calendarList");
        QTRY_VERIFY(screen->findChild<QWidget*>("daySection"));
        clickOn(screen->findChild<QToolButton*>("nextRange"));
        // Compared without retrying, since the progress state must be in place when the click
        // returns. A retry could hide a moment in which the old days were still shown.
        QCOMPARE(list->state(), PlaceholderView::State::Progress);
        QTRY_COMPARE(list->state(), PlaceholderView::State::Content);
        QTRY_VERIFY(isHeadingOf(screen->findChild<QToolButton*>("dayHeader"), QDate(2025, 10, 5)));
    }

    // A new range or view opens at its top, or at today where today is in it, wherever the days shown
    // were scrolled to; Tab into the days lands on that day's heading.
    void newRangeOpensAtTopOrToday_data() {
        QTest::addColumn<bool>("startMonthly");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QDate>("first");
        QTest::newRow("previous month at its top") << true << "بازه قبل" << QDate(2025, 9, 1);
        // Today is Monday 13 October, in the week from the 12th to the 18th. Expecting the 13th,
        // the second day, tells opening at today apart from opening at the top. September does not
        // contain today, so the first row expects its 1st.
        QTest::newRow("monthly to weekly at today") << true << "هفتگی" << QDate(2025, 10, 13);
        QTest::newRow("weekly to monthly at today") << false << "ماهانه" << QDate(2025, 10, 13);
    }
    void newRangeOpensAtTopOrToday() {
        QFETCH(bool, startMonthly);
        QFETCH(QString, action);
        QFETCH(QDate, first);
        SeededScreen salon(at(2025, 10, 13, 15));
        MoneySeed& seed = salon.seed();
        seedEveryDay(seed, seed.staff("Nazi"), QDate(2025, 9, 1), QDate(2025, 10, 31));
        auto* screen = new CalendarOverviewScreen;
        QVERIFY(salon.show(screen, 1180));
        if (startMonthly) {
            QVERIFY(daysReplaced(screen, [screen] { clickButton(screen, "ماهانه"); }));
        }
        QScrollBar* bar = daysArea(screen)->verticalScrollBar();
        // Until the layout has given the bar a range, setting it to its maximum would leave it at
        // 0 and the test would not start from a scrolled position.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());

        // Waiting for the old section to be destroyed keeps the search below from finding a
        // heading of the previous range, which may include the same date.
        QVERIFY(daysReplaced(screen, [screen, action] {
            if (action == "بازه قبل") {
                clickOn(screen->findChild<QToolButton*>("previousRange"));
            } else {
                clickButton(screen, action);
            }
        }));
        QToolButton* heading = nullptr;
        QTRY_VERIFY((heading = [&] {
            for (QToolButton* candidate : screen->findChildren<QToolButton*>("dayHeader")) {
                if (isHeadingOf(candidate, first)) {
                    return candidate;
                }
            }
            return static_cast<QToolButton*>(nullptr);
        }()));
        // Its section's top stands at the view's top, within the gap above it.
        QTRY_VERIFY(inDaysView(screen, heading->parentWidget(), {}).y() >= 0 &&
                    inDaysView(screen, heading->parentWidget(), {}).y() <= 16);
        // The month button is the stop just before the days, so a single Tab shows where the days
        // take the keyboard: at the heading in view, not at the first day of the range.
        screen->findChild<QPushButton*>("monthView")->setFocus(Qt::TabFocusReason);
        pressInWindow(salon.navigator(), Qt::Key_Tab);
        QCOMPARE(keyboardHolder(salon.navigator()), heading);
    }
};

// The class with Q_OBJECT is defined in this source file, so moc's output has to be included after
// it; without that its meta-object code would be missing at link time.
VYR_TEST_MAIN(CalendarOverviewScreenTest)
#include "tst_calendar_overview_screen.moc"
