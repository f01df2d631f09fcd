/*
 * Drives the settings page, and above all its release check, against a local HTTPS fake of the web
 * service. Each test serves a manifest or a failure, starts a check by clicking the tile or
 * calling AppUpdates::check(), and then reads the outcome in four places: the snack bar, the
 * release dialog, the count of manifest requests and the time stored in the throttle file. The
 * fake server and the URL handler live for the whole run, while settings, clock and screen are
 * made anew by init(). Expected times are exact sums, so they need the pinned clock to stand still
 * during a check.
 */
#include <QCoro/QCoroTask>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTest>
#include <memory>

#include "app/shell_destinations.h"
#include "core/clock.h"
#include "core/json.h"
#include "fakes/fake_web_service.h"
#include "fakes/test_certificates.h"
#include "net/installation_settings.h"
#include "screens/home/home_modules.h"
#include "screens/settings/app_updates.h"
#include "screens/settings/settings_screen.h"
#include "services/change_counter.h"
#include "services/mode_context.h"
#include "services/release_check.h"
#include "support/scoped_installation_settings.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/shared_account_fixture.h"
#include "support/test_main.h"
#include "ui/dialogs.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

using namespace std::chrono_literals;

// Lets a FakeReply travel as a QVariant in a test data column; it has to stand outside any
// namespace and before the first addColumn or QFETCH that uses it.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// This day is 1403/12/25 in the Persian calendar, the text the date tile is compared with, so the
// two must change together.
const QDateTime kNow(QDate(2025, 3, 15), QTime(10, 30));
const QString kManifestPath = "/downloads/vyr/latest.json";
// An hour is 3,600,000 ms, the wait after a failed check; the day below, 86,400,000 ms, is the
// wait after a valid manifest.
constexpr qint64 kHourMs = 60 * 60 * 1000;
constexpr qint64 kDayMs = 24 * kHourMs;

}  // namespace

// Stands for the browser: records the addresses it is asked to open.
class Browser : public QObject {
    Q_OBJECT
public:
    // One Browser serves all tests, so init() empties this list before each of them.
    QList<QUrl> opened;
public slots:
    // Has to stay a slot: setUrlHandler() is given its name as text and Qt looks it up at run
    // time.
    void open(const QUrl& url) { opened << url; }
};

class SettingsScreenTest : public QObject {
    Q_OBJECT

private:
    // Made before the HTTPS server and dropped after it, so the test root is in place for as long
    // as the server runs.
    std::unique_ptr<TrustedTestRoot> m_trust;
    std::unique_ptr<FakeWebService> m_web;
    std::unique_ptr<ScopedInstallationSettings> m_settings;
    std::unique_ptr<SeededScreen> m_salon;
    // Set anew by init() for each test and handed to m_salon to be shown; nothing in this class
    // deletes it.
    SettingsScreen* m_screen = nullptr;
    Browser m_browser;

    // Builds the manifest for one Windows release. The version also goes into the file name, so
    // "0.14.34" gives a download address ending in vyr-setup-0.14.34.exe on the fake server's own
    // origin. Needs m_web, which initTestCase() makes.
    Json manifest(const QString& version, const QString& notes = {}) const {
        Json entry{{"version", toStd(version)},
                   {"url", toStd(m_web->url("/downloads/vyr/vyr-setup-" + version + ".exe").toString())},
                   {"sha256", std::string(64, 'f')},
                   {"bytes", 1024}};
        // Without notes the key is left out rather than sent empty; laterOpensNothing() relies on
        // that to get the dialog's default sentence.
        if (!notes.isEmpty()) {
            entry["notes"] = toStd(notes);
        }
        return Json{{"schema", 1}, {"platforms", {{"windows", entry}}}};
    }
    // Can be called again within a test: the automatic check's test first serves a failure, then a
    // valid manifest on the same path.
    void serve(const FakeReply& reply) { m_web->on("GET", kManifestPath, reply); }
    // Counts from the clearRequests() in init(), so the numbers in a test add up over all its
    // checks.
    int manifestRequests() const { return int(m_web->requests("GET", kManifestPath).size()); }

