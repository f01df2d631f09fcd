/*
 * Drives the return campaign screen as a user would, over a seeded database and a set time, and
 * checks what it shows against what it stores. init seeds one due customer; a test adds the rows
 * it needs, calls openScreen, then acts through buttons, keys and dialogs. Results are read from
 * two sides: the screen's labels and state, and the database through value(). Reading and saving
 * end some time after the click that starts them, so the QTRY macros wait for a state or text
 * before plain checks go on. Opened sms links land in m_smsApp, where the tests read them.
 */
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "data/sql/sql_database.h"
#include "data/sql/sqlite_database_factory.h"
#include "screens/campaign/return_campaign_screen.h"
#include "support/failing_database_factory.h"
#include "support/keyboard_walk.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/test_main.h"
#include "support/url_recorder.h"
#include "ui/card_rows.h"
#include "ui/dialogs.h"
#include "ui/focus_keeper.h"
#include "ui/keyboard_policy.h"
#include "ui/long_page.h"
#include "ui/placeholder_view.h"
#include "ui/snack_bar.h"

namespace {
// The 31st, so that stage 30 reaches back to the 1st.
const QDateTime kNow(QDate(2025, 3, 31), QTime(12, 0));
}  // namespace

// Qt Test runs init and cleanup around every test function, and around every row of a _data
// function, so rows share no database. A failed QVERIFY or QCOMPARE only returns from the function
// it stands in: a failure inside openScreen or previewAndAnswer marks the test as failed, but its
// caller still runs on.
class ReturnCampaignScreenTest : public QObject {
    Q_OBJECT

private:
    // Holds the database and the window of the running test. One test replaces it with a fixture
    // built on a failing database.
    std::unique_ptr<SeededScreen> m_salon;
    // The screen of the latest openScreen call; nothing in this class deletes it. A test that
    // opens the screen twice must look up its widgets again.
    ReturnCampaignScreen* m_screen = nullptr;
    // Lives as long as the test object, not one test, so init has to clear what an earlier test
    // opened.
    UrlRecorder m_smsApp{{"sms"}};

    SqlDatabase& db() { return m_salon->seed().db(); }
    // Gives the first value as text, so numbers are compared as strings such as "0". A NULL or a
    // missing row gives an empty string, which fails a comparison with any expected text.
    QString value(const QString& sql) { return db().rawQueryValue(sql).toString(); }
    // Seed before calling this: it returns once the first reading has ended, so rows added later
    // need a refresh or another stage to be seen. A failed reading also ends the loading, which
    // the failing database test relies on.
    void openScreen() {
        m_screen = new ReturnCampaignScreen;
        QVERIFY(m_salon->show(m_screen, 1000));
        QTRY_VERIFY(!m_screen->isLoading());
    }
    // The due customers' cards made now, in the list's order.
    QList<QWidget*> dueCards() { return m_screen->findChild<CardRows*>()->madeCards(); }
    // Opens the preview of the first due customer and answers it.
    void previewAndAnswer(const QString& answer) {
        // Cards are made after the list is read, so the first one is awaited before it is used.
        QTRY_VERIFY(!dueCards().isEmpty());
        dueCards().first()->findChild<QPushButton*>("previewMessage")->click();
        FormDialog* dialog = waitForDialog(m_screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>("previewPhone")->text(), QString("09121234567"));
        QVERIFY(clickButton(dialog, answer));
    }

private slots:
    // Leaves one customer due at stage 30, with a discount of 10 percent. Tests that count cards
    // or codes build on there being exactly this one.
    void init() {
        m_salon = std::make_unique<SeededScreen>(kNow);
        m_smsApp.opened.clear();
        MoneySeed& seed = m_salon->seed();
        seed.setting("return_campaign_discount_30", "10");
        // Stored with Persian digits and spaces, while the preview and the sms link are expected
        // to carry the same number in plain digits without spaces.
        const qint64 sara = seed.customer("Sara", "۰۹۱۲ ۱۲۳ ۴۵۶۷");
        // At noon on March 31 this evening visit is 29 days and 18 hours old, yet 30 calendar days
        // back. The customer being due, and the card saying 30 days, shows that dates are counted
        // and not hours.
        seed.appointment(sara, seed.staff("Mina"), "2025-03-01T18:00:00.000", "done", 100000);
    }
    void cleanup() { m_salon.reset(); }

