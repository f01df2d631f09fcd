/*
 * Checks that the TLS set-up adds one extra root to the platform's certificates before midnight
 * UTC on 4 June 2030, and changes nothing from that instant on. The tests pin the clock on either
 * side of it, then run the set-up directly, on a pool thread, or as an override installed by hand.
 * They look at the default configuration and the current override, which the whole process shares,
 * so each test runs under a TlsStateGuard of its own. The last test sends an HTTPS request to a
 * fake service to see the decision take effect.
 */
#include <QCryptographicHash>
#include <QtTest>

#include "core/app_error.h"
#include "core/clock.h"
#include "fakes/fake_web_service.h"
#include "fakes/test_certificates.h"
#include "net/http_client.h"
#include "net/windows_tls.h"
#include "support/test_main.h"

using namespace std::chrono_literals;

namespace {

// Counts instead of asking whether the root is present, so that a root added twice shows up as 2.
qsizetype countOf(const QSslConfiguration& configuration, const QSslCertificate& certificate) {
    return configuration.caCertificates().count(certificate);
}

}  // namespace

class TestWindowsTls : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each data row too, so one guard is gone before the
    // next is made.
    void init() { m_guard = std::make_unique<TlsStateGuard>(); }
    void cleanup() { m_guard.reset(); }

    void extraRootIsIsrgRootX1() {
        const QSslCertificate root = isrgRootX1();
        QCOMPARE(root.subjectInfo(QSslCertificate::CommonName), QStringList{"ISRG Root X1"});
        // Another certificate could carry the same common name; the SHA-256 digest pins the exact
        // one.
        QCOMPARE(root.digest(QCryptographicHash::Sha256).toHex(),
                 QByteArray("96bcec06264976f37460779acf28c5a7cfe8a3c0aae11a8ffcee05c0bddf08c6"));
    }

    void cutoff_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("a minute before") << QDateTime(QDate(2030, 6, 3), QTime(23, 59), Qt::UTC) << true;
        QTest::newRow("at the cut-off") << QDateTime(QDate(2030, 6, 4), QTime(0, 0), Qt::UTC) << false;
        // This row gives a local time, so it depends on the process running at UTC+03:30: 03:30
        // less 3:30 is 00:00 UTC, the cut-off itself.
        QTest::newRow("the same instant in Tehran")
            << QDateTime(QDate(2030, 6, 4), QTime(3, 30), Qt::LocalTime) << false;
    }
    void cutoff() {
        QFETCH(QDateTime, now);
        QFETCH(bool, trusted);
        // Taken before the call below, because that call replaces the default configuration while
        // the root is still trusted.
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        PinnedClock clock(now);

        const QSslConfiguration context = vyrWindowsTlsContext();

        if (trusted) {
            QCOMPARE(countOf(context, isrgRootX1()), 1);
            // The platform's roots stay beside it, and the default configuration is the one extended.
            QVERIFY(context.caCertificates().size() > 1);
            QCOMPARE(QSslConfiguration::defaultConfiguration(), context);
        } else {
            QCOMPARE(context, before);
            QCOMPARE(QSslConfiguration::defaultConfiguration(), before);
        }
    }

    void configuringTwiceAddsTheRootOnce() {
        PinnedClock clock(QDateTime(QDate(2030, 6, 3), QTime(23, 59), Qt::UTC));
        configureWindowsTls();
        const auto first = VyrWindowsHttpOverrides::current();
        configureWindowsTls();

        QVERIFY(first);
        // Compares the pointers: the second call must keep the installed override, not put an
        // equal one in its place.
        QCOMPARE(VyrWindowsHttpOverrides::current(), first);
        QCOMPARE(countOf(first->context(), isrgRootX1()), 1);
        QCOMPARE(countOf(QSslConfiguration::defaultConfiguration(), isrgRootX1()), 1);
    }

    // The start runs the set-up on a pool thread; the first request's configuration waits for it, and
    // the override it installs stays the only one.
    void backgroundSetUpIsInPlaceForTheFirstRequest() {
        PinnedClock clock(QDateTime(QDate(2030, 6, 3), QTime(23, 59), Qt::UTC));
        // Without this, an override left from before could satisfy the check below even if the
        // background set-up had installed none.
        VyrWindowsHttpOverrides::install(nullptr);
        configureWindowsTlsInBackground();
        configureWindowsTlsInBackground();

        const QSslConfiguration used = httpTlsConfiguration();
        // Read only after httpTlsConfiguration() has returned; asked earlier, it could run ahead
        // of the pool thread.
        const auto installed = VyrWindowsHttpOverrides::current();
        QVERIFY(installed);
        QCOMPARE(used, installed->context());
        QCOMPARE(countOf(used, isrgRootX1()), 1);
        configureWindowsTls();
        QCOMPARE(VyrWindowsHttpOverrides::current(), installed);
        QCOMPARE(countOf(QSslConfiguration::defaultConfiguration(), isrgRootX1()), 1);
    }

    // The test root stands in for ISRG Root X1: the platform does not know it, so only the set-up can
    // make the fake's certificate acceptable.
    void trustPath_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("before the cut-off") << QDateTime(QDate(2030, 6, 3), QTime(23, 59), Qt::UTC) << true;
        QTest::newRow("from the cut-off on") << QDateTime(QDate(2030, 6, 4), QTime(0, 0), Qt::UTC) << false;
    }
    void trustPath() {
        QFETCH(QDateTime, now);
        QFETCH(bool, accepted);
        FakeWebService fake(FakeWebService::Transport::Https);
        fake.on("GET", "/hello", FakeReply::text("hello"));
        {
            // The pinned clock lives only in this block, so the outcome rests on what
            // trustRootUntil() decided here and not on the time at which the request is sent.
            PinnedClock clock(now);
            VyrWindowsHttpOverrides::install(std::make_shared<const VyrWindowsHttpOverrides>(
                trustRootUntil(TestCertificates::shared().root, isrgRootX1Cutoff())));
        }
        HttpClient client;
        QFuture<HttpResponse> future = client.send(HttpRequest::get(fake.url("/hello"), kWaitLimit));

        if (accepted) {
            QCOMPARE(future.result().body, QByteArray("hello"));
        } else {
            const std::optional<AppError> error = failureOf(future);
            QVERIFY(error);
            QCOMPARE(error->kind(), AppError::Kind::Network);
            QCOMPARE(error->message(),
                     QString("اتصال امن به سرور برقرار نشد؛ گواهی امنیتی سرور پذیرفته نشد."));
            // The handshake fails before any HTTP is exchanged, so the fake must not have seen the
            // request.
            QVERIFY(fake.requests().isEmpty());
        }
    }

private:
    std::unique_ptr<TlsStateGuard> m_guard;
};

VYR_TEST_MAIN(TestWindowsTls)
#include "tst_windows_tls.moc"