    // Reads the app's own clock, not the system's, so that it agrees with the times the check
    // writes.
    static qint64 nowMs() { return Clock::now().toMSecsSinceEpoch(); }
    // The next automatic check as the throttle file holds it, -1 when there is none.
    static qint64 nextCheck() {
        QFile file(ReleaseCheck::throttleFilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            return -1;
        }
        // Throws if "next" is missing or is not a number, so a test that calls this also proves
        // that the check left a well-formed file.
        return Json::parse(file.readAll().toStdString()).at("next").get<qint64>();
    }
    // Runs one check to its end (one that finds a newer release waits for its dialog).
    void runCheck(bool manual) { QCoro::waitFor(AppUpdates::check(m_screen, manual)); }
    void clickReleaseTile() { QVERIFY(clickTile(m_screen, SettingsScreen::releaseCheckTitle())); }
    QString snack() const { return currentSnackBarText(m_screen); }

private slots:
    void initTestCase() {
        // Comes before anything asks for a standard path: from here on Qt answers with test
        // locations, not with the user's own folders.
        QStandardPaths::setTestModeEnabled(true);
        m_trust = std::make_unique<TrustedTestRoot>();
        m_web = std::make_unique<FakeWebService>(FakeWebService::Transport::Https);
        QDesktopServices::setUrlHandler("https", &m_browser, "open");
    }
    void cleanupTestCase() {
        // Qt keeps a pointer to m_browser for this scheme; it is taken back before the test
        // object, and the Browser in it, goes away.
        QDesktopServices::unsetUrlHandler("https");
        m_web.reset();
        m_trust.reset();
    }

    void init() {
        // With no throttle file an automatic check is due at once, so each test starts from the
        // same state.
        QFile::remove(ReleaseCheck::throttleFilePath());
        m_web->clearRequests();
        m_browser.opened.clear();
        // Puts back the normal limit, which lets a test shorten it without restoring it.
        AppUpdates::setRequestLimit(kWaitLimit);
        m_settings = std::make_unique<ScopedInstallationSettings>();
        // The origin is random to the page, so it is set before the page is built and a check can
        // find the fake server.
        m_settings->set(InstallationSettings::webOriginKey, m_web->origin().toString());
        m_salon = std::make_unique<SeededScreen>(kNow);
        m_screen = new SettingsScreen;
        QVERIFY(m_salon->show(m_screen, 1180));
    }
    void cleanup() {
        // The screen goes before the settings it was built with, the reverse of the order in
        // init().
        m_salon.reset();
        m_settings.reset();
    }

    void showsItsTilesInOrder() {
        QCOMPARE(tileTitles(m_screen),
                 QStringList({"نام برنامه", "پنل پیامک شخصی سالن", "بررسی نسخهٔ جدید ژوک", "اطلاعات پشتیبانی",
                              "تاریخ امروز"}));
        QCOMPARE(tileSubtitle(m_screen, "نام برنامه"), QString("ژوک"));
        QCOMPARE(tileSubtitle(m_screen, "پنل پیامک شخصی سالن"), QString("ارسال با حساب و اعتبار خود سالن"));
        QCOMPARE(tileSubtitle(m_screen, "بررسی نسخهٔ جدید ژوک"), QString());
        QCOMPARE(tileSubtitle(m_screen, "اطلاعات پشتیبانی"), QString("اتصال به پنل مرکزی دوموار"));
        QCOMPARE(tileSubtitle(m_screen, "تاریخ امروز"), QString("1403/12/25"));

        // The information tiles do nothing; the SMS tile opens the salon's panel as a page of its own.
        QVERIFY(clickTile(m_screen, "نام برنامه"));
        QCOMPARE(m_salon->navigator()->depth(), 1);
        QVERIFY(clickTile(m_screen, "پنل پیامک شخصی سالن"));
        QTRY_COMPARE(topPageTitle(m_salon->navigator()), QString("پنل پیامک شخصی سالن"));
        QCOMPARE(m_salon->navigator()->depth(), 2);
    }

