/*
 * Drives two Qt screens through their own widgets and checks each result both on screen and in the
 * store behind it. The tests fill combo boxes, check boxes and dialogs, press buttons by their
 * Persian text, and then read back through SalonSettings or StaffRoster. Screens answer after the
 * event loop has run, so a QTRY wait on a snack bar, title or list comes before the plain checks
 * that rely on it. Rows a screen should find at opening are seeded before it is shown.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/formatters.h"
#include "data/booking_availability.h"
#include "data/settings.h"
#include "data/staff_records.h"
#include "screens/front_desk/operations_settings_screen.h"
#include "screens/front_desk/staff_time_off_screen.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/test_main.h"
#include "ui/app_bar.h"
#include "ui/dialogs.h"
#include "ui/snack_bar.h"
#include "ui/tile_list.h"
#include "ui/time_picker.h"

namespace {
const QDateTime kNow(QDate(2025, 6, 1), QTime(12, 0));  // a Sunday
}  // namespace

// The opening hours and the staff time off, the two screens that bound the booking grid.
class FrontDeskSettingsScreensTest : public QObject {
    Q_OBJECT

private:
    // Qt Test runs init and cleanup around every test function and every data row, so each one
    // gets its own SeededScreen.
    std::unique_ptr<SeededScreen> m_salon;

    // Builds a new screen on each call, so a second call within a test shows stored values, not
    // leftovers in old widgets. Gives null when the screen could not be shown.
    OperationsSettingsScreen* openHours() {
        auto* screen = new OperationsSettingsScreen;
        if (!m_salon->show(screen, 900)) {
            return nullptr;
        }
        return screen;
    }
    Row storedHours() { return SalonSettings(m_salon->store()).businessHours(); }

private slots:
    void init() { m_salon = std::make_unique<SeededScreen>(kNow); }
    void cleanup() { m_salon.reset(); }

    void hoursSavedAndReadBack() {
        OperationsSettingsScreen* screen = openHours();
        QVERIFY(screen);
        auto* opening = screen->findChild<QComboBox*>("openingHour");
        QTRY_VERIFY(opening->isVisible());
        QCOMPARE(screen->openingHour(), 9);  // nothing stored yet
        QCOMPARE(screen->closingHour(), 21);
        QVERIFY(screen->closedWeekdays().isEmpty());

        // Index and hour coincide in these combo boxes: index 10 reads back as hour 10, and 19 as
        // 19.
        opening->setCurrentIndex(10);
        screen->findChild<QComboBox*>("closingHour")->setCurrentIndex(19);
        screen->findChild<QCheckBox*>("weekday5")->click();  // جمعه
        screen->findChild<QCheckBox*>("weekday2")->click();  // سهشنبه
        QCOMPARE(screen->findChild<QCheckBox*>("weekday5")->text(), QString("جمعه"));
        clickButton(screen, "ذخیره تنظیمات");
        QTRY_COMPARE(currentSnackBarText(screen), QString("ساعات کاری ذخیره و با رزرو آنلاین همگام شد."));
        // Day 5 was clicked before day 2, yet the stored text is expected in ascending order.
        QCOMPARE(rowText(storedHours(), u"closed_weekdays"), QString("2,5"));

        screen = openHours();
        QTRY_VERIFY(screen->findChild<QComboBox*>("openingHour")->isVisible());
        QCOMPARE(screen->openingHour(), 10);
        QCOMPARE(screen->closingHour(), 19);
        QCOMPARE(screen->closedWeekdays(), QSet<int>({2, 5}));
    }

    void hoursInTheWrongOrderAreRefused_data() {
        QTest::addColumn<int>("opening");
        QTest::addColumn<int>("closing");
        QTest::newRow("equal") << 10 << 10;
        // Closing must be the larger number within one day, so 22 to 8 is refused just like 10 to
        // 10.
        QTest::newRow("overnight") << 22 << 8;
    }
    void hoursInTheWrongOrderAreRefused() {
        QFETCH(int, opening);
        QFETCH(int, closing);
        const Row before = storedHours();
        OperationsSettingsScreen* screen = openHours();
        QTRY_VERIFY(screen->findChild<QComboBox*>("openingHour")->isVisible());
        screen->findChild<QComboBox*>("openingHour")->setCurrentIndex(opening);
        screen->findChild<QComboBox*>("closingHour")->setCurrentIndex(closing);
        clickButton(screen, "ذخیره تنظیمات");
        QTRY_COMPARE(currentSnackBarText(screen), QString("ساعت پایان باید بعد از ساعت شروع باشد."));
        // Compares the whole row, so a refused save may not change even one column.
        QCOMPARE(storedHours(), before);
    }

    void storedWeekdaysRead() {
        // Empty and non-numeric parts are dropped, order does not matter, and 7 is kept rather
        // than cut off as out of range.
        QCOMPARE(OperationsSettingsScreen::weekdaysFrom("5,,2, x,7"), QSet<int>({2, 5, 7}));
    }

    void noStaffAsksForStaff() {
        auto* screen = new StaffTimeOffScreen;
        QVERIFY(m_salon->show(screen, 900));
        QTRY_COMPARE(screen->findChild<AppBar*>()->title(), QString("مرخصی پرسنل"));
        QVERIFY(screen->findChild<QWidget*>("noStaff")->isVisible());
        QVERIFY(!buttonWithText(screen, "ثبت مرخصی"));
    }

    // A whole day for the second member (an inactive one): listed under that member, from
    // midnight to midnight; a part of a day the wrong way round is refused by the store.
    void timeOffAddedAndShown() {
        m_salon->seed().staff("Nazi");
        const qint64 mina = m_salon->seed().staff("Mina");
        m_salon->seed().db().execute("UPDATE staff SET active = 0 WHERE id = ?", {mina});
        auto* screen = new StaffTimeOffScreen;
        QVERIFY(m_salon->show(screen, 900));
        QTRY_COMPARE(screen->findChild<AppBar*>()->title(), QString("شیفت و مرخصی پرسنل"));
        QTRY_COMPARE(screen->findChild<TileList*>("timeOffList")->message(),
                     StaffTimeOffScreen::emptySentence());

        QVERIFY(clickButton(screen, "ثبت مرخصی"));
        FormDialog* dialog = waitForDialog(screen);
        QVERIFY(dialog);
        auto* member = dialog->findChild<QComboBox*>("timeOffStaff");
        // Picked by name, so the test does not depend on where the dialog lists an inactive
        // member.
        member->setCurrentIndex(member->findText("Mina"));
        typeText(dialog->findChild<QLineEdit*>("timeOffNote"), "  سفر  ");
        clickButton(dialog, "ثبت");
        // Saving moves the screen to the member chosen in the dialog, which is why the tiles below
        // are Mina's.
        QTRY_COMPARE(screen->selectedStaff(), std::optional<qint64>(mina));
        QTRY_COMPARE(tileTitles(screen), QStringList{jalaliDate(kNow)});
        // Noon on 1 June becomes 00:00 that day to 00:00 on 2 June, and the note loses its
        // surrounding spaces.
        QCOMPARE(tileSubtitle(screen, jalaliDate(kNow)),
                 "00:00 تا " + jalaliDate(kNow.addDays(1)) + " 00:00 • سفر");
        QCOMPARE(StaffRoster(m_salon->store()).staffTimeOff(mina).size(), 1);

        QVERIFY(clickButton(screen, "ثبت مرخصی"));
        dialog = waitForDialog(screen);
        // The box starts ticked, as the first entry showed; unticking it brings in the start and
        // end times.
        dialog->findChild<QCheckBox*>("wholeDay")->click();
        QVERIFY(clickButton(dialog, "از 09:00"));
        auto* picker = waitForDialog<TimePickerDialog>(screen);
        QVERIFY(picker);
        picker->findChild<QComboBox*>("hour")->setCurrentIndex(21);
        clickButton(picker, "تأیید");
        // The button carries the chosen time, so this wait proves the picker's hour reached the
        // form before it is submitted.
        QTRY_VERIFY(buttonWithText(dialog, "از 21:00"));
        clickButton(dialog, "ثبت");
        QTRY_COMPARE(currentSnackBarText(screen),
                     QString("Invalid argument(s): پایان مرخصی باید بعد از شروع آن باشد."));
        QCOMPARE(StaffRoster(m_salon->store()).staffTimeOff(mina).size(), 1);
    }

    // Another member chosen: till that member's time off comes the list shows only its progress,
    // never the time off of the member before with its delete buttons.
    void anotherMemberShowsOnlyProgressTillRead() {
        const qint64 mina = m_salon->seed().staff("Mina");  // listed first
        m_salon->seed().staff("Nazi");
        StaffRoster(m_salon->store()).addStaffTimeOff(mina, kNow, kNow.addSecs(3600), "");
        auto* screen = new StaffTimeOffScreen;
        QVERIFY(m_salon->show(screen, 900));
        auto* list = screen->findChild<TileList*>("timeOffList");
        QTRY_COMPARE(tileTitles(screen).size(), 1);
        screen->findChild<QComboBox*>("staffBox")->setCurrentIndex(1);
        // A plain QCOMPARE on purpose: progress must show as soon as the index changes, before the
        // event loop delivers the new member's rows.
        QCOMPARE(list->state(), PlaceholderView::State::Progress);
        QTRY_COMPARE(list->message(), StaffTimeOffScreen::emptySentence());
    }

    void timeOffDeletedAtOnce() {
        const qint64 nazi = m_salon->seed().staff("Nazi");
        StaffRoster(m_salon->store()).addStaffTimeOff(nazi, kNow, kNow.addSecs(3600), "");
        auto* screen = new StaffTimeOffScreen;
        QVERIFY(m_salon->show(screen, 900));
        QTRY_COMPARE(tileTitles(screen).size(), 1);
        // One click deletes the row; no confirming dialog is answered here.
        QVERIFY(clickRowButton(screen->findChild<TileList*>("timeOffList")->view(), 0));
        QTRY_COMPARE(screen->findChild<TileList*>("timeOffList")->message(),
                     StaffTimeOffScreen::emptySentence());
        QVERIFY(StaffRoster(m_salon->store()).staffTimeOff(nazi).isEmpty());
    }
};

// The class with Q_OBJECT lives in this .cpp, so its moc output has to be included after the
// definition.
VYR_TEST_MAIN(FrontDeskSettingsScreensTest)
#include "tst_front_desk_settings_screens.moc"
