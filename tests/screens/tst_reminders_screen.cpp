/*
 * Tests the reminders screen against a seeded salon whose clock stands still. A test inserts
 * appointments with reminder rows through the seed, opens the screen, presses a card's buttons and
 * checks the tiles, the snack bar or the links sent out. Links with the sms scheme go to a
 * recorder, so a test can read what the phone's application would have received. Reminders have to
 * be seeded before the screen is opened, and init and cleanup give each test its own salon.
 */
#include <QDesktopServices>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QUrl>

#include "core/formatters.h"
#include "core/iso_time.h"
#include "data/appointments.h"
#include "platform/fake_native_channel.h"
#include "platform/native_channel.h"
#include "screens/commercial/reminders_screen.h"
#include "screens/messaging/salon_sms_screen.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/test_main.h"
#include "support/url_recorder.h"
#include "ui/card_list.h"
#include "ui/dialogs.h"
#include "ui/list_tile.h"
#include "ui/snack_bar.h"

namespace {
// Start times, due times and expected texts are worked out from this one instant, so results do
// not depend on the day of the run.
const QDateTime kNow(QDate(2025, 6, 1), QTime(12, 0));
}  // namespace

class RemindersScreenTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SeededScreen> m_salon;
    RemindersScreen* m_screen = nullptr;
    // Lives as long as the test object, not one test, which is why init empties its list of opened
    // links.
    UrlRecorder m_smsApp{{"sms"}};

    // A reserved appointment at start with its reminder at remindAt; the reminder's id.
    qint64 reminder(const QString& name, const QString& phone, const QDateTime& start, const QDateTime& remindAt) {
        MoneySeed& seed = m_salon->seed();
        const qint64 appointment =
            seed.appointment(seed.customer(name, phone), seed.staff("Nazi"), isoLocalText(start), "reserved", 1000);
        // Inserted as unsent (sent = 0), with remind_at in the same local ISO text as the
        // appointment's start.
        return seed.db().rawInsert(
            "INSERT INTO appointment_reminders(appointment_id, remind_at, channel, sent) VALUES (?, ?, 'manual', 0)",
            {appointment, isoLocalText(remindAt)});
    }
    void openScreen() {
        m_screen = new RemindersScreen;
        QVERIFY(m_salon->show(m_screen, 900));
    }
    // Matches by prefix because a card's title goes on after the name, as in "Sara • کوتاهی مو".
    // The first match wins, so names within a test must not begin alike; null when no card
    // matches.
    QPushButton* buttonOf(const QString& name, const QString& button) {
        for (QWidget* card : m_screen->findChildren<QWidget*>("reminderCard")) {
            if (card->findChild<ListTile*>()->title().startsWith(name)) {
                return card->findChild<QPushButton*>(button);
            }
        }
        return nullptr;
    }
    // Presses "پیامک" of name's reminder and answers the question with answer.
    void sendBy(const QString& name, const QString& answer) {
        clickOn(buttonOf(name, "sendSms"));
        FormDialog* question = waitForDialog(m_screen);
        QVERIFY(question);
        QVERIFY(clickButton(question, answer));
    }

