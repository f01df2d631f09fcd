/*
 * Checks how the notification service plans unsent reminders, shows each one at its moment as a
 * desktop balloon and remembers the shown ones, and also tests the timer beneath it and the
 * booking alert. Rows go straight into a scoped database, rescheduleAll() reads them, and a fake
 * channel collects the balloons. Time is pinned: a test moves it with pin() and then calls
 * checkTimers() instead of waiting for hours. The service is one process-wide instance, so what a
 * test planned has to be cancelled before its database and channel go away.
 */
#include <QSignalSpy>
#include <QTest>

#include "core/clock.h"
#include "core/iso_time.h"
#include "data/app_database.h"
#include "data/appointments.h"
#include "data/settings.h"
#include "data/sql/sql_database.h"
#include "platform/fake_native_channel.h"
#include "services/appointment_notification_service.h"
#include "services/booking_notice.h"
#include "services/due_timer.h"
#include "support/money_fixture.h"
#include "support/recording_database_factory.h"
#include "support/scoped_app_database.h"
#include "support/test_main.h"

namespace {
// Local time, since isoLocalText() writes the moments as local text. The hours expected in the
// balloons count from this noon.
const QDateTime kNow(QDate(2025, 6, 1), QTime(12, 0));
using Service = AppointmentNotificationService;
}  // namespace

// QtTest runs init() and cleanup() around every test function and every data row, so no row meets
// the balloons, known ids or reminders of an earlier one.
class AppointmentNotificationsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PinnedClock> m_clock;
    // Shared with the database opened through it, so a test can read the recorded statements while
    // that database is in use.
    std::shared_ptr<RecordingDatabaseFactory> m_recorder;
    std::unique_ptr<ScopedAppDatabase> m_db;
    std::unique_ptr<MoneySeed> m_seed;
    // NativeChannel gets this as a raw pointer, so it must be unregistered before the object is
    // destroyed.
    std::unique_ptr<FakeNativeChannel> m_channel;
    qint64 m_customer = 0;
    qint64 m_staff = 0;

    Service& service() { return Service::instance(); }
    // Moves the pinned time. The old pin is dropped first: a plain assignment would build the new
    // PinnedClock while the old one still lives and destroy the old one after it. Callers follow
    // with checkTimers(), check() or plan() to make the new time count.
    void pin(const QDateTime& moment) {
        m_clock.reset();
        m_clock = std::make_unique<PinnedClock>(moment);
    }
    // An appointment starting at start with one unsent reminder at remindAt; the reminder's id.
    qint64 reminder(const QDateTime& start, const QDateTime& remindAt, const QString& customer = "Sara") {
        // "Sara" is the customer made in init(). Another name adds a new customer on each call, so
        // using it twice gives two people of that name.
        const qint64 customerId = customer == "Sara" ? m_customer : m_seed->customer(customer);
        const qint64 appointment =
            m_seed->appointment(customerId, m_staff, isoLocalText(start), "reserved", 1000);
        // A plain insert into the table; the tests call plan() afterwards so that the service
        // takes the reminder up.
        return m_seed->db().rawInsert(
            "INSERT INTO appointment_reminders(appointment_id, remind_at, channel, sent) VALUES (?, ?, "
            "'manual', 0)",
            {appointment, isoLocalText(remindAt)});
    }
    // rescheduleAll() is asynchronous, so the event loop is kept turning until its future ends.
    // Reminders already due have been shown and recorded by then, which is why tests look at the
    // balloons right after this call.
    void plan() {
        const QFuture<void> planned = service().rescheduleAll();
        QTRY_VERIFY(planned.isFinished());
    }
    // Reads the stored value afresh on each call. nullopt means that there is no row at all, which
    // is not the same as an empty list.
    std::optional<QString> known() { return SalonSettings(m_db->store()).setting(Service::kKnownIdsKey); }
    QStringList balloonTitles() {
        QStringList titles;
        for (const auto& balloon : m_channel->balloons) {
            titles << balloon.title;
        }
        return titles;
    }

