/*
 * Runs the release check against a fake HTTPS service in the test process and against throttle
 * files in temporary folders. Network tests set the service's reply for the manifest path first,
 * then call fetched(), which drives the coroutine to its end and reduces the result or the error
 * to one string that a data row can name. Replies start from a valid manifest with a single thing
 * spoiled, so an error can be traced to one rule. The certificate trust, the service and the
 * client are built once and shared by the tests; between rows only the recorded requests are
 * cleared.
 */
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "core/app_error.h"
#include "core/json.h"
#include "fakes/fake_web_service.h"
#include "fakes/test_certificates.h"
#include "net/http_client.h"
#include "services/release_check.h"
#include "services/update_manifest.h"
#include "support/test_main.h"

using namespace std::chrono_literals;

// Needed before FakeReply can be a column type in addColumn and QFETCH; it has to stand outside
// the anonymous namespace and ahead of its first use.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// The path the release check must ask for under the origin; replies are registered under it and
// the sent request is compared with it.
const QString kManifestPath = "/downloads/vyr/latest.json";
// A digest of accepted form: 64 lower-case hexadecimal characters. The digest rows break one of
// these properties at a time.
const QString kDigest = QString(64, 'a');

}  // namespace

class TestReleaseCheck : public QObject {
    Q_OBJECT

private:
    // Pointers, because the three are made in initTestCase and not when the test object is.
    // Declared in building order, so plain destruction would also take the client down first and
    // the trust last.
    std::unique_ptr<TrustedTestRoot> m_trust;
    std::unique_ptr<FakeWebService> m_web;
    std::unique_ptr<HttpClient> m_client;

    // Full address of a file in the release folder on the fake service. The name is pasted into
    // the path unchecked, which lets rows pass "../../evil/setup.exe". It needs the running
    // service; data functions may call it because QTest runs initTestCase before them.
    QString installer(const QString& name = "vyr-setup-0.14.34.exe") const {
        return m_web->url("/downloads/vyr/" + name).toString();
    }

    // A manifest that passes the checks. The doubled braces matter: a list of name and value pairs
    // becomes a JSON object, while one pair on its own would become a two-element array. "bytes"
    // has to stay an integer literal, since a row below shows that a float is refused.
    Json manifest(const QString& version = "0.14.34") const {
        return Json{{"schema", 1},
                    {"platforms",
                     {{"windows",
                       {{"version", toStd(version)},
                        {"url", toStd(installer())},
                        {"sha256", toStd(kDigest)},
                        {"bytes", 73400320},
                        {"notes", "رفع اشکال"}}}}}};
    }

    // The manifest with one field of the Windows entry replaced.
    FakeReply withEntryField(const char* field, const Json& value) const {
        // Works on a copy, so rows do not affect each other. The value may have another JSON type
        // than the original, which is how rows such as "bytes as text" are made.
        Json changed = manifest();
        changed["platforms"]["windows"][field] = value;
        return FakeReply::json(changed);
    }

    // The checked entry, or the error's text.
    QString fetched(std::chrono::milliseconds limit = kWaitLimit) {
        // Declared outside the coroutine and captured by reference. That is sound because waitFor
        // returns only after the coroutine has ended, so the string and the lambda both outlive
        // it.
        QString outcome;
        auto run = [&]() -> QCoro::Task<void> {
            try {
                QCoro::Task<Json> fetching = ReleaseCheck::fetchRelease(m_web->origin(), *m_client, limit);
                const Json entry = co_await std::move(fetching);
                // A version on success and an error text on failure share this string; "0.14.34"
                // cannot be mistaken for a text such as "FormatException: Invalid release size".
                outcome = toQString(entry.at("version").get<std::string>());
            } catch (const AppError& error) {
                // Only AppError becomes an outcome. Another exception type, for example from at()
                // on an entry without a version, is not turned into text here.
                outcome = error.text();
            }
        };
        // Keeps the event loop turning while the request and its reply are handled, which a plain
        // blocking wait would stop.
        QCoro::waitFor(run());
        return outcome;
    }

private slots:
    void initTestCase() {
        // The trust comes before the HTTPS service and the client, and cleanupTestCase takes the
        // three down in the opposite order. Keep both lists in step when adding a member.
        m_trust = std::make_unique<TrustedTestRoot>();
        m_web = std::make_unique<FakeWebService>(FakeWebService::Transport::Https);
        m_client = std::make_unique<HttpClient>();
    }