    // Thousands may be due: the page is one whole list from the start, the bar's end showing the
    // last card (in the list's order) while only the cards near the view are made; the count tells
    // them all.
    void manyDueCustomersMakeOneWholeList() {
        MoneySeed& seed = m_salon->seed();
        const qint64 mina = seed.staff("Mina");
        // Adds 99 customers to the one from init, 100 in all. The day is 1 + i % 27: i = 26 gives
        // February 27 and i = 27 gives February 1 again. So the latest of these visits is 32 days
        // old and all are due at stage 30.
        for (int i = 1; i < 100; ++i) {
            seed.appointment(seed.customer(QString("Due %1").arg(i, 3, 10, QChar('0')), "0912"), mina,
                             QString("2025-02-%1T10:00:00.000").arg(1 + i % 27, 2, 10, QChar('0')), "done",
                             1000);
        }
        openScreen();
        QCOMPARE(m_screen->findChild<QLabel*>("dueCount")->text(), QString("100 مشتری برای پیگیری"));
        QTRY_VERIFY(!dueCards().isEmpty());
        QVERIFY(dueCards().size() < 100);
        auto* page = m_screen->findChild<LongPage*>();
        QScrollBar* bar = page->verticalScrollBar();
        // Taken before any scrolling and compared again at the end: if making the last cards
        // changed the page's height, the bar would move under the user's hand.
        const int maximum = bar->maximum();
        bar->setValue(maximum);
        QTRY_VERIFY(!dueCards().isEmpty() &&
                    dueCards().last()->findChild<QLabel*>("customerName")->text().contains("Sara"));
        const QWidget* last = dueCards().last();
        QVERIFY(page->viewport()->rect().contains(
            QRect(last->mapTo(page->viewport(), QPoint(0, 0)), last->size())));
        QCOMPARE(bar->maximum(), maximum);
        QVERIFY(dueCards().size() < 100);
    }