private slots:
    // The clock comes first so that the database and the seeds are made under the pinned time. The
    // channel is registered last, when everything else is in place.
    void init() {
        m_clock = std::make_unique<PinnedClock>(kNow);
        m_recorder = std::make_shared<RecordingDatabaseFactory>(std::make_shared<SqliteDatabaseFactory>());
        m_db = std::make_unique<ScopedAppDatabase>(m_recorder);
        m_seed = std::make_unique<MoneySeed>(*m_db->store().database());
        m_channel = std::make_unique<FakeNativeChannel>();
        m_customer = m_seed->customer("Sara", "09121234567");
        m_staff = m_seed->staff("Nazi");
        NativeChannel::setRunning(m_channel.get());
    }
    void cleanup() {
        // Plans are cancelled while the channel and the database still exist. The channel is
        // unregistered before its object dies, and the seed, which is built on the database, goes
        // before the database does.
        service().cancelAll();
        NativeChannel::setRunning(nullptr);
        m_channel.reset();
        m_seed.reset();
        m_db.reset();
        m_recorder.reset();
        m_clock.reset();
    }

    // Due now (its moment passed, the appointment ahead): shown at once, once, and remembered.
    void dueReminderShownOnceAndRemembered() {
        // The appointment starts at 14:05, two hours and five minutes after noon, which is the
        // hour the body must show. Its reminder was due at 11:59.
        const qint64 id = reminder(kNow.addSecs(2 * 3600).addSecs(5 * 60), kNow.addSecs(-60));
        reminder(kNow.addSecs(-60), kNow.addSecs(-3600), "Started");  // its appointment has begun
        plan();
        QCOMPARE(balloonTitles(), QStringList{"یادآوری نوبت Sara"});
        QCOMPARE(m_channel->balloons.first().body, QString("کوتاهی مو • ساعت 14:05"));
        // Only the shown reminder enters the list. The one whose appointment began at 11:59 is
        // neither shown nor recorded.
        QCOMPARE(known(), QString("[%1]").arg(id));
        plan();
        QCOMPARE(m_channel->balloons.size(), 1);
    }

    // Reminders already due show from the planning run's own reading: however many there are, the
    // pending reminders are read once.
    void dueRemindersShowFromOneRead() {
        for (const char* customer : {"Sara", "Mina", "Nazi"}) {
            reminder(kNow.addSecs(3600), kNow.addSecs(-60), customer);
        }
        // Drops the statements of the set-up, so the count below covers the planning run alone.
        m_recorder->clear();
        plan();
        QCOMPARE(m_channel->balloons.size(), 3);
        // The read is recognised by a piece of its SQL. filter() compares text, so rewording that
        // join in the query means changing it here too.
        const QStringList reads =
            m_recorder->callTexts().filter("FROM appointment_reminders r JOIN appointments a");
        QCOMPARE(reads.size(), 1);
    }

    // The runner without its window answers false: nothing is recorded, and a later run shows it.
    void refusedNotifyIsTriedAgain() {
        reminder(kNow.addSecs(3600), kNow.addSecs(-60));
        m_channel->setWindowReady(false);
        plan();
        QVERIFY(m_channel->balloons.isEmpty());
        // If the id were recorded before the channel accepted the balloon, the second run would
        // take the reminder for shown and pass over it.
        QCOMPARE(known(), std::nullopt);
        m_channel->setWindowReady(true);
        plan();
        QCOMPARE(m_channel->balloons.size(), 1);
        QVERIFY(known().has_value());
    }

    void knownIdsFromStoredValue_data() {
        QTest::addColumn<QString>("stored");  // "-": no row
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("no row") << "-" << QList<qint64>{};
        QTest::newRow("not JSON") << "[12," << QList<qint64>{};
        QTest::newRow("not a list") << R"({"12": 1})" << QList<qint64>{};
        // Whole numbers count whether stored as numbers or as text, with spaces around the text
        // ignored: "12", 7 and " 9" give 12, 7 and 9. "x", 2.5, true and null are skipped without
        // spoiling the rest.
        QTest::newRow("mixed entries")
            << R"(["12", "x", 7, 2.5, true, null, " 9"])" << QList<qint64>{12, 7, 9};
    }
    void knownIdsFromStoredValue() {
        QFETCH(QString, stored);
        QFETCH(QList<qint64>, ids);
        const QSet<qint64> read = Service::knownIdsFrom(stored == "-" ? std::nullopt : std::optional(stored));
        QCOMPARE(read, QSet<qint64>(ids.begin(), ids.end()));
    }

    // 301 ids keep the 300 highest, ascending; an unreadable value counts as none and is replaced.
    void knownIdsKeepTheHighest() {
        // The set holds 2 to 301, which is 300 ids. Adding 302 makes 301 and pushes out 2, so the
        // expected text runs from 3 to 302.
        QSet<qint64> ids;
        for (qint64 id = 2; id <= 301; ++id) {
            ids.insert(id);
        }
        QString expected = "[";
        for (qint64 id = 3; id <= 302; ++id) {
            expected += QString::number(id) + (id < 302 ? "," : "]");
        }
        QCOMPARE(Service::knownIdsWith(ids, 302), expected);
        // Adding 1 also makes 301 ids, but 1 is itself the lowest and drops out, leaving 2 to 301.
        // Adding 2 changes nothing, as the set already has it.
        QCOMPARE(Service::knownIdsWith(ids, 1), Service::knownIdsWith(ids, 2));  // the lowest goes at once

        m_seed->setting(Service::kKnownIdsKey, "not json");
        // The reminder's moment equals the pinned time, so this also settles the boundary: a
        // moment that is exactly now is due.
        const qint64 id = reminder(kNow.addSecs(3600), kNow);
        plan();
        QCOMPARE(m_channel->balloons.size(), 1);
        QCOMPARE(known(), QString("[%1]").arg(id));
    }

    // A wait longer than a timer's range goes in steps and never fires before its moment.
    void reminderWeeksAheadNeverFiresEarly() {
        // 40 days are 3,456,000,000 ms, more than the 2,147,483,647 a 32-bit int can hold, so a
        // single timer interval cannot cover the wait.
        const QDateTime remindAt = kNow.addDays(40);
        const qint64 id = reminder(remindAt.addDays(1), remindAt);
        plan();
        QCOMPARE(service().plannedReminders().value(id), remindAt);
        QSignalSpy settled(&service(), &Service::settled);

        pin(remindAt.addSecs(-1));  // the machine woke just before the moment
        service().checkTimers();
        // A check before the moment keeps the reminder planned, so that a later check can still
        // show it.
        QVERIFY(m_channel->balloons.isEmpty());
        QCOMPARE(service().plannedReminders().size(), 1);

        pin(remindAt.addSecs(30));  // ... and just after it
        service().checkTimers();
        QTRY_COMPARE(settled.count(), 1);
        QCOMPARE(balloonTitles(), QStringList{"یادآوری نوبت Sara"});
        QVERIFY(service().plannedReminders().isEmpty());
    }

    // Reminders wait under one timer: each shows at its own moment, those of one moment together.
    void remindersShowAtTheirMoments() {
        const QDateTime first = kNow.addSecs(3600);
        const QDateTime second = kNow.addSecs(2 * 3600);
        reminder(kNow.addDays(1), first);
        reminder(kNow.addDays(1), first, "Mina");
        // Only this id is kept, because it is the one that must remain planned after the first
        // moment.
        const qint64 late = reminder(kNow.addDays(1), second, "Leila");
        plan();
        QCOMPARE(service().plannedReminders().size(), 3);
        QSignalSpy settled(&service(), &Service::settled);

        pin(first);
        service().checkTimers();
        // settled comes once for each reminder, not once for each moment: two here, and three in
        // all after the later one.
        QTRY_COMPARE(settled.count(), 2);
        QStringList titles = balloonTitles();
        // The order of two reminders that share a moment is left open, so the titles are sorted
        // before the comparison.
        titles.sort();
        QCOMPARE(titles, QStringList({"یادآوری نوبت Mina", "یادآوری نوبت Sara"}));
        QCOMPARE(service().plannedReminders().keys(), QList<qint64>{late});

        pin(second);
        service().checkTimers();
        QTRY_COMPARE(settled.count(), 3);
        QCOMPARE(balloonTitles().last(), QString("یادآوری نوبت Leila"));
        QVERIFY(service().plannedReminders().isEmpty());
    }

    // stepMs() is the wait to the next look at the clock: at most kStepMs while 40 days remain,
    // and exactly the rest once that is shorter, here 1500 ms. The moment itself counts as
    // reached, so check() fires right at it.
    void dueTimerSteps() {
        DueTimer timer(kNow.addDays(40));
        QSignalSpy fired(&timer, &DueTimer::fired);
        QVERIFY(timer.stepMs() <= DueTimer::kStepMs);
        pin(kNow.addDays(40).addMSecs(-1500));
        timer.check();
        QCOMPARE(fired.count(), 0);
        QCOMPARE(timer.stepMs(), 1500);
        pin(kNow.addDays(40));
        timer.check();
        QCOMPARE(fired.count(), 1);
    }

    // Switched off or marked done after it was planned: its timer fires and shows nothing, and
    // no new reminder takes its place.
    void closedReminderNeverShows_data() {
        QTest::addColumn<bool>("switchedOff");
        QTest::newRow("switched off") << true;
        QTest::newRow("marked done") << false;
    }
    void closedReminderNeverShows() {
        QFETCH(bool, switchedOff);
        const QDateTime remindAt = kNow.addSecs(3600);
        const qint64 id = reminder(kNow.addDays(1), remindAt);
        plan();
        QVERIFY(service().plannedReminders().contains(id));
        // The row changes after planning and through a separate AppointmentBook, so the reminder
        // is still planned when its moment comes and its state has to be looked up again then.
        AppointmentBook book(m_db->store());
        if (switchedOff) {
            // Switching off goes by appointment, not by reminder, so the appointment's id is taken
            // from the only pending row.
            book.removeAppointmentReminder(
                rowInt(book.pendingReminders().first(), PendingReminderColumn::appointmentId));
        } else {
            book.markReminderSent(id);
        }
        QSignalSpy settled(&service(), &Service::settled);
        pin(remindAt);
        service().checkTimers();
        QTRY_COMPARE(settled.count(), 1);
        // The second argument tells whether a balloon was shown. The signal comes for a closed
        // reminder too, which gives the test something to wait for.
        QCOMPARE(settled.first().at(1).toBool(), false);
        // At this time the reminder would be due at once, so a new run would show it if it still
        // counted as pending.
        plan();
        QVERIFY(service().plannedReminders().isEmpty());
        QVERIFY(m_channel->balloons.isEmpty());
    }

    // A null name or service title gets a general word in its place, while an empty name is kept
    // and leaves the title ending in a space. The hour has two digits, so five past nine reads
    // 09:05.
    void textsOfTheBalloon() {
        const QDateTime start(QDate(2025, 6, 2), QTime(9, 5));
        QCOMPARE(Service::title(Row::of({{"customer_name", QVariant()}})), QString("یادآوری نوبت مشتری"));
        QCOMPARE(Service::title(Row::of({{"customer_name", QString("")}})), QString("یادآوری نوبت "));
        QCOMPARE(Service::body(Row::of({{"service_title", QVariant()}}), start),
                 QString("خدمت • ساعت 09:05"));
    }

    // The booking alert sets the in-app notice whatever becomes of the desktop notification.
    void bookingAlertSetsTheNotice_data() {
        QTest::addColumn<QString>("runner");
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown") << "ready" << true;
        QTest::newRow("no window yet") << "no window" << false;
        QTest::newRow("notify fails") << "fails" << false;
        QTest::newRow("no runner") << "none" << false;
    }
    void bookingAlertSetsTheNotice() {
        QFETCH(QString, runner);
        QFETCH(bool, shown);
        // The balloon can fail in three ways: the channel has no window, its notify call fails, or
        // no channel is registered. Each must come back as false and not as an exception.
        if (runner == "no window") {
            m_channel->setWindowReady(false);
        } else if (runner == "fails") {
            m_channel->failMethod("notify");
        } else if (runner == "none") {
            NativeChannel::setRunning(nullptr);
        }
        BookingNoticeBoard& board = BookingNoticeBoard::instance();
        // The board outlives the test. It is emptied first, to prove that this call sets the
        // notice, and again at the end, to leave none behind.
        board.setNotice(std::nullopt);
        const QString title = "اعلام واریز جدید — نیازمند تأیید";
        const QString body = "Sara • برای بررسی، بخش رزرو آنلاین را باز کنید.";
        QCOMPARE(service().showBookingAlert(title, body), shown);
        QVERIFY(board.notice());
        QCOMPARE(board.notice()->title, title);
        QCOMPARE(board.notice()->body, body);
        QCOMPARE(balloonTitles(), shown ? QStringList{title} : QStringList{});
        board.setNotice(std::nullopt);
    }

    void sharedModePlansNothing() {
        // The first database is closed before the shared-mode one opens. m_seed was built on the
        // first, so nothing is seeded from here on.
        m_db.reset();
        m_db = std::make_unique<ScopedAppDatabase>(nullptr, AppMode::SharedAccount);
        // Checked without turning the event loop: in shared mode the future must already be
        // finished when it is returned.
        QVERIFY(service().rescheduleAll().isFinished());
    }
};

VYR_TEST_MAIN(AppointmentNotificationsTest)
#include "tst_appointment_notifications.moc"
