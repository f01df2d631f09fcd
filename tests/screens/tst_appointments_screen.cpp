/*
 * Drives the front desk's appointment page through its widgets, on a database and a pinned clock
 * of its own, and checks what it shows and where its buttons lead. For each test init makes a
 * fresh clock, database, customer, service and three staff members; the test then adds its
 * appointments and opens the page. Cards and new pages arrive some time after a click, so tests
 * wait for them with the QTRY macros, while the day label is compared at once. The history tests
 * use a local navigator and leave the shared one unset.
 */
#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "core/clock.h"
#include "data/app_database.h"
#include "data/appointments.h"
#include "data/catalogue.h"
#include "data/customers.h"
#include "data/sql/sql_database.h"
#include "data/staff_records.h"
#include "screens/customers/customer_profile_screen.h"
#include "screens/front_desk/appointment_day_history.h"
#include "screens/front_desk/appointment_details_dialog.h"
#include "screens/front_desk/appointments_screen.h"
#include "screens/front_desk/customer_search_page.h"
#include "screens/front_desk/free_times_dialog.h"
#include "screens/front_desk/invoice_screen.h"
#include "screens/front_desk/new_appointment_screen.h"
#include "screens/front_desk/start_time_box.h"
#include "support/salon_fixture.h"
#include "support/scoped_app_database.h"
#include "support/screen_driver.h"
#include "support/test_main.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/tile_list.h"

namespace {

// Tuesday 1404/01/05, 10:00.
const QDate kToday(2025, 3, 25);
// The free start times, the choice between the past and current layouts and the day that opens
// first all depend on this moment, so moving it changes expected texts further down.
const QDateTime kNow(kToday, QTime(10, 0));

// Builds a local date and time from text in the form HH:mm. Other text gives an invalid time, for
// which QDateTime takes midnight, so a mistyped time does not stop a test by itself.
QDateTime on(QDate day, const QString& time) {
    return QDateTime(day, QTime::fromString(time, "HH:mm"));
}

}  // namespace

// One instance serves all the tests. Qt Test calls init before and cleanup after each test
// function and each of its data rows, so the members hold the state of one run at a time.
class AppointmentsScreenTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PinnedClock> m_clock;
    std::unique_ptr<ScopedAppDatabase> m_db;
    std::unique_ptr<Navigator> m_navigator;
    // Borrowed from m_navigator. openScreen sets it and cleanup does not clear it, so the helpers
    // that go through it may be used only after openScreen in the same test.
    AppointmentsScreen* m_screen = nullptr;
    qint64 m_maryam = 0;
    qint64 m_nilo = 0;
    qint64 m_shima = 0;
    qint64 m_ava = 0;
    // The 300000 and the 60 agree with the total and the one hour that addRow gives its rows;
    // change them together.
    SalonService m_cut{"کوتاهی", "مو", 300000, 60, true};

    AppDatabase& db() { return m_db->store(); }
    SqlDatabase& sql() { return *db().database(); }

    // Without a day the page chooses its own, which the tests expect to be the clock's today. The
    // clock and the rows wanted in the first read have to be in place before this call.
    void openScreen(std::optional<QDate> day = std::nullopt) {
        m_navigator = std::make_unique<Navigator>();
        m_screen = new AppointmentsScreen(day);
        m_navigator->replaceAll(m_screen);
        m_navigator->resize(900, 700);
        m_navigator->show();
    }
    // A row straight into the tables (a past start, an odd status).
    qint64 addRow(const QDateTime& start, const QString& status = "reserved", const QString& note = {}) {
        // Each row lasts 3600 seconds, so one from 11:00 ends at 12:00 and one from 23:59 ends at
        // 00:59 on the next day.
        const qint64 id =
            insertAppointmentRow(sql(), m_maryam, m_nilo, start, start.addSecs(3600), status, {m_cut});
        // The fixed total written here is where the 300,000 in the expected details lines comes
        // from.
        sql().execute("UPDATE appointments SET note = ?, total_amount = ? WHERE id = ?", {note, 300000, id});
        return id;
    }
    // Looks through the whole widget tree by object name and gives null for an unknown one.
    // Callers use the result unchecked, so the names in the page and in these tests must change
    // together.
    QAbstractButton* button(const char* name) { return m_screen->findChild<QAbstractButton*>(name); }
    QString dayText() { return button("dayButton")->text(); }
    TileList* list() { return m_screen->findChild<TileList*>("appointmentList"); }
    TileListView* view() { return list()->view(); }
    int cardCount() { return view()->model()->rowCount(); }
    QString card(int row, int role) { return view()->model()->index(row, 0).data(role).toString(); }
    // isVisible is true only while the window and all parents are shown, so this and todayLayout
    // need the page on screen. They are not opposites: a page stuck halfway between the two
    // layouts fails both.
    bool pastLayout() {
        return !button("newAppointmentButton")->isVisible() && !button("freeTimesButton")->isEnabled() &&
               button("freeTimesButton")->text() == "سوابق روز انتخابشده" &&
               m_screen->findChild<QLabel*>("pastDayHint")->isVisible();
    }
    bool todayLayout() {
        return button("newAppointmentButton")->isVisible() && button("freeTimesButton")->isEnabled() &&
               button("freeTimesButton")->text() == "زمانهای آزاد" &&
               !m_screen->findChild<QLabel*>("pastDayHint")->isVisible();
    }

    // Yesterday in the past-day history, shown on navigator.
    static AppointmentDayHistory* showYesterdaysHistory(Navigator& navigator) {
        // The returned pointer is good only as long as the caller's navigator keeps the page. The
        // day is chosen after the page is shown and is 2025-03-24, one day before the pinned
        // today.
        auto* history = new AppointmentDayHistory;
        navigator.replaceAll(history);
        navigator.show();
        history->showDay(kToday.addDays(-1));
        return history;
    }

