/*
 * Drives the advisor chat and the analysis cards as a user would, each test set at 10:00 on 15
 * March 2025. The chat test fills the installation settings and a fake web endpoint first, then
 * sends questions and checks both what the screen shows and the request that reached the endpoint.
 * The analysis tests read a seeded database or one told to fail. Answers and reads arrive through
 * the event loop, so their results are awaited, while the effects of a click itself are checked at
 * once.
 */
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/app_error.h"
#include "data/sql/sqlite_database_factory.h"
#include "fakes/fake_web_service.h"
#include "fakes/test_certificates.h"
#include "net/installation_settings.h"
#include "platform/fake_native_channel.h"
#include "screens/insight/advisor_screen.h"
#include "screens/insight/analysis_screen.h"
#include "support/failing_database_factory.h"
#include "support/scoped_installation_settings.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/test_main.h"
#include "ui/choice_chips.h"

using namespace std::chrono_literals;

namespace {

// Hidden cards are skipped, so an index in the result counts visible cards only. A visible card
// under this name must contain a "messageContent" label.
QStringList visibleTexts(QWidget* root, const QString& objectName) {
    QStringList texts;
    for (QWidget* card : root->findChildren<QWidget*>(objectName)) {
        if (card->isVisible()) {
            texts << card->findChild<QLabel*>("messageContent")->text();
        }
    }
    return texts;
}

QStringList insightTitles(QWidget* screen) {
    QStringList titles;
    for (QWidget* card : screen->findChildren<QWidget*>("insightCard")) {
        if (card->isVisible()) {
            // The title is taken as the second label found in the card, so a label added ahead of
            // it in the card changes what this returns.
            titles << card->findChildren<QLabel*>().at(1)->text();
        }
    }
    return titles;
}

// The runner's channel for one scope.
class RunningChannel {
public:
    RunningChannel() { NativeChannel::setRunning(&channel); }
    // The destructor's body runs before the member is destroyed, so the global pointer is cleared
    // while the channel still exists.
    ~RunningChannel() { NativeChannel::setRunning(nullptr); }
    FakeNativeChannel channel;
};

}  // namespace

// There is no shared init or cleanup: each test builds its fixtures as locals, which C++ destroys
// in reverse order of declaration, so a fixture that others rely on has to be declared before
// them.
class TestInsightScreens : public QObject {
    Q_OBJECT

private slots:
    // One question's way through the chat: busy while it runs, the answer, a failure kept beside the
    // conversation, then a new conversation.
    void advisorConversation() {
        SeededScreen screen(QDateTime(QDate(2025, 3, 15), QTime(10, 0)));
        TrustedTestRoot trust;
        ScopedInstallationSettings settings;
        FakeWebService endpoint(FakeWebService::Transport::Https);
        // The address comes from the fake itself, so the endpoint must be built before this
        // setting can be filled, and both settings are in place before the screen is made.
        settings.set(InstallationSettings::aiEndpointKey, endpoint.origin().toString());
        settings.set(InstallationSettings::applicationKeyKey, "k");
        RunningChannel runner;
        // The 300 ms delay holds the answer back while the busy state is checked below; an
        // immediate reply could end that state first.
        endpoint.on("POST", "/analyze",
                    FakeReply::json(Json{{"answer", "Keratin پرفروش است."}}).after(300ms));

        auto* advisor = new AdvisorScreen;
        QVERIFY(screen.show(advisor, 700));
        auto* send = advisor->findChild<QPushButton*>("sendButton");
        auto* input = advisor->findChild<QPlainTextEdit*>("advisorInput");
        auto* fresh = advisor->findChild<QToolButton*>("newConversationButton");
        QCOMPARE(send->text(), QString("شروع گفتگو"));
        QCOMPARE(input->toPlainText(), AdvisorScreen::defaultQuestion());
        QVERIFY(!fresh->isEnabled());

        // Padded on both sides on purpose: the stored message is compared below without the spaces
        // and the line break.
        input->setPlainText("  ۳ پیشنهاد بده\n");
        clickOn(send);
        QVERIFY(advisor->isBusy());
        QCOMPARE(send->text(), QString("در حال پاسخ..."));
        QVERIFY(!send->isEnabled());
        QVERIFY(!advisor->findChild<ChoiceChips*>()->chip("7")->isEnabled());
        QVERIFY(!buttonWithText(advisor, "افزایش سود")->isEnabled());
        // The field is emptied on sending, not when the answer comes.
        QVERIFY(input->toPlainText().isEmpty());
        QTRY_VERIFY(!advisor->isBusy());
        QCOMPARE(advisor->messages().size(), 2);
        QCOMPARE(advisor->messages().first().content, QString("۳ پیشنهاد بده"));
        // value(0) gives an empty string when no card is visible, so a missing answer fails this
        // check instead of reading past the list's end.
        QVERIFY(visibleTexts(advisor, "advisorMessage").value(0).contains("Keratin پرفروش است."));
        QCOMPARE(send->text(), QString("ارسال پیام"));
        QVERIFY(fresh->isEnabled());

        // From here the same route answers 503, and that code has to appear in the sentence shown
        // to the user.
        endpoint.on("POST", "/analyze", FakeReply::text("down", 503));
        // A suggestion only fills the field; nothing goes out until the send button is clicked.
        clickOn(buttonWithText(advisor, "خدمات پرفروش"));
        QCOMPARE(input->toPlainText(), QString("خدمات پرفروش و فرصتهای رشد فروش را تحلیل کن."));
        clickOn(send);
        QTRY_VERIFY(!advisor->isBusy());
        auto* error = advisor->findChild<QWidget*>("advisorError");
        QVERIFY(error->isVisible());
        QCOMPARE(advisor->findChild<QLabel*>("advisorErrorText")->text(),
                 QString("سرویس هوشمند موقتاً در دسترس نیست (503)."));
        QCOMPARE(advisor->messages().size(), 3);  // the unanswered question stays
        // The prompt is a string inside the request's JSON that holds JSON itself, hence the
        // second parse.
        const Json prompt = Json::parse(endpoint.requests().last().json->at("prompt").get<std::string>());
        // The conversation holds three messages by now, but the history sent has two: the first
        // question and its answer, without the question being asked.
        QCOMPARE(prompt.at("conversation_history").size(), size_t(2));

        clickOn(fresh);
        QVERIFY(advisor->messages().isEmpty());
        // This is the pointer found before the reset, so the screen must hide the error widget and
        // not delete it.
        QVERIFY(!error->isVisible());
        QCOMPARE(input->toPlainText(), AdvisorScreen::defaultQuestion());
        QCOMPARE(send->text(), QString("شروع گفتگو"));
    }