    // The list read again (the bar's refresh) after customers were booked ahead elsewhere finds what
    // the user held from the cards as they were shown, by who they are: the view stays on its
    // customer, or where the list now ends; the keyboard stays on its customer's card wherever that
    // now stands, so that Enter previews the message of the customer it was on. Where that customer
    // went, the keyboard stays in the list on no card: Enter previews nobody's message.
    void readAgainKeepsWhatTheUserHeldByWhoItIs_data() {
        QTest::addColumn<bool>("keyboard");  // else the view stands at the held card
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("bookedFrom");  // the rows [from, to) booked ahead
        QTest::addColumn<int>("bookedTo");
        QTest::newRow("shorter, deep, the view at the end") << false << 99 << 10 << 100;
        QTest::newRow("shorter, deep, the keyboard on the last card") << true << 99 << 10 << 100;
        QTest::newRow("shorter, the keyboard below the change") << true << 50 << 10 << 11;
        QTest::newRow("shorter, the view below the change") << false << 50 << 10 << 11;
        QTest::newRow("the keyboard's customer booked ahead") << true << 50 << 50 << 51;
    }
    void readAgainKeepsWhatTheUserHeldByWhoItIs() {
        QFETCH(bool, keyboard);
        QFETCH(int, held);
        QFETCH(int, bookedFrom);
        QFETCH(int, bookedTo);
        MoneySeed& seed = m_salon->seed();
        const qint64 mina = seed.staff("Mina");
        for (int i = 1; i < 100; ++i) {
            // Names are padded to three digits, so i = 7 gives "Due 007". They must be unique, as
            // the customers are later looked up by name.
            seed.appointment(seed.customer(QString("Due %1").arg(i, 3, 10, QChar('0')),
                                           QString("0912%1").arg(1000000 + i)),
                             mina, QString("2025-02-%1T10:00:00.000").arg(1 + i % 27, 2, 10, QChar('0')),
                             "done", 1000);
        }
        openScreen();
        QWidget* window = m_salon->navigator();
        QVERIFY(waitUntilActive(window));
        auto* cards = m_screen->findChild<CardRows*>();
        auto* page = m_screen->findChild<LongPage*>();
        QCOMPARE(cards->rowCount(), 100);
        // The name as stored (the card marks a Latin name as right to left).
        const auto nameOf = [](QWidget* card) {
            // text() returns a copy, so removing the mark leaves the label itself unchanged.
            return card->findChild<QLabel*>("customerName")->text().remove(QChar(0x200F));
        };
        // The order is read from the cards before anything changes, so the rows below are picked
        // by position without assuming how the list is sorted.
        QStringList names;
        for (int row = 0; row < cards->rowCount(); ++row) {
            names << nameOf(cards->card(row));
        }
        const QString heldName = names.at(held);
        if (keyboard) {
            moveKeyboardTo(cards->card(held)->findChild<QPushButton*>("previewMessage"));
        } else {
            page->showRowAtTop(cards, held);
        }
        // The held card must be in view before the list is read again, or there would be no
        // settled place for the screen to keep.
        QTRY_VERIFY(page->viewport()->rect().intersects(
            QRect(cards->card(held)->mapTo(page->viewport(), QPoint(0, 0)), cards->card(held)->size())));
        for (int row = bookedFrom; row < bookedTo; ++row) {
            const qint64 id =
                db().rawQueryValue("SELECT id FROM customers WHERE name = ?", {names.at(row)}).toLongLong();
            // A name that is not found converts to 0, so this catches a failed lookup before an
            // appointment is added for nobody.
            QVERIFY(id > 0);
            // A reserved visit on April 5 lies after the test's present, March 31, which takes the
            // customer off the due list.
            seed.appointment(id, mina, "2025-04-05T10:00:00.000", "reserved", 1000);
        }

        m_screen->findChild<QToolButton*>("refreshCampaign")->click();
        // isLoading is already true when click() returns, so this wait cannot pass on the state
        // before the refresh.
        QTRY_VERIFY(!m_screen->isLoading());
        const int count = 100 - (bookedTo - bookedFrom);
        QTRY_COMPARE(cards->rowCount(), count);
        const bool gone = held >= bookedFrom && held < bookedTo;
        if (!keyboard) {
            // The customer at the view's top is the one it stood at; gone, the view shows the list's
            // end.
            const auto inView = [&](int row) {
                // A row may have no card at the moment, so null counts as not in view. The whole
                // card must fit in the viewport, not just a part of it.
                QWidget* card = cards->madeCard(row);
                return card && card->isVisible() &&
                       page->viewport()->rect().contains(
                           QRect(card->mapTo(page->viewport(), QPoint(0, 0)), card->size()));
            };
            if (gone) {
                QTRY_VERIFY(inView(count - 1));
            } else {
                // held - 1 holds because the one kept case for the view books a single row above
                // it: 50 becomes 49.
                QTRY_COMPARE(page->place().row, held - 1);
                QCOMPARE(nameOf(cards->card(held - 1)), heldName);
            }
            return;
        }
        if (gone) {
            // With its customer gone, the keyboard is on the list widget itself rather than on a
            // button in a card, so Enter has no message to open.
            QTRY_COMPARE(keyboardHolder(window), cards);
            QVERIFY(!currentSnackBarText(m_screen).isEmpty());
            pressInWindow(window, Qt::Key_Return);
            QVERIFY(m_screen->findChildren<FormDialog*>().isEmpty());
            pressInWindow(window, Qt::Key_Up);
            // Up goes to the customer just before the first one booked: row 9 when [10, 100) was
            // booked, row 49 when [50, 51) was. Waiting for a row of 0 or more makes sure the
            // keyboard is on a card again.
            QTRY_VERIFY(keyboardHolder(window) && cards->rowOf(keyboardHolder(window)) >= 0);
            QCOMPARE(nameOf(cards->card(cards->rowOf(keyboardHolder(window)))), names.at(bookedFrom - 1));
            return;
        }
        // The button is known by its object name and its card's customer, not by a pointer taken
        // earlier, since the cards may have been made anew.
        QTRY_VERIFY(keyboardHolder(window) && keyboardHolder(window)->objectName() == "previewMessage");
        QCOMPARE(nameOf(cards->card(cards->rowOf(keyboardHolder(window)))), heldName);
        pressInWindow(window, Qt::Key_Return);
        FormDialog* dialog = waitForDialog(m_screen);
        QVERIFY(dialog);
        // Its title names the customer.
        const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [&](const QLabel* label) {
            return label->text().remove(QChar(0x200F)) == "پیام به " + heldName;
        }));
        dialog->reject();
    }

    // Saved from the keyboard: the settings dialog closes, the page is read again, and the keyboard
    // is back on the button that opened the dialog (the stage card's, made anew with the page), in
    // view; never on the refresh button beside it.
    void savedSettingsGiveTheKeyboardBack_data() {
        QTest::addColumn<QString>("opener");
        QTest::newRow("the bar's settings") << "campaignSettings";
        QTest::newRow("the stage card's edit") << "editStage";
    }
    void savedSettingsGiveTheKeyboardBack() {
        QFETCH(QString, opener);
        openScreen();
        QWidget* window = m_salon->navigator();
        QVERIFY(waitUntilActive(window));
        moveKeyboardTo(m_screen->findChild<QWidget*>(opener));
        pressInWindow(window, Qt::Key_Return);
        FormDialog* dialog = waitForDialog(m_screen);
        QVERIFY(dialog);
        QVERIFY(waitUntilActive(dialog));
        auto* discount = dialog->findChild<QLineEdit*>("campaignDiscount");
        discount->setFocus(Qt::TabFocusReason);
        // Without the selection, the typed 15 would be put beside the stored 10 instead of
        // replacing it.
        discount->selectAll();
        typeIntoWindow(dialog, "15");
        pressInWindow(dialog, Qt::Key_Return);
        // Awaited before isLoading, which is false both before the new reading starts and after it
        // ends. The new percentage shows that the saved value has reached the page.
        QTRY_COMPARE(m_screen->findChild<QLabel*>("stageDiscount")->text(), QString("تخفیف این کمپین: 15٪"));
        QTRY_VERIFY(!m_screen->isLoading() && keyboardHolder(window) &&
                    keyboardHolder(window)->objectName() == opener);
        QVERIFY(keyboardMarkShown(keyboardHolder(window)));
        QWidget* holder = keyboardHolder(window);
        QTRY_VERIFY(window->rect().contains(QRect(holder->mapTo(window, QPoint(0, 0)), holder->size())));
    }

    void sentMessageActivatesItsCodeForThirtyDays() {
        openScreen();
        QCOMPARE(m_screen->findChild<QLabel*>("stageDiscount")->text(), QString("تخفیف این کمپین: 10٪"));
        QCOMPARE(dueCards().size(), 1);
        QVERIFY(dueCards().first()->findChild<QLabel*>("customerDetails")->text().contains(" • 30 روز قبل"));

        previewAndAnswer("باز کردن پیامک");
        QTRY_COMPARE(m_smsApp.opened.size(), 1);
        QVERIFY(m_smsApp.opened.first().toString().startsWith("sms:09121234567?body="));
        QVERIFY(m_screen->pendingDispatch());
        QVERIFY(m_screen->findChild<QWidget*>("pendingCard")->isVisible());
        QVERIFY(!m_screen->findChild<QToolButton*>("refreshCampaign")->isEnabled());
        QVERIFY(!dueCards().first()->findChild<QPushButton*>("previewMessage")->isEnabled());
        QCOMPARE(value("SELECT active FROM discount_codes"), QString("0"));

        QVERIFY(clickButton(m_screen, "بله، ارسال کردم"));
        QTRY_VERIFY(!m_screen->pendingDispatch() && !m_screen->isLoading());
        QTRY_VERIFY(dueCards().isEmpty());
        QCOMPARE(value("SELECT active || '|' || expires_at FROM discount_codes"),
                 QString("1|2025-04-30T12:00:00.000"));
        QVERIFY(m_screen->findChild<QLabel*>("campaignFigures")->text().startsWith("ارسال با تأیید شما: 1"));
    }

    void cancelledPreviewLeavesAnInactiveCode() {
        openScreen();
        previewAndAnswer("انصراف");
        QTRY_COMPARE(value("SELECT status FROM return_campaign_dispatches"), QString("cancelled"));
        QCOMPARE(value("SELECT active FROM discount_codes"), QString("0"));
        QVERIFY(m_smsApp.opened.isEmpty());
        QVERIFY(!m_screen->pendingDispatch());
    }

    void openedMessageWaitsForItsAnswerAcrossARestart() {
        openScreen();
        previewAndAnswer("باز کردن پیامک");
        QTRY_VERIFY(m_screen->pendingDispatch());
        QTRY_VERIFY(!m_screen->isBusy());

        openScreen();  // the program started again
        QVERIFY(m_screen->pendingDispatch());
        QVERIFY(m_screen->findChild<QWidget*>("pendingCard")->isVisible());
        QVERIFY(clickButton(m_screen, "ارسال نکردم"));
        QTRY_VERIFY(!m_screen->pendingDispatch() && !m_screen->isLoading());
        QCOMPARE(value("SELECT status FROM return_campaign_dispatches"), QString("cancelled"));
        QCOMPARE(dueCards().size(), 1);  // still due
    }

    void stageSettingsAreCheckedInTheDialog_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("error");
        QTest::newRow("persian digits") << "{name} عزیز، دلمان تنگ شده"
                                        << "۲۰"
                                        << "";
        QTest::newRow("blank template") << "   "
                                        << "20"
                                        << "متن پیام را وارد کنید.";
        QTest::newRow("over 100") << "سلام {name}"
                                  << "101"
                                  << "درصدی بین ۰ تا ۱۰۰ وارد کنید.";
        QTest::newRow("negative") << "سلام {name}"
                                  << "-1"
                                  << "درصدی بین ۰ تا ۱۰۰ وارد کنید.";
        QTest::newRow("fraction") << "سلام {name}"
                                  << "12.5"
                                  << "درصدی بین ۰ تا ۱۰۰ وارد کنید.";
        QTest::newRow("empty") << "سلام {name}"
                               << ""
                               << "درصدی بین ۰ تا ۱۰۰ وارد کنید.";
    }
    void stageSettingsAreCheckedInTheDialog() {
        QFETCH(QString, message);
        QFETCH(QString, discount);
        QFETCH(QString, error);
        openScreen();
        m_screen->findChild<QToolButton*>("campaignSettings")->click();
        FormDialog* dialog = waitForDialog(m_screen);
        QVERIFY(dialog);
        dialog->findChild<QPlainTextEdit*>("campaignMessage")->setPlainText(message);
        retype(dialog->findChild<QLineEdit*>("campaignDiscount"), discount);
        dialog->acceptButton()->click();
        if (!error.isEmpty()) {
            QTRY_COMPARE(dialog->error(), error);
            dialog->reject();
            QCOMPARE(value("SELECT value FROM app_settings WHERE key = 'return_campaign_discount_30'"),
                     QString("10"));
            return;
        }
        QTRY_COMPARE(m_screen->findChild<QLabel*>("stageDiscount")->text(), QString("تخفیف این کمپین: 20٪"));
        QCOMPARE(value("SELECT value FROM app_settings WHERE key = 'return_campaign_discount_30'"),
                 QString("20"));
    }

    // The campaign's result is the same at every stage, yet a stage chosen after the page could not be
    // read reads it too: the figures are not left at what was never read.
    void aStageChosenAfterAFailedReadingShowsTheResult() {
        auto failing = std::make_shared<FailingDatabaseFactory>(std::make_shared<SqliteDatabaseFactory>());
        m_salon.reset();
        m_salon = std::make_unique<SeededScreen>(kNow, failing);
        const qint64 sara = m_salon->seed().customer("Sara", "09121234567");
        db().rawInsert(
            "INSERT INTO return_campaign_messages(customer_id, inactive_days, sent_at) VALUES (?, 30, ?)",
            {sara, "2025-03-10T10:00:00.000"});
        failing->failMethod("query", "پایگاه داده در دسترس نیست.");
        openScreen();
        QVERIFY(m_screen->findChild<QLabel*>("campaignFigures")->text().startsWith("ارسال با تأیید شما: 0"));
        failing->passMethod("query");
        QVERIFY(clickButton(m_screen, "۶۰ روز"));
        QTRY_VERIFY(!m_screen->isLoading());
        QVERIFY(m_screen->findChild<QLabel*>("campaignFigures")->text().startsWith("ارسال با تأیید شما: 1"));
    }

    // While the customers are read (another stage, the refresh button), only the progress indicator
    // shows: no card of the list read before stays to be clicked under it.
    void whileReadingOnlyTheProgressShows_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("another stage") << "۶۰ روز";
        QTest::newRow("the refresh button") << "refreshCampaign";
    }
    void whileReadingOnlyTheProgressShows() {
        QFETCH(QString, button);
        openScreen();
        QTRY_COMPARE(dueCards().size(), 1);
        auto* cards = m_screen->findChild<CardRows*>();
        QVERIFY(cards->isVisible());
        if (auto* refresh = m_screen->findChild<QAbstractButton*>(button)) {
            refresh->click();
        } else {
            QVERIFY(clickButton(m_screen, button));
        }
        // At once, before the answer can come.
        QVERIFY(m_screen->isLoading());
        QVERIFY(!cards->isVisible());
        QVERIFY(m_screen->findChild<BusyIndicator*>()->isVisible());
        QTRY_VERIFY(!m_screen->isLoading());
        QCOMPARE(cards->isVisible(), button != "۶۰ روز");
    }

    void latestStageWins() {
        openScreen();
        QVERIFY(clickButton(m_screen, "۶۰ روز"));
        QVERIFY(clickButton(m_screen, "۹۰ روز"));
        QVERIFY(clickButton(m_screen, "۳۰ روز"));
        QTRY_VERIFY(!m_screen->isLoading());
        QCOMPARE(m_screen->stage(), 30);
        QCOMPARE(dueCards().size(), 1);
    }
};

VYR_TEST_MAIN(ReturnCampaignScreenTest)
#include "tst_return_campaign_screen.moc"
