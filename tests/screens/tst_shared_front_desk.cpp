#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "core/clock.h"
#include "data/booking_import.h"
#include "data/settings.h"
#include "data/sql/sql_database.h"
#include "data/staff_records.h"
#include "platform/fake_native_channel.h"
#include "screens/booking/online_booking_screen.h"
#include "screens/front_desk/calendar_overview_screen.h"
#include "screens/front_desk/staff_time_off_screen.h"
#include "screens/home/home_screen.h"
#include "screens/home/module_grid.h"
#include "services/automatic_booking_sync_service.h"
#include "services/change_counter.h"
#include "services/mode_context.h"
#include "services/shared/booking_push_service.h"
#include "support/money_fixture.h"
#include "support/screen_driver.h"
#include "support/shared_account_fixture.h"
#include "support/test_main.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"

namespace {

const QDateTime kNow(QDate(2025, 6, 1), QTime(12, 0));
const QString kReviews = BookingSettingKey::paymentReviews;
const QString kThreeEntries = R"([{"id":"a"},{"id":"b","status":"payment_review"},{"id":"c"}])";

QString today(const QString& time) {
    return "2025-06-01T" + time + ":00.000";
}

}  // namespace

// The front desk on the shared account's data, against the fake shared-account API: the home page's
// review card, its booking sync and push channel, its grid, and the reload of the screens when the
// account's data changed on the server.
class SharedFrontDeskTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PinnedClock> m_clock;
    std::unique_ptr<SharedModeRig> m_rig;
    std::shared_ptr<SqlDatabase> m_database;
    std::unique_ptr<MoneySeed> m_seed;
    std::unique_ptr<Navigator> m_navigator;
    FakeNativeChannel m_push;  // the native side of the push channel, where a test puts one

    AppDatabase& store() { return m_rig->context.store(); }
    AutomaticBookingSyncService& sync() { return m_rig->context.bookingSync(); }
    template <class Screen>
    Screen* show(Screen* screen, int width = 1180) {
        m_navigator->replaceAll(screen);
        m_navigator->resize(width, 700);
        m_navigator->show();
        return QTest::qWaitForWindowExposed(m_navigator.get(), kWaitMs) ? screen : nullptr;
    }
    // What the session watch does when the server's data revision moved.
    void serverDataChanged() {
        m_rig->context.sharedRevision().publish();
        m_rig->context.bookingSyncRevision().publish();
    }
    ListTile* reviewCard(HomeScreen* home) { return home->findChild<ListTile*>("reviewCard"); }
    QList<ListTile*> todayLines(HomeScreen* home) { return home->findChildren<ListTile*>("todayLine"); }