    // In shared-account mode a change of the account's data rebuilds the page, so its date tile
    // shows the day of that change; the page left alone keeps the day it was built on.
    void sharedChangeTakesTheDateAfresh() {
        // Declared first, so it is destroyed last, after the navigator and the page that use it.
        // The page is a new one because m_screen was built before this mode was on.
        SharedModeRig rig;
        Navigator navigator;
        auto* page = new SettingsScreen;
        navigator.replaceAll(page);
        navigator.resize(1180, 700);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator, kWaitMs));
        m_salon->pinClock(kNow.addDays(1));
        QCOMPARE(tileSubtitle(page, "تاریخ امروز"), QString("1403/12/25"));
        ModeContext::current().sharedRevision().publish();
        QTRY_COMPARE(tileSubtitle(page, "تاریخ امروز"), QString("1403/12/26"));
    }

    // The shell's section list and the home modules build their pages separately; both must lead
    // to this screen. The pages are never shown, so the loop deletes them itself.
    void isTheSettingsSectionAndHomeTile() {
        for (QWidget* page :
             {shellDestination(ShellSection::Settings).build(nullptr), homeModuleTitled("تنظیمات").build()}) {
            QVERIFY(qobject_cast<SettingsScreen*>(page));
            delete page;
        }
    }

    // The manual check's answers; each moves the next automatic check as far as its outcome allows.
    void manualCheckSaysHowItWent_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<qint64>("nextAfter");
        // The rows hold only while the app's own version is at least 0.14.33 and below 0.14.34.
        // QtTest runs this function before init(), so it may use m_web but not the screen.
        QTest::newRow("newest installed")
            << FakeReply::json(manifest("0.14.33")) << AppUpdates::upToDateSentence() << kDayMs;
        QTest::newRow("older offered")
            << FakeReply::json(manifest("0.9.0")) << AppUpdates::upToDateSentence() << kDayMs;
        // The body offers a newer release, but the status 500 decides: no offer, and the shorter
        // wait of an hour.
        QTest::newRow("server error")
            << FakeReply::json(manifest("0.14.34"), 500) << AppUpdates::unavailableSentence() << kHourMs;
        // A version of four parts is refused as a whole, and counts as a failure rather than as a
        // newer release.
        QTest::newRow("refused manifest")
            << FakeReply::json(manifest("0.14.34.1")) << AppUpdates::unavailableSentence() << kHourMs;
    }
    void manualCheckSaysHowItWent() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, sentence);
        QFETCH(qint64, nextAfter);
        serve(reply);
        clickReleaseTile();
        QTRY_COMPARE(snack(), sentence);
        QCOMPARE(manifestRequests(), 1);
        QCOMPARE(nextCheck(), nowMs() + nextAfter);
        QVERIFY(!m_screen->findChild<FormDialog*>("releaseDialog"));
    }

    void aDoubleClickSendsOneRequest() {
        // The answer waits until both clicks are in, so the second surely comes while the first runs.
        const FakeReply reply = FakeReply::json(manifest("0.14.33"));
        // Shared with the handler, which stays registered in m_web after this test has returned.
        auto clicked = std::make_shared<QSemaphore>();
        m_web->on("GET", kManifestPath, [reply, clicked](const FakeRequest&) {
            // Gives up after five seconds and answers anyway, so a failing test cannot hang the
            // server.
            clicked->tryAcquire(1, 5000);
            return reply;
        });
        clickReleaseTile();
        clickReleaseTile();
        // Three permits cover the first request, the later click's request, and a second one
        // should the double click wrongly send it; none of them then waits for the timeout.
        clicked->release(3);
        QTRY_COMPARE(snack(), AppUpdates::upToDateSentence());
        QCOMPARE(manifestRequests(), 1);
        // Once it has ended, the next click checks again.
        clickReleaseTile();
        QTRY_COMPARE(manifestRequests(), 2);
    }

    void aNewerReleaseIsOfferedAndOpenedInTheBrowser() {
        serve(FakeReply::json(manifest("0.14.34", "سرعت بیشتر در فهرست نوبتها")));
        clickReleaseTile();
        auto* dialog = waitForDialog<FormDialog>(m_screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), AppUpdates::dialogTitle("0.14.34"));
        QCOMPARE(AppUpdates::dialogTitle("0.14.34"), QString("ژوک 0.14.34 آماده است"));
        QVERIFY(buttonWithText(dialog, AppUpdates::laterButtonText()));
        QStringList texts;
        // The notes may stand in any label, so all texts are joined; the bar between them keeps a
        // match from running across two labels.
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            texts << label->text();
        }
        QVERIFY(texts.join('|').contains("سرعت بیشتر در فهرست نوبتها\n\nفایل از سرور ایران دریافت میشود."));
        QVERIFY(clickButton(dialog, AppUpdates::downloadButtonText()));
        QTRY_COMPARE(m_browser.opened, QList<QUrl>({m_web->url("/downloads/vyr/vyr-setup-0.14.34.exe")}));
        // Finding a newer release is a successful check too, so the next one is a day away.
        QCOMPARE(nextCheck(), nowMs() + kDayMs);
        QCOMPARE(snack(), QString());
    }

    void laterOpensNothing() {
        serve(FakeReply::json(manifest("1.0.0")));
        clickReleaseTile();
        auto* dialog = waitForDialog<FormDialog>(m_screen);
        QVERIFY(dialog);
        QStringList texts;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            texts << label->text();
        }
        QVERIFY(texts.join('|').contains("نسخهٔ جدید ژوک منتشر شده است.\n\n"));
        QVERIFY(clickButton(dialog, AppUpdates::laterButtonText()));
        // The check has ended once its dialog is gone: a new click asks again.
        QTRY_VERIFY(!m_screen->findChild<FormDialog*>("releaseDialog"));
        clickReleaseTile();
        QTRY_COMPARE(manifestRequests(), 2);
        dialog = waitForDialog<FormDialog>(m_screen);
        QVERIFY(dialog);
        QVERIFY(clickButton(dialog, AppUpdates::laterButtonText()));
        QCOMPARE(m_browser.opened, QList<QUrl>());
    }

    void automaticCheckKeepsToItsThrottle() {
        // Due at first: a failed attempt shows nothing and holds the next one off for an hour.
        serve(FakeReply::text("down", 503));
        runCheck(false);
        QCOMPARE(manifestRequests(), 1);
        QCOMPARE(nextCheck(), nowMs() + kHourMs);
        QCOMPARE(snack(), QString());

        const QDateTime first = kNow;
        // The failure at 10:30 set the next check to 11:30. At 11:29 it is not yet due, so the
        // count stays at 1; at 11:30 exactly it is.
        m_salon->pinClock(first.addSecs(59 * 60));
        runCheck(false);
        QCOMPARE(manifestRequests(), 1);

        // An hour on it is due again; a valid manifest holds it off for a day.
        serve(FakeReply::json(manifest("0.14.33")));
        m_salon->pinClock(first.addSecs(60 * 60));
        runCheck(false);
        QCOMPARE(manifestRequests(), 2);
        QCOMPARE(nextCheck(), nowMs() + kDayMs);
        QCOMPARE(snack(), QString());  // the automatic check does not say it is up to date
        // The valid manifest at 11:30 set the next check to 11:30 the following day; this is 10:30
        // that day, one hour short.
        m_salon->pinClock(first.addSecs(60 * 60).addSecs(23 * 60 * 60));
        runCheck(false);
        QCOMPARE(manifestRequests(), 2);

        // The manual check never reads the throttle, but moves it.
        runCheck(true);
        QCOMPARE(manifestRequests(), 3);
        QCOMPARE(nextCheck(), nowMs() + kDayMs);
    }

    void unreadableThrottleFileCountsAsDue() {
        QFile file(ReleaseCheck::throttleFilePath());
        // The folder may not exist yet, and opening a file for writing does not create it.
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Valid JSON with a text where a number belongs, so it is the type that fails and not the
        // parsing.
        file.write("{\"next\": \"tomorrow\"}");
        file.close();
        serve(FakeReply::json(manifest("0.14.33")));
        runCheck(false);
        QCOMPARE(manifestRequests(), 1);
        QCOMPARE(nextCheck(), nowMs() + kDayMs);
    }

    void aServerThatNeverAnswersEndsTheCheck() {
        // Keeps the test short; init() sets the normal limit again for the next one.
        AppUpdates::setRequestLimit(200ms);
        serve(FakeReply::neverAnswer());
        clickReleaseTile();
        QTRY_COMPARE(snack(), AppUpdates::unavailableSentence());
        QCOMPARE(nextCheck(), nowMs() + kHourMs);
    }

    void missingOriginIsSaidAndNothingIsAsked() {
        m_settings->remove(InstallationSettings::webOriginKey);
        serve(FakeReply::json(manifest("0.14.34")));
        clickReleaseTile();
        QTRY_COMPARE(snack(), QString("نشانی سرور برنامه در تنظیمات نصب برنامه تعیین نشده است."));
        QCOMPARE(manifestRequests(), 0);
        // Nothing was asked, so no throttle file is written, and the automatic check below is
        // stopped by the missing origin alone.
        QCOMPARE(nextCheck(), qint64(-1));
        // The automatic check says nothing.
        runCheck(false);
        QCOMPARE(manifestRequests(), 0);
    }
};

VYR_TEST_MAIN(SettingsScreenTest)
#include "tst_settings_screen.moc"