    void advisorSendsNoBlankQuestion() {
        SeededScreen screen(QDateTime(QDate(2025, 3, 15), QTime(10, 0)));
        RunningChannel runner;
        auto* advisor = new AdvisorScreen;
        QVERIFY(screen.show(advisor, 1180));
        advisor->findChild<QPlainTextEdit*>("advisorInput")->setPlainText(" \n  ");
        clickOn(advisor->findChild<QPushButton*>("sendButton"));
        // Sending turns the screen busy within the click, as the conversation test shows, so no
        // waiting is needed to see that nothing started.
        QVERIFY(!advisor->isBusy());
        QVERIFY(advisor->messages().isEmpty());
    }

    void advisorInSharedModeSendsNothing() {
        const PinnedClock clock(QDateTime(QDate(2025, 3, 15), QTime(10, 0)));
        ScopedAppDatabase db({}, AppMode::SharedAccount);
        // Declared after the database, so the window and the screen in it are gone before the
        // database closes.
        Navigator navigator;
        auto* advisor = new AdvisorScreen;
        navigator.replaceAll(advisor);
        navigator.resize(1180, 700);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator, kWaitMs));
        QVERIFY(!advisor->findChild<QPushButton*>("sendButton")->isEnabled());
        bool notice = false;
        for (QLabel* label : advisor->findChildren<QLabel*>()) {
            notice = notice || label->text() == "سرویس AI در این APK فعال نشده است";
        }
        QVERIFY(notice);
        // With sending switched off, the suggestions still fill the field.
        clickOn(buttonWithText(advisor, "افزایش سود"));
        QVERIFY(
            advisor->findChild<QPlainTextEdit*>("advisorInput")->toPlainText().startsWith("برای افزایش سود"));
    }

    void analysisCardsFollowThePeriod() {
        SeededScreen screen(QDateTime(QDate(2025, 3, 15), QTime(10, 0)));
        const qint64 customer = screen.seed().customer("Zoya", "09120000001");
        // 14 days before the test's date: inside the period the screen opens with, outside the one
        // behind chip "7", which therefore has no data to show.
        screen.seed().payment(customer, std::nullopt, 1000, "2025-03-01T10:00:00.000", "other");
        auto* analysis = new AnalysisScreen;
        QVERIFY(screen.show(analysis, 1180));
        QTRY_COMPARE(insightTitles(analysis), QStringList({"دریافتی ثبتشده", "نسبت خروج وجه به دریافتی"}));
        clickOn(analysis->findChild<ChoiceChips*>()->chip("7"));
        QCOMPARE(analysis->periodKey(), QString("7"));
        QTRY_COMPARE(insightTitles(analysis), QStringList({"داده کافی نیست"}));
    }

    // A failed read shows why and keeps the chips to try again.
    void analysisFailureKeepsTheChips() {
        const PinnedClock clock(QDateTime(QDate(2025, 3, 15), QTime(10, 0)));
        // Declared before the database that keeps its files here, so the folder is removed last.
        QTemporaryDir folder;
        auto failing =
            std::make_shared<FailingDatabaseFactory>(std::make_shared<SqliteDatabaseFactory>(folder.path()));
        ScopedAppDatabase db(failing);
        // Opened before the failure is set, so that the error comes from the screen's own query
        // and not from opening the database.
        db.store().database();
        failing->failMethod("query", "disk I/O error");
        Navigator navigator;
        auto* analysis = new AnalysisScreen;
        navigator.replaceAll(analysis);
        navigator.resize(700, 700);
        navigator.show();
        auto* error = analysis->findChild<QLabel*>("analysisError");
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), QString("DatabaseException(disk I/O error)"));
        QVERIFY(analysis->findChild<ChoiceChips*>()->chip("month")->isVisible());
    }
};

VYR_TEST_MAIN(TestInsightScreens)
#include "tst_insight_screens.moc"