private slots:
    void init() {
        m_clock = std::make_unique<PinnedClock>(kNow);
        m_rig = std::make_unique<SharedModeRig>();
        m_rig->signIn(
            Json{{"authenticated", true}, {"phone", "09121234567"}, {"storage_epoch", std::string(32, 'e')}});
        m_database = store().database();
        m_seed = std::make_unique<MoneySeed>(*m_database);
        m_navigator = std::make_unique<Navigator>();
    }
    void cleanup() {
        m_navigator.reset();
        BookingPushChannel::instance().setNative(nullptr);
        QTRY_VERIFY(!sync().isRunning());
        m_seed.reset();
        m_database.reset();
        m_rig.reset();
        m_clock.reset();
    }

    // The review card counts the entries of the stored review list after each sync change, and the
    // page reads its figures again; a value that does not read as a list leaves both as they were.
    void reviewCard_data() {
        QTest::addColumn<QString>("stored");  // after the sync change; empty: the row is gone
        QTest::addColumn<int>("count");
        QTest::newRow("three entries") << kThreeEntries << 3;
        QTest::newRow("empty list") << "[]" << 0;
        QTest::newRow("missing row") << "" << 0;
        QTest::newRow("not JSON") << "[{broken" << 2;
        QTest::newRow("not a list") << R"({"id":"a"})" << 2;
    }
    void reviewCard() {
        QFETCH(QString, stored);
        QFETCH(int, count);
        SalonSettings(store()).saveSetting(kReviews, R"([{"id":"x"},{"id":"y"}])");
        auto* home = new HomeScreen;
        QSignalSpy read(home, &HomeScreen::reviewsRead);
        QVERIFY(show(home));
        QTRY_COMPARE(read.size(), 1);
        QCOMPARE(home->reviewCount(), 2);
        QVERIFY(reviewCard(home)->isVisible());
        QVERIFY(!home->findChild<ListTile*>("localInfo"));
        QTRY_VERIFY(home->findChild<QLabel*>("todayEmpty"));

        if (stored.isEmpty()) {
            m_seed->db().deleteRows("app_settings", "key = ?", {kReviews});
        } else {
            SalonSettings(store()).saveSetting(kReviews, stored);
        }
        m_seed->appointment(m_seed->customer("Sara"), m_seed->staff("Nazi"), today("15:00"), "reserved", 0);
        m_rig->context.bookingSyncRevision().publish();
        QTRY_COMPARE(read.size(), 2);
        QCOMPARE(home->reviewCount(), count);
        QCOMPARE(reviewCard(home)->isVisible(), count > 0);
        if (count > 0) {
            QCOMPARE(reviewCard(home)->title(),
                     QString::number(count) + " درخواست رزرو یا اعلام واریز نیازمند بررسی است");
        }
        if (count != 2) {
            QTRY_COMPARE(todayLines(home).size(), 1);
        }
    }

    // The data changed on the server: the home page reads its list again, keeping the old one on
    // screen meanwhile; the calendar and the staff time off read theirs again.
    void serverChangeReloadsTheScreens() {
        const qint64 sara = m_seed->customer("Sara");
        const qint64 nazi = m_seed->staff("Nazi");
        m_seed->appointment(sara, nazi, today("10:00"), "reserved", 0);
        HomeScreen* home = show(new HomeScreen);
        QVERIFY(home);
        QTRY_COMPARE(todayLines(home).size(), 1);
        home->refresh();
        QCOMPARE(todayLines(home).size(), 1);
        QVERIFY(!home->findChild<QWidget*>("todayProgress"));
        m_seed->appointment(sara, nazi, today("16:00"), "reserved", 0);
        serverDataChanged();
        QTRY_COMPARE(todayLines(home).size(), 2);

        auto* calendar = show(new CalendarOverviewScreen, 900);
        QVERIFY(calendar);
        QTRY_COMPARE(calendar->findChildren<QToolButton*>("dayHeader").size(), 1);
        m_seed->appointment(sara, nazi, "2025-06-03T10:00:00.000", "reserved", 0);
        serverDataChanged();
        QTRY_COMPARE(calendar->findChildren<QToolButton*>("dayHeader").size(), 2);

        StaffRoster(store()).addStaffTimeOff(nazi, kNow, kNow.addSecs(3600), "");
        auto* timeOff = show(new StaffTimeOffScreen, 900);
        QVERIFY(timeOff);
        QTRY_COMPARE(tileTitles(timeOff).size(), 1);
        StaffRoster(store()).addStaffTimeOff(nazi, kNow.addDays(1), kNow.addDays(1).addSecs(3600), "");
        serverDataChanged();
        QTRY_COMPARE(tileTitles(timeOff).size(), 2);
    }

    // The staff list of the time off is open while another device changes the account: a time off
    // added leaves the drop-down as it is, a member added fills it anew. Either way it stays open on
    // the member the user stands on, and Enter takes that member.
    void staffListStaysOpenThroughAServerChange_data() {
        QTest::addColumn<QString>("added");  // "time off", or a member's name
        QTest::addColumn<bool>("refilled");
        QTest::newRow("a time off") << "time off" << false;
        QTest::newRow("a member listed before") << "Ali" << true;
    }
    void staffListStaysOpenThroughAServerChange() {
        QFETCH(QString, added);
        QFETCH(bool, refilled);
        const qint64 mina = m_seed->staff("Mina");  // listed first: the member shown
        const qint64 nazi = m_seed->staff("Nazi");
        for (int day = 1; day <= 2; ++day) {
            StaffRoster(store()).addStaffTimeOff(nazi, kNow.addDays(day), kNow.addDays(day).addSecs(3600),
                                                 "");
        }
        auto* timeOff = show(new StaffTimeOffScreen, 900);
        QVERIFY(timeOff);
        auto* box = timeOff->findChild<QComboBox*>("staffBox");
        QTRY_COMPARE(box->count(), 2);
        QVERIFY(waitUntilActive(m_navigator.get()));
        box->showPopup();
        QTRY_VERIFY(box->view()->isVisible());
        box->view()->setCurrentIndex(box->model()->index(1, 0));
        QSignalSpy removed(box->model(), &QAbstractItemModel::rowsRemoved);

        if (refilled) {
            m_seed->staff(added);
        } else {
            StaffRoster(store()).addStaffTimeOff(mina, kNow, kNow.addSecs(3600), "");
        }
        serverDataChanged();
        if (refilled) {
            QTRY_COMPARE(box->count(), 3);
        } else {
            QTRY_COMPARE(tileTitles(timeOff).size(), 1);
        }
        QVERIFY(box->view()->isVisible());
        QCOMPARE(box->view()->currentIndex().data().toString(), QString("Nazi"));
        QCOMPARE(removed.isEmpty(), !refilled);
        QTest::keyClick(box->view()->window()->windowHandle(), Qt::Key_Return);
        QTRY_VERIFY(!box->view()->isVisible());
        QCOMPARE(box->currentText(), QString("Nazi"));
        QTRY_COMPARE(tileTitles(timeOff).size(), 2);
    }

    // The periodic booking sync runs while a home page is on the shell: choosing the home page again
    // keeps it, another destination stops it. A new push token asks for a sync only meanwhile.
    void bookingSyncFollowsTheHomePage() {
        AutomaticBookingSyncService::Timing timing;
        timing.soonDelay = std::chrono::hours(1);
        sync().setTiming(timing);
        QVERIFY(show(new HomeScreen));
        QVERIFY(sync().isStarted());
        QPointer<QWidget> first = m_navigator->currentPage();
        m_navigator->replaceAll(new HomeScreen);
        QTRY_VERIFY(!first);
        QVERIFY(sync().isStarted());
        BookingPushChannel::instance().receive("tokenChanged");
        QVERIFY(sync().isRunRequested());

        QPointer<QWidget> second = m_navigator->currentPage();
        m_navigator->replaceAll(new CalendarOverviewScreen);
        QTRY_VERIFY(!second);
        QVERIFY(!sync().isStarted());
        QVERIFY(!sync().isRunRequested());
        BookingPushChannel::instance().receive("tokenChanged");
        QVERIFY(!sync().isRunRequested());

        m_navigator->replaceAll(new HomeScreen);
        QVERIFY(sync().isStarted());
    }

    // Opened from a booking push, the home page syncs and then opens online booking above it.
    void pushInboxOpensOnlineBooking() {
        m_push.setHandler("consumeOpenInbox", [](const QVariant&) { return QVariant(true); });
        BookingPushChannel::instance().setNative(&m_push);
        QVERIFY(show(new HomeScreen));
        QTRY_VERIFY(qobject_cast<OnlineBookingScreen*>(m_navigator->currentPage()));
        QCOMPARE(m_navigator->depth(), 2);
    }

    void sharedModuleGrid_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("1000") << 1000 << 3;
        QTest::newRow("700") << 700 << 2;
    }
    void sharedModuleGrid() {
        QFETCH(int, width);
        QFETCH(int, columns);
        HomeScreen* home = show(new HomeScreen, width);
        QVERIFY(home);
        clickOn(home->findChild<ListTile*>("moduleHeader"));
        QTRY_VERIFY(home->moduleGrid()->isVisible());
        QCOMPARE(home->moduleGrid()->columns(), columns);
        const QList<QToolButton*>& tiles = home->moduleGrid()->tiles();
        QTRY_COMPARE(tiles.at(columns - 1)->y(), tiles.first()->y());
        QVERIFY(tiles.at(columns)->y() > tiles.first()->y());
        QVERIFY(tiles.first()->width() <= ModuleGrid::kSharedTileWidth);
        QCOMPARE(tiles.first()->height(), ModuleGrid::kSharedTileHeight);
        QCOMPARE(tiles.at(columns)->y(), ModuleGrid::kSharedTileHeight + ModuleGrid::kGap);
    }
};

VYR_TEST_MAIN(SharedFrontDeskTest)
#include "tst_shared_front_desk.moc"