private slots:
    // Themed as the program runs: right to left, with its style sheet.
    void initTestCase() { AppTheme::light(AppMode::Local).apply(); }
    void init() {
        // Pinned first, so that the database set-up and all that follows already see 10:00 on the
        // test's day.
        m_clock = std::make_unique<PinnedClock>(kNow);
        m_db = std::make_unique<ScopedAppDatabase>();
        m_maryam = CustomerStore(db()).addCustomer(Customer("مریم", "09121111111", {}));
        // The right side is worked out first: the service goes into the catalogue, and the id that
        // comes back completes the value that then replaces m_cut. Later bookings thus pass the
        // stored service.
        m_cut = SalonService("کوتاهی", "مو", 300000, 60, true, Catalogue(db()).addService(m_cut));
        m_nilo = StaffRoster(db()).addStaff(newStaffMember("نیلو", "percent", 20, kNow));
        m_shima = StaffRoster(db()).addStaff(newStaffMember("شیما", "percent", 20, kNow));
        // Added last, though first by name in the staff box, which tells sorting by name from the
        // order of insertion.
        m_ava = StaffRoster(db()).addStaff(newStaffMember("آوا", "percent", 20, kNow));
    }
    void cleanup() {
        // The reverse of the order in init: the page goes while the database and the clock it
        // works with still exist.
        m_navigator.reset();
        m_db.reset();
        m_clock.reset();
    }

    // The later appointment is added first, so finding 11:00 in row 0 shows that cards are sorted
    // by start. The third row starts exactly at the next midnight and must not be counted: a day
    // runs up to that moment without including it.
    void dayCardsAndViews() {
        addRow(on(kToday, "14:00"), "done", "رنگ روشن");
        addRow(on(kToday, "11:00"), "transferred");
        addRow(on(kToday.addDays(1), "00:00"));
        openScreen();
        QCOMPARE(dayText(), QString("1404/01/05"));
        QVERIFY(todayLayout());
        QTRY_COMPARE(cardCount(), 2);
        QCOMPARE(tileTitles(m_screen), (QStringList{"مریم • کوتاهی", "مریم • کوتاهی"}));
        // A screen reader reads the list by the page's title, each card by its own.
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(view());
        QCOMPARE(read->text(QAccessible::Name), QString("نوبتها"));
        QCOMPARE(read->child(1)->text(QAccessible::Name), QString("مریم • کوتاهی"));
        QCOMPARE(card(0, TileListModel::SubtitleRole), QString("نیلو"));
        QStringList chips;
        for (int row = 0; row < cardCount(); ++row) {
            chips << card(row, TileListModel::MenuTextRole);
        }
        QCOMPARE(chips, (QStringList{"رزرو شده", "انجام شده"}));  // an unknown code reads as reserved
        QCOMPARE(card(0, TileListModel::LeadingRole), QString("11:00"));
        // The end, derived from the start plus the row's one hour: 11:00 gives 12:00.
        QCOMPARE(card(0, TileListModel::LeadingNoteRole), QString("12:00"));

        // The list view drops the time box and leads the subtitle with the start.
        clickOn(button("listButton"));
        QTRY_COMPARE(card(0, TileListModel::SubtitleRole), QString("11:00 • نیلو"));
        QVERIFY(card(0, TileListModel::LeadingRole).isEmpty());
        QVERIFY(!m_screen->showsTimeline());

        // The row menu: the four statuses, a separator, payment, reminder and invoice.
        QCOMPARE(view()->model()->index(1, 0).data(TileListModel::MenuLabelsRole).toStringList(),
                 (QStringList{"رزرو شده", "انجام شده", "لغو شده", "عدم مراجعه", "", "ثبت پرداخت و تکمیل نوبت",
                              "یادآوری نوبت", "اشتراک صورتحساب"}));
        QVERIFY(chooseMenuEntry(view(), 1, "invoice"));
        QTRY_COMPARE(topPageTitle(m_navigator.get()), QString("صورتحساب"));
        QVERIFY(qobject_cast<InvoiceScreen*>(m_navigator->currentPage()));
        m_navigator->pop();
        // The cast gives both sides one pointer type for the comparison. The wait matters because
        // the next tap has to land on this page's list and not on the invoice.
        QTRY_COMPARE(m_navigator->currentPage(), static_cast<QWidget*>(m_screen));

        // A tap elsewhere on the card shows the details.
        QVERIFY(clickTile(view(), 1));
        auto* details = waitForDialog<AppointmentDetailsDialog>(m_screen);
        QVERIFY(details);
        QCOMPARE(details->windowTitle(), QString("مریم"));
        // Closed here so that cleanup does not take the page away under an open dialog.
        details->reject();
    }

    // The view switch shows its chosen segment from the start.
    void viewSwitchShowsTheChosenSegment() {
        openScreen();
        // The colours are read from rendered pixels, so the window has to be on screen before the
        // first grab.
        QVERIFY(QTest::qWaitForWindowExposed(m_navigator.get(), kWaitMs));
        QAbstractButton* timeline = button("timelineButton");
        QAbstractButton* plain = button("listButton");
        // A point of the segment's fill, clear of its symbol.
        const auto fill = [](QAbstractButton* segment) {
            return segment->grab().toImage().pixel(4, segment->height() / 2);
        };
        QVERIFY(timeline->isChecked() && !plain->isChecked());
        // Both fills are taken before the click and must differ. If they were equal, the swap
        // checked afterwards would hold even when nothing had changed.
        const QRgb chosen = fill(timeline);
        const QRgb other = fill(plain);
        QVERIFY(chosen != other);
        clickOn(plain);
        QTRY_VERIFY(plain->isChecked() && !timeline->isChecked());
        QCOMPARE(fill(plain), chosen);
        QCOMPARE(fill(timeline), other);
    }

    // The day steps are chevrons, the previous day's pointing right and the next day's left (right
    // to left), not the page's back arrow with its shaft.
    void dayStepsAreOppositeChevrons() {
        openScreen();
        // Collects the columns of the icon's middle row that are clearly painted, with an alpha
        // above 64 of 255. In a 24 by 24 image that is row 12, where a chevron shows just its tip
        // and an arrow would show its shaft.
        const auto inkAtMiddleRow = [this](const char* name) {
            const QImage icon = button(name)->icon().pixmap(QSize(24, 24)).toImage();
            QList<int> columns;
            for (int x = 0; x < icon.width(); ++x) {
                if (qAlpha(icon.pixel(x, icon.height() / 2)) > 64) {
                    columns << x;
                }
            }
            return columns;
        };
        const QList<int> previous = inkAtMiddleRow("previousDayButton");
        const QList<int> next = inkAtMiddleRow("nextDayButton");
        QVERIFY(!previous.isEmpty() && !next.isEmpty());
        // Columns were collected from left to right, so the last minus the first is the width of
        // the ink: 15 and 16 give 1, while a shaft from 5 to 19 gives 14. Which side of column 12,
        // the middle, the tip lies on then gives the direction.
        QVERIFY2(previous.constLast() - previous.constFirst() < 4, "a chevron's tip, not an arrow's shaft");
        QVERIFY2(next.constLast() - next.constFirst() < 4, "a chevron's tip, not an arrow's shaft");
        QVERIFY2(previous.constFirst() > 12, "the previous day's chevron points right");
        QVERIFY2(next.constLast() < 12, "the next day's chevron points left");
    }

    // A note is shown as typed, outer spaces included, hence the two spaces after the colon. A
    // note of spaces alone counts as no note, and the amount is then the last line.
    void detailsLines_data() {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("note") << " رنگ روشن "
                              << "یادداشت:  رنگ روشن ";
        QTest::newRow("no note") << ""
                                 << "مبلغ نوبت: 300,000 تومان";
        QTest::newRow("spaces only") << "   "
                                     << "مبلغ نوبت: 300,000 تومان";
    }
    void detailsLines() {
        QFETCH(QString, note);
        QFETCH(QString, lastLine);
        addRow(on(kToday, "14:00"), "no_show", note);
        // The day is asked for from its own midnight to the next. lines works from the row alone,
        // so this test opens no page.
        const Row row =
            AppointmentBook(db()).appointments(kToday.startOfDay(), kToday.addDays(1).startOfDay()).value(0);
        const QStringList lines = AppointmentDetailsDialog::lines(row);
        // 15:00 is 14:00 plus the row's hour, and the second line is an empty separator. What
        // stands between these five lines and the last one is left unchecked.
        QCOMPARE(lines.mid(0, 5), (QStringList{"1404/01/05 • 14:00 تا 15:00", "", "خدمات ثبتشده: کوتاهی",
                                               "پرسنل: نیلو", "وضعیت: عدم مراجعه"}));
        QCOMPARE(lines.constLast(), lastLine);
    }

    void stepsByCalendarDay_data() {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("nextText");
        QTest::addColumn<QString>("afterNextText");
        // Tehran moved its clocks forward at midnight into 1400/01/02 (2021-03-22): that day lasted
        // 23 hours, so steps of 24 hours from its midnight would skip a date back.
        QTest::newRow("plain days") << QDate(2025, 3, 25) << "1404/01/06"
                                    << "1404/01/07";
        QTest::newRow("over the clock change") << QDate(2021, 3, 21) << "1400/01/02"
                                               << "1400/01/03";
        // In Tehran 2021-09-21 lasted 25 hours, as the clocks went back at its end. 24 hours from
        // its midnight is 23:00 on the same date, so a step by hours would stand still; a step by
        // date gives 1400/06/31.
        QTest::newRow("over the clock going back") << QDate(2021, 9, 21) << "1400/06/31"
                                                   << "1400/07/01";
    }
    void stepsByCalendarDay() {
        QFETCH(QDate, start);
        QFETCH(QString, nextText);
        QFETCH(QString, afterNextText);
        // The middle one of the three days has the only appointment, so the first step has to find
        // one card and the second the empty sentence.
        addRow(on(start.addDays(1), "23:30"));
        openScreen(start);
        clickOn(button("nextDayButton"));
        // Compared without waiting: the click is expected to change the day at once, and only the
        // cards come later.
        QCOMPARE(dayText(), nextText);
        QTRY_COMPARE(cardCount(), 1);  // the whole day is read, its last half hour too
        clickOn(button("nextDayButton"));
        QCOMPARE(dayText(), afterNextText);
        QTRY_COMPARE(list()->message(), AppointmentsScreen::emptySentence());
        // Two steps back have to undo two steps forward exactly, across the clock change as well.
        clickOn(button("previousDayButton"));
        clickOn(button("previousDayButton"));
        QCOMPARE(m_screen->day(), start);
    }

    // Another day opens at its top, as a new calendar range does; the same day read again keeps the
    // place the desk scrolled to.
    void anotherDayOpensAtItsTop_data() {
        // The counts follow from the loops in the test: today gets 15 rows (08:00 to 22:00),
        // tomorrow 14 and yesterday 13, and one more for today makes 16. All differ, so the count
        // alone tells that the awaited cards have arrived.
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("cards");
        QTest::addColumn<bool>("top");
        QTest::newRow("next day") << "next" << 14 << true;
        QTest::newRow("previous day") << "previous" << 13 << true;
        QTest::newRow("the same day read again") << "again" << 16 << false;
    }
    void anotherDayOpensAtItsTop() {
        QFETCH(QString, step);
        QFETCH(int, cards);
        QFETCH(bool, top);
        for (int hour = 8; hour < 23; ++hour) {
            addRow(QDateTime(kToday, QTime(hour, 0)));
        }
        for (int hour = 8; hour < 22; ++hour) {
            addRow(QDateTime(kToday.addDays(1), QTime(hour, 0)));
        }
        for (int hour = 8; hour < 21; ++hour) {
            addRow(QDateTime(kToday.addDays(-1), QTime(hour, 0)), "done");
        }
        openScreen();
        QTRY_COMPARE(cardCount(), 15);
        QScrollBar* bar = view()->verticalScrollBar();
        // The list has to overflow. Otherwise the maximum is 0, and finding the bar at 0 later
        // would prove nothing.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        const int scrolled = bar->value();
        if (step == "again") {
            // This card sorts to the end and makes the list longer, yet the bar must keep its old
            // value and not follow the new maximum.
            addRow(on(kToday, "23:00"));
            m_screen->refreshIfShown();
        } else {
            clickOn(button(step == "next" ? "nextDayButton" : "previousDayButton"));
        }
        QTRY_COMPARE(cardCount(), cards);
        QCOMPARE(bar->value(), top ? 0 : scrolled);
    }

    void yesterdayLayout() {
        // The appointment runs from 23:59 yesterday to 00:59 today but belongs to yesterday alone.
        // Today's list has to be empty after the step, so a day is filled by start and not by
        // overlap.
        addRow(on(kToday.addDays(-1), "23:59"), "done");
        openScreen(kToday.addDays(-1));
        QCOMPARE(dayText(), QString("1404/01/04"));
        QVERIFY(pastLayout());
        QCOMPARE(m_screen->findChild<QLabel*>("pastDayHint")->text(), AppointmentsScreen::pastDaySentence());
        QTRY_COMPARE(cardCount(), 1);
        // Eight entries are the four statuses, the separator and the three actions, so a past day
        // keeps the full menu.
        QCOMPARE(view()->model()->index(0, 0).data(TileListModel::MenuLabelsRole).toStringList().size(), 8);
        clickOn(button("nextDayButton"));
        QVERIFY(todayLayout());
        QTRY_COMPARE(list()->message(), AppointmentsScreen::emptySentence());
    }

    void switchesAtMidnightOnlyWhileShown() {
        // Replaces the 10:00 from init, so that moving the clock by one minute puts the shown day
        // into the past.
        Clock::setFixed(on(kToday, "23:59"));
        addRow(on(kToday, "22:00"));
        openScreen();
        QVERIFY(todayLayout());
        QTRY_COMPARE(cardCount(), 1);
        // Made after the first card has arrived, so that signals from the first read are not
        // counted.
        QSignalSpy shown(view()->model(), &QAbstractItemModel::dataChanged);

        // Under another page the refresh leaves the screen alone.
        Clock::setFixed(on(kToday.addDays(1), "00:00"));
        startTaskOn(m_navigator->push(new QWidget));
        QTRY_VERIFY(!m_screen->isVisible());
        m_screen->refreshIfShown();
        // Lets database work finish, so that the zero below means that no new data came and not
        // that it was still on its way.
        QVERIFY(databaseSettled());
        // isVisibleTo asks whether the label would show if the page did. isVisible would be false
        // here in any case, because the page is covered.
        QCOMPARE(m_screen->findChild<QLabel*>("pastDayHint")->isVisibleTo(m_screen), false);
        QCOMPARE(shown.count(), 0);

        m_navigator->pop();
        QTRY_VERIFY(m_screen->isVisible());
        m_screen->refreshIfShown();
        QVERIFY(pastLayout());
        QCOMPARE(dayText(), QString("1404/01/05"));
        QTRY_VERIFY(shown.count() > 0);  // read again
    }

    void bookingAppearsOnTheDay() {
        openScreen();
        QTRY_COMPARE(list()->message(), AppointmentsScreen::emptySentence());
        clickOn(button("newAppointmentButton"));
        NewAppointmentScreen* form = nullptr;
        // The assignment in the extra parentheses runs again on each poll, so form is set by the
        // time the check passes.
        QTRY_VERIFY((form = qobject_cast<NewAppointmentScreen*>(m_navigator->currentPage())));
        QCOMPARE(form->date(), kToday);
        QTRY_VERIFY(!form->isLoading());
        clickOn(form->customerTile());
        CustomerSearchPage* search = nullptr;
        QTRY_VERIFY((search = qobject_cast<CustomerSearchPage*>(m_navigator->currentPage())));
        QListView* customers = search->list();
        QTRY_VERIFY(!search->isSearching());
        // Item views take mouse events on their viewport, and visualRect is in the viewport's
        // coordinates. Row 0 is the one customer that init adds.
        QTest::mouseClick(customers->viewport(), Qt::LeftButton, {},
                          customers->visualRect(customers->model()->index(0, 0)).center());
        QTRY_COMPARE(m_navigator->currentPage(), static_cast<QWidget*>(form));
        form->serviceBox()->setCurrentIndex(0);
        // This name is neither the first in the box nor the first added, so finding it on the card
        // at the end proves that the choice was kept and not a default.
        form->staffBox()->setCurrentIndex(form->staffBox()->findText("شیما"));
        // The start times depend on the service and staff chosen just before, so the boxes are
        // used only after loading has ended.
        QTRY_VERIFY(!form->isSlotsLoading() && !form->startBoxes().isEmpty());
        StartTimeBox* box = form->startBoxes().value(6);  // 12:00
        QCOMPARE(box->start(), on(kToday, "12:00"));
        clickOn(box);
        QTRY_VERIFY(form->saveButton()->isEnabled());
        clickOn(form->saveButton());
        QTRY_COMPARE(m_navigator->currentPage(), static_cast<QWidget*>(m_screen));
        QTRY_COMPARE(tileTitles(m_screen), QStringList{"مریم • کوتاهی"});
        QCOMPARE(tileSubtitle(m_screen, "مریم • کوتاهی"), QString("شیما"));
    }

    void leavingTheFormChangesNothing() {
        openScreen();
        QTRY_COMPARE(list()->message(), AppointmentsScreen::emptySentence());
        clickOn(button("newAppointmentButton"));
        QTRY_VERIFY(qobject_cast<NewAppointmentScreen*>(m_navigator->currentPage()));
        m_navigator->pop();
        QTRY_COMPARE(m_navigator->currentPage(), static_cast<QWidget*>(m_screen));
        // Counted in the table itself, so a row saved without a card to show for it would be found
        // too.
        QCOMPARE(sql().rawQueryValue("SELECT COUNT(*) FROM appointments").toInt(), 0);
    }

    void freeTimesFollowTheLatestStaffChoice() {
        // Shima is off all day; Ava is booked from 12:00 to 20:00.
        StaffRoster(db()).addStaffTimeOff(m_shima, kToday.startOfDay(), kToday.addDays(1).startOfDay(), {});
        AppointmentBook(db()).addAppointment(m_maryam, m_ava, m_cut, on(kToday, "12:00"), on(kToday, "20:00"),
                                             {});
        openScreen();
        clickOn(button("freeTimesButton"));
        auto* dialog = waitForDialog<FreeTimesDialog>(m_screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("زمانهای آزاد • 1404/01/05"));
        QComboBox* staff = dialog->staffBox();
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(staff->currentText(), QString("آوا"));  // staff by name: آوا, شیما, نیلو
        // The service takes an hour. 11:00 ends at 12:00, just as the booking starts, and fits;
        // 11:30 would run until 12:30 and does not. 20:00 starts as the booking ends. 10:00, the
        // pinned present, is not offered.
        QCOMPARE(dialog->freeTimes(), (QStringList{"10:30", "11:00", "20:00"}));

        // Two quick choices: only the second one's answer is shown.
        staff->setCurrentIndex(staff->findText("نیلو"));
        staff->setCurrentIndex(staff->findText("شیما"));
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(staff->currentText(), QString("شیما"));
        QCOMPARE(dialog->freeTimes(), QStringList());
        QCOMPARE(dialog->findChild<PlaceholderView*>("freeTimesPlaceholder")->message(),
                 FreeTimesDialog::emptySentence());
        dialog->reject();
    }

    void freeTimesNeedStaffAndService() {
        // The service stays in the catalogue, so a lack of active staff is enough to bring the
        // message in place of the dialog.
        StaffRoster(db()).setStaffActive(m_nilo, false);
        StaffRoster(db()).setStaffActive(m_shima, false);
        StaffRoster(db()).setStaffActive(m_ava, false);
        openScreen();
        clickOn(button("freeTimesButton"));
        QTRY_COMPARE(currentSnackBarText(m_screen), QString("ابتدا پرسنل و خدمت تعریف کنید."));
        QVERIFY(!m_screen->findChild<FreeTimesDialog*>());
    }

    void historyListOpensTheDay() {
        addRow(on(kToday.addDays(-1), "09:00"), "cancelled");
        // Being local, this navigator is gone before cleanup resets the database. m_screen is not
        // set in this test, so the helpers that use it are out of reach.
        Navigator navigator;
        AppointmentDayHistory* history = showYesterdaysHistory(navigator);
        QTRY_COMPARE(tileTitles(history), QStringList{"09:00 تا 10:00 • مریم"});
        QCOMPARE(tiles(history)[0]->subtitle(), QString("کوتاهی\nنیلو • لغو شده"));
        // The button inside the tile opens the whole day, whereas a click on the tile itself opens
        // the details.
        clickOn(tiles(history)[0]->findChild<QWidget*>("openDayButton"));
        AppointmentsScreen* day = nullptr;
        QTRY_VERIFY((day = qobject_cast<AppointmentsScreen*>(navigator.currentPage())));
        QCOMPARE(day->day(), kToday.addDays(-1));
        navigator.pop();
        QTRY_COMPARE(navigator.currentPage(), static_cast<QWidget*>(history));
    }

    // A past appointment's details lead to its customer's profile.
    void historyDetailsOpenTheCustomerProfile() {
        addRow(on(kToday.addDays(-1), "09:00"), "done");
        Navigator navigator;
        AppointmentDayHistory* history = showYesterdaysHistory(navigator);
        QTRY_COMPARE(tiles(history).size(), 1);
        clickOn(tiles(history)[0]);
        auto* details = waitForDialog<AppointmentDetailsDialog>(history);
        QVERIFY(details);
        details->acceptButton()->click();
        CustomerProfileScreen* profile = nullptr;
        QTRY_VERIFY((profile = qobject_cast<CustomerProfileScreen*>(navigator.currentPage())));
    }

    void pastBookingDay_data() {
        QTest::addColumn<QDateTime>("day");
        QTest::addColumn<bool>("past");
        // Today's midnight lies ten hours before the pinned 10:00 and still is not past, so the
        // comparison goes by calendar day and not by moment. One minute earlier, at 23:59
        // yesterday, the answer changes.
        QTest::newRow("today's midnight") << kToday.startOfDay() << false;
        QTest::newRow("later today") << on(kToday, "23:59") << false;
        QTest::newRow("tomorrow") << kToday.addDays(1).startOfDay() << false;
        QTest::newRow("23:59 yesterday") << on(kToday.addDays(-1), "23:59") << true;
    }
    void pastBookingDay() {
        QFETCH(QDateTime, day);
        QFETCH(bool, past);
        QCOMPARE(isPastBookingDay(day), past);
    }

private:
    // Holds the task of the page pushed last. emplace destroys the one held before, so only one is
    // kept at a time.
    std::optional<QCoro::Task<QVariant>> m_pushed;
    void startTaskOn(QCoro::Task<QVariant> task) { m_pushed.emplace(std::move(task)); }
};

VYR_TEST_MAIN(AppointmentsScreenTest)
#include "tst_appointments_screen.moc"