private slots:
    void init() {
        m_salon = std::make_unique<SeededScreen>(kNow);
        m_smsApp.opened.clear();
    }
    void cleanup() { m_salon.reset(); }

    void linesOfAReminder() {
        // Sara starts at 12:10 and her reminder fell due at 11:59, so her card says the time has
        // come. Nika's falls due tomorrow, so hers names that date instead.
        reminder("Sara", "0912", kNow.addSecs(600), kNow.addSecs(-60));
        reminder("Nika", "0935", kNow.addDays(2), kNow.addDays(1));
        openScreen();
        QTRY_COMPARE(tileTitles(m_screen), QStringList({"Sara • کوتاهی مو", "Nika • کوتاهی مو"}));
        // U+2066 and U+2069 isolate the phone number as left-to-right text inside the
        // right-to-left line.
        QCOMPARE(tiles(m_screen).first()->subtitle(),
                 jalaliDate(kNow) + " • 12:10 • \u20660912\u2069\nزمان یادآوری رسیده است");
        QCOMPARE(tiles(m_screen).last()->subtitle(), jalaliDate(kNow.addDays(2)) + " • 12:00 • \u20660935\u2069\nیادآوری برای " +
                                                         jalaliDate(kNow.addDays(1)) + " تنظیم شده");
    }

    // Done is for good: the reminder leaves the list and the automatic reminders do not bring it back.
    void markedDoneLeavesTheListForGood() {
        reminder("Sara", "0912", kNow.addDays(2), kNow.addDays(1));
        openScreen();
        QTRY_COMPARE(tiles(m_screen).size(), 1);
        clickOn(buttonOf("Sara", "markDone"));
        QTRY_COMPARE(m_screen->findChild<CardList*>("remindersList")->message(), RemindersScreen::emptySentence());
        // Run by hand while the appointment is still reserved and two days ahead; the second
        // screen then reads the store afresh instead of showing its already empty list.
        AppointmentBook(m_salon->store()).ensureAutomaticReminders();
        openScreen();
        QTRY_COMPARE(m_screen->findChild<CardList*>("remindersList")->message(), RemindersScreen::emptySentence());
        QVERIFY(AppointmentBook(m_salon->store()).pendingReminders().isEmpty());
    }

    // The SMS application gets the normalised number and the reminder text; sending marks nothing.
    void smsThroughThePhoneApplication() {
        reminder("Sara", "+98 912 123 4567", QDateTime(QDate(2025, 6, 2), QTime(9, 30)), kNow);
        openScreen();
        QTRY_COMPARE(tiles(m_screen).size(), 1);
        sendBy("Sara", "برنامه پیامک گوشی");
        QTRY_COMPARE(m_smsApp.opened.size(), 1);
        const QUrl link = m_smsApp.opened.first();
        QCOMPARE(link.scheme(), QString("sms"));
        QCOMPARE(link.path(), QString("09121234567"));
        // The query is taken fully encoded and decoded once, after mid(5) cuts the parameter name
        // and equals sign before the text.
        QCOMPARE(QUrl::fromPercentEncoding(link.query(QUrl::FullyEncoded).mid(5).toUtf8()),
                 "یادآوری نوبت ژوک: کوتاهی مو، تاریخ 1404/03/12 ساعت 09:30. "
                 "در صورت نیاز به تغییر یا لغو نوبت، لطفاً از پنل رزرو استفاده کنید.");
        QCOMPARE(tiles(m_screen).size(), 1);
    }

    void smsRefused_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("startsInMinutes");
        QTest::addColumn<QString>("message");
        // Each row breaks one condition only: -1 puts the start at 11:59 with a good number, while
        // 60 puts it at 13:00 with a phone of blanks, which counts as none.
        QTest::newRow("started") << "09121234567" << -1 << "زمان این نوبت گذشته است؛ پیام یادآوری ارسال نکنید.";
        QTest::newRow("no phone") << "  " << 60 << "برای این مشتری شماره موبایل ثبت نشده است.";
    }
    void smsRefused() {
        QFETCH(QString, phone);
        QFETCH(int, startsInMinutes);
        QFETCH(QString, message);
        reminder("Sara", phone, kNow.addSecs(startsInMinutes * 60), kNow.addSecs(-3600));
        openScreen();
        QTRY_COMPARE(tiles(m_screen).size(), 1);
        // Clicked directly, not through sendBy, because a refusal comes before the question and
        // sendBy would fail waiting for it.
        clickOn(buttonOf("Sara", "sendSms"));
        QTRY_COMPARE(currentSnackBarText(m_screen), message);
        QVERIFY(!m_screen->findChild<FormDialog*>());
    }

    void invalidNumberAndSalonPanel() {
        // Not blank, so the question still opens; the number is refused only once the phone's
        // application is chosen.
        reminder("Sara", "12345678", kNow.addDays(1), kNow);
        openScreen();
        QTRY_COMPARE(tiles(m_screen).size(), 1);
        sendBy("Sara", "برنامه پیامک گوشی");
        QTRY_COMPARE(currentSnackBarText(m_screen), QString("شماره موبایل معتبر ایران وارد کنید؛ مانند ۰۹۱۲۱۲۳۴۵۶۷."));
        QVERIFY(m_smsApp.opened.isEmpty());

        // The panel opens with the number as typed and first asks for the owner's account.
        FakeNativeChannel channel;
        NativeChannel::setRunning(&channel);
        // Declared after channel, so it runs first on leaving and the global pointer is cleared
        // before the fake is destroyed, even when a check fails.
        const auto unset = qScopeGuard([] { NativeChannel::setRunning(nullptr); });
        sendBy("Sara", "پنل شخصی سالن");
        QTRY_COMPARE(m_salon->navigator()->depth(), 2);
        auto* panel = qobject_cast<SalonSmsScreen*>(m_salon->navigator()->currentPage());
        QVERIFY(panel);
        QCOMPARE(panel->findChild<QPlainTextEdit*>("smsRecipients")->toPlainText(), QString("12345678"));
        QVERIFY(waitForDialog(panel));  // linking the owner's number
        // Closes the panel while the fake channel is still alive; cleanup's later reset then finds
        // nothing to do.
        m_salon.reset();
    }
};

VYR_TEST_MAIN(RemindersScreenTest)
#include "tst_reminders_screen.moc"