    void cleanupTestCase() {
        m_client.reset();
        m_web.reset();
        m_trust.reset();
    }

    // Runs before each data row too, so a test that counts requests sees only those of its own
    // fetch.
    void init() { m_web->clearRequests(); }

    void comparesWithTheInstalledVersion_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("newer");
        QTest::newRow("next patch") << "0.14.34" << true;
        QTest::newRow("next minor") << "0.15.0" << true;
        QTest::newRow("next major") << "1.0.0" << true;
        // As text "100" sorts before "33", because '1' comes before '3'; as numbers 100 is
        // greater. The row fails if the parts are compared as strings.
        QTest::newRow("numbers, not text") << "0.14.100" << true;
        QTest::newRow("itself") << "0.14.33" << false;
        // Patch 3 is less than 33, although "0.14.3" is the beginning of the installed version's
        // text.
        QTest::newRow("shorter patch") << "0.14.3" << false;
        // The minor number decides first: 13 is below 14, so the 99 behind it must not count.
        QTest::newRow("older minor, higher patch") << "0.13.99" << false;
    }
    void comparesWithTheInstalledVersion() {
        QFETCH(QString, version);
        QFETCH(bool, newer);
        // The rows are chosen around this version. When the installed version moves on, this line
        // fails first and shows that the table has to move with it.
        QCOMPARE(UpdateManifest::installedVersion(), QString("0.14.33"));
        QCOMPARE(UpdateManifest::newerVersion(version), newer);
    }

    void fetchesTheCheckedWindowsEntry() {
        m_web->on("GET", kManifestPath, FakeReply::json(manifest()));
        QCOMPARE(fetched(), QString("0.14.34"));
        const QList<FakeRequest> sent = m_web->requests();
        // One fetch must be one request: no retry and no second address.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("GET"));
        QCOMPARE(sent.first().path, kManifestPath);
    }

    // Each row pairs a reply with the exact text of the error it must cause. The groups follow the
    // checks: status, overall shape, version, download address, digest and size.
    void refusesWhatTheRulesRefuse_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        const QString unavailable = "FormatException: Release unavailable";
        const QString notObject = "FormatException: Release manifest is not an object";
        const QString schema = "FormatException: Invalid release schema";
        const QString version = "FormatException: Invalid release version";
        const QString download = "FormatException: Invalid release download";
        const QString digest = "FormatException: Invalid release digest";
        const QString size = "FormatException: Invalid release size";

        // The 204 and 404 replies carry a valid manifest, so only the status can be what refuses
        // them; 204 shows that a success status alone is not enough.
        QTest::newRow("status 204") << FakeReply::json(manifest(), 204) << unavailable;
        QTest::newRow("status 404") << FakeReply::json(manifest(), 404) << unavailable;
        QTest::newRow("status 500") << FakeReply::text("oops", 500) << unavailable;
        QTest::newRow("not JSON") << FakeReply::brokenJson() << notObject;
        QTest::newRow("a list") << FakeReply::json(Json::array({manifest()})) << notObject;
        Json schema2 = manifest();
        schema2["schema"] = 2;
        QTest::newRow("schema 2") << FakeReply::json(schema2) << schema;
        // The text "1" is not the number 1: the schema is checked by type as well as by value.
        Json schemaText = manifest();
        schemaText["schema"] = "1";
        QTest::newRow("schema as text") << FakeReply::json(schemaText) << schema;
        Json noPlatforms = manifest();
        noPlatforms["platforms"] = "windows";
        QTest::newRow("platforms not an object")
            << FakeReply::json(noPlatforms) << "TypeError: Release field platforms is not an object";
        // A missing key and a key of the wrong type end in the same kind of error, which names the
        // field concerned.
        Json noWindows = manifest();
        noWindows["platforms"].erase("windows");
        QTest::newRow("no windows entry")
            << FakeReply::json(noWindows) << "TypeError: Release field windows is not an object";

        // A release version is exactly three numbers with nothing around them. Four digits at most
        // in the last part: "0.14.10000" is refused here although it would compare as newer.
        QTest::newRow("four numbers") << withEntryField("version", "0.14.34.1") << version;
        QTest::newRow("two numbers") << withEntryField("version", "0.15") << version;
        QTest::newRow("leading letter") << withEntryField("version", "v0.15.0") << version;
        QTest::newRow("five digits") << withEntryField("version", "0.14.10000") << version;
        QTest::newRow("version a number") << withEntryField("version", 1.0) << version;

        const QUrl origin = m_web->origin();
        // Copies of the origin with one part changed, so the rows for port and scheme differ from
        // an accepted address in that part alone. The port arithmetic relies on the origin naming
        // its port, since QUrl gives -1 when there is none.
        QUrl otherPort = origin;
        otherPort.setPort(origin.port() + 1);
        QUrl plainHttp = origin;
        plainHttp.setScheme("http");
        const QString inFolder = "/downloads/vyr/vyr-setup.exe";
        // Same port and same path: the host name by itself is reason to refuse, even if it leads
        // to the same machine.
        QTest::newRow("other host")
            << withEntryField("url", toStd("https://localhost:" + QString::number(origin.port()) + inFolder))
            << download;
        QTest::newRow("other port") << withEntryField("url", toStd(otherPort.toString() + inFolder)) << download;
        QTest::newRow("other scheme") << withEntryField("url", toStd(plainHttp.toString() + inFolder)) << download;
        QTest::newRow("relative") << withEntryField("url", toStd(inFolder)) << download;
        QTest::newRow("user information")
            << withEntryField("url", toStd("https://user@127.0.0.1:" + QString::number(origin.port()) + inFolder))
            << download;
        QTest::newRow("query") << withEntryField("url", toStd(installer() + "?from=mail")) << download;
        // A bare "?" adds no query text, but QUrl still tells an empty query from none, and the
        // rule refuses both.
        QTest::newRow("empty query") << withEntryField("url", toStd(installer() + "?")) << download;
        QTest::newRow("fragment") << withEntryField("url", toStd(installer() + "#top")) << download;
        QTest::newRow("outside the folder")
            << withEntryField("url", toStd(m_web->url("/downloads/other/vyr-setup.exe").toString())) << download;
        QTest::newRow("not an installer") << withEntryField("url", toStd(installer("vyr-setup.zip"))) << download;
        // Begins with the release folder as text, yet /downloads/vyr/../../evil/setup.exe resolves
        // to /evil/setup.exe. Comparing the beginning of the path is therefore not enough.
        QTest::newRow("dot-dot segment") << withEntryField("url", toStd(installer("../../evil/setup.exe"))) << download;
        // The same climb written with %2E in upper and lower case; a check that looks only for
        // literal dots would miss it.
        QTest::newRow("escaped dot-dot")
            << withEntryField("url", toStd(installer("%2E%2E/%2e%2e/evil/setup.exe"))) << download;
        QTest::newRow("url a number") << withEntryField("url", 7) << download;

        QTest::newRow("digest in capitals") << withEntryField("sha256", toStd(kDigest.toUpper())) << digest;
        QTest::newRow("digest of 63") << withEntryField("sha256", toStd(kDigest.left(63))) << digest;
        // Right length, wrong alphabet: 'g' is the first letter past the hexadecimal digits.
        QTest::newRow("digest not hexadecimal") << withEntryField("sha256", toStd(QString(64, 'g'))) << digest;

        QTest::newRow("bytes 0") << withEntryField("bytes", 0) << size;
        QTest::newRow("bytes negative") << withEntryField("bytes", -5) << size;
        // A whole number by value but a float by type; the JSON library keeps the two apart, and
        // only a positive integer is accepted.
        QTest::newRow("bytes 1.0") << withEntryField("bytes", 1.0) << size;
        QTest::newRow("bytes as text") << withEntryField("bytes", "100") << size;
    }
    void refusesWhatTheRulesRefuse() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        m_web->on("GET", kManifestPath, reply);
        // Compares the whole text. A reply accepted by mistake gives "0.14.34" or the changed
        // version and so fails as well.
        QCOMPARE(fetched(), error);
    }

    void aServerThatNeverAnswersTimesOut() {
        m_web->on("GET", kManifestPath, FakeReply::neverAnswer());
        // The short limit keeps the test quick. Only the prefix of the error kind is compared, so
        // the wording after it may change.
        QVERIFY(fetched(200ms).startsWith(AppError::prefix(AppError::Kind::Timeout)));
    }

    // Read with the present time set to 1000. A check is held back only by an integer "next" that
    // lies later: 1001 waits, 1000 and 999 do not. Unreadable or missing content counts as due, so
    // a damaged file cannot block checks for good.
    void throttleFileSaysWhenTheNextCheckIsDue_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("due");
        QTest::newRow("later") << QByteArray(R"({"next": 1001})") << false;
        QTest::newRow("reached") << QByteArray(R"({"next": 1000})") << true;
        QTest::newRow("passed") << QByteArray(R"({"next": 999})") << true;
        // 5000.0 would lie in the future if any number were accepted, so "due" here proves that
        // the type is tested.
        QTest::newRow("not an integer") << QByteArray(R"({"next": 5000.0})") << true;
        QTest::newRow("no next") << QByteArray(R"({"after": 5000})") << true;
        QTest::newRow("not JSON") << QByteArray("{next") << true;
        // Empty content tells the test below to write no file at all.
        QTest::newRow("no file") << QByteArray() << true;
    }
    void throttleFileSaysWhenTheNextCheckIsDue() {
        QFETCH(QByteArray, content);
        QFETCH(bool, due);
        const QTemporaryDir folder;
        const QString file = folder.filePath("vyr-update-check.json");
        if (!content.isEmpty()) {
            // The inner block ends the life of this QFile before isDue reads the path; closing it
            // writes out what is still buffered.
            QFile written(file);
            QVERIFY(written.open(QIODevice::WriteOnly));
            written.write(content);
        }
        QCOMPARE(ReleaseCheck::isDue(file, 1000), due);
    }

    void throttleFileIsWrittenWithItsFolder() {
        const QTemporaryDir folder;
        const QString file = folder.filePath("support/Vyr/vyr-update-check.json");
        // Neither "support" nor "support/Vyr" exists yet, so the call has to create both. The
        // value does not fit in 32 bits, which catches a narrowing on the way to the file or back.
        ReleaseCheck::holdOffUntil(file, 1'700'000'000'000);
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray(R"({"next":1700000000000})"));
        // One less than the stored value is still too early, which shows that isDue reads what
        // holdOffUntil writes.
        QVERIFY(!ReleaseCheck::isDue(file, 1'699'999'999'999));

        // A folder where the file should be: the write fails instead of pretending.
        const QString blocked = folder.filePath("blocked");
        QVERIFY(QDir().mkpath(blocked));
        QVERIFY_THROWS_EXCEPTION(AppError, ReleaseCheck::holdOffUntil(blocked, 1));
    }
};

VYR_TEST_MAIN(TestReleaseCheck)
#include "tst_release_check.moc"
