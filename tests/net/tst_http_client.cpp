/*
 * Tests HttpClient over real local connections: a test scripts the fake service, sends requests
 * and compares the response or error with the script and, where it matters, with the requests the
 * fake recorded. Most tests block their own thread in result(), which works because the fake
 * answers on another. A status such as 404 or 500 has to arrive as a response, while a timeout or
 * a lost connection has to arrive as an AppError.
 */
#include <QTcpServer>
#include <QThread>
#include <QtTest>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include "core/app_error.h"
#include "fakes/fake_web_service.h"
#include "fakes/test_certificates.h"
#include "net/http_client.h"
#include "support/test_main.h"

using namespace std::chrono_literals;

// Lets a FakeReply be a column of a data table, stored by addColumn and read back by QFETCH.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// Listening on port 0 yields a port that was free a moment ago. The number is read before the
// destructor closes the listener, so a connection to it is then refused.
quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();  // closed again when server goes
}

}  // namespace

class TestHttpClient : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so the script and the record start empty
    // every time.
    void init() { m_fake = std::make_unique<FakeWebService>(); }
    void cleanup() { m_fake.reset(); }

    void postIsRecordedWithItsJsonKeyOrder() {
        m_fake->on("POST", "/app/sync", FakeReply::json(Json{{"ok", true}, {"n", 1}}, 201));
        // The keys are out of alphabetical order and 2.0 is a whole number written as a fraction,
        // so sorting the keys or turning 2.0 into 2 would show in the last comparison.
        HttpRequest request =
            HttpRequest::post(m_fake->url("/app/sync?x=1"), R"({"z": 1, "a": 2.0, "m": "م"})", kWaitLimit);
        request.addHeader("Content-Type", "application/json").addHeader("X-App-Secret", "key");

        const HttpResponse response = m_client.send(request).result();

        QCOMPARE(response.status, 201);
        QVERIFY(response.isSuccess());
        // Asked for in lower case although the fake sends Content-Type, so the lookup has to
        // ignore case.
        QCOMPARE(response.header("content-type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(response.body, QByteArray(R"({"ok":true,"n":1})"));
        const QList<FakeRequest> seen = m_fake->requests("POST", "/app/sync");
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].query, QString("x=1"));
        QCOMPARE(seen[0].header("x-app-secret"), QByteArray("key"));
        // The raw body keeps its spaces, byte for byte; the parsed form below is dumped without
        // them.
        QCOMPARE(seen[0].body, QByteArray(R"({"z": 1, "a": 2.0, "m": "م"})"));
        QVERIFY(seen[0].json.has_value());
        QCOMPARE(QString::fromStdString(seen[0].json->dump()), QString(R"({"z":1,"a":2.0,"m":"م"})"));
    }

    void statusOtherThanSuccessIsAResponse_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404 text") << FakeReply::text("nothing here", 404) << 404
                                  << QByteArray("nothing here");
        QTest::newRow("500 broken JSON")
            << FakeReply::brokenJson(500) << 500 << QByteArray(R"({"ok": true, "items": [1, 2)");
        QTest::newRow("502 empty") << FakeReply::text("", 502) << 502 << QByteArray();
        QTest::newRow("200 broken JSON")
            << FakeReply::brokenJson() << 200 << QByteArray(R"({"ok": true, "items": [1, 2)");
    }
    void statusOtherThanSuccessIsAResponse() {
        QFETCH(FakeReply, reply);
        m_fake->on("GET", "/x", reply);
        // result() would throw if the client treated the status as a failure, so getting past this
        // line is part of the test.
        const HttpResponse response = m_client.send(HttpRequest::get(m_fake->url("/x"), kWaitLimit)).result();
        QTEST(response.status, "status");
        QTEST(response.body, "body");
    }

    void redirectIsNotFollowed() {
        m_fake->on("GET", "/start", FakeReply::redirect(m_fake->url("/elsewhere").toEncoded()));
        m_fake->on("GET", "/elsewhere", FakeReply::text("followed"));

        const HttpResponse response =
            m_client.send(HttpRequest::get(m_fake->url("/start"), kWaitLimit)).result();

        QCOMPARE(response.status, 302);
        QCOMPARE(response.header("Location"), m_fake->url("/elsewhere").toEncoded());
        // The fake records every request it gets, so a followed redirect would make this 2.
        QCOMPARE(m_fake->requests().size(), 1);
    }

    void setCookieLinesStayApartAndAreNeverSentBack() {
        // The date holds a comma, so joining the lines and splitting them at commas would tear
        // this cookie apart.
        const QByteArray first = "session=one; Expires=Wed, 21 Oct 2037 07:28:00 GMT; Path=/; HttpOnly";
        const QByteArray second = "device=two; Path=/";
        m_fake->on("GET", "/session",
                   FakeReply::json(Json{{"ok", true}}).withCookie(first).withCookie(second));

        const HttpResponse response =
            m_client.send(HttpRequest::get(m_fake->url("/session"), kWaitLimit)).result();
        // The cookies were set by the first answer, so only a second request can show whether the
        // client sends them back.
        m_client.send(HttpRequest::get(m_fake->url("/session"), kWaitLimit)).result();

        QCOMPARE(response.setCookies(), (QList<QByteArray>{first, second}));
        QCOMPARE(m_fake->requests().size(), 2);
        QVERIFY(!m_fake->requests()[1].hasHeader("Cookie"));
    }

    void failures_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        // The timeouts have a short limit of their own; a failure that is not one has the tests' long
        // limit, so a busy machine cannot turn it into a timeout.
        QTest::addColumn<std::chrono::milliseconds>("limit");
        const QString timeout = "پاسخ سرور در زمان مقرر نرسید؛ دوباره تلاش کنید.";
        QTest::newRow("never answers")
            << FakeReply::neverAnswer() << false << int(AppError::Kind::Timeout) << timeout << 300ms;
        // The answer is due only after the long limit, while the request gives up after 300 ms.
        QTest::newRow("answers too late") << FakeReply::json(Json{{"ok", true}}).after(kWaitLimit) << false
                                          << int(AppError::Kind::Timeout) << timeout << 300ms;
        QTest::newRow("closes the connection")
            << FakeReply::closeConnection() << false << int(AppError::Kind::Network)
            << "ارتباط با سرور پیش از رسیدن پاسخ قطع شد؛ دوباره تلاش کنید." << kWaitLimit;
        // The reply is never used in this row, because the request goes to a closed port instead
        // of the fake.
        QTest::newRow("connection refused")
            << FakeReply() << true << int(AppError::Kind::Network)
            << "اتصال به سرور برقرار نشد؛ اتصال اینترنت را بررسی کنید و دوباره تلاش کنید." << kWaitLimit;
    }
    void failures() {
        QFETCH(FakeReply, reply);
        QFETCH(bool, refused);
        QFETCH(std::chrono::milliseconds, limit);
        m_fake->on("GET", "/slow", reply);
        QUrl url = m_fake->url("/slow");
        if (refused) {
            url.setPort(closedPort());
        }

        const std::optional<AppError> error = failureOf(m_client.send(HttpRequest::get(url, limit)));

        // QVERIFY leaves the function when there is no error, so the lines below can dereference
        // it.
        QVERIFY(error);
        QTEST(int(error->kind()), "kind");
        QTEST(error->message(), "message");
    }

    // A server may end a connection at any moment, also after it carried out the request on it (a
    // kept-alive connection reused for the next request most of all): the exchange fails with the lost
    // answer, whatever the method, and the request reached the server once.
    void requestWhoseConnectionClosesIsSentOnce_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("reused");
        QTest::addColumn<bool>("tls");
        // Four methods, each plain and over TLS, with three ways to lose the connection, make 24
        // rows.
        for (const QByteArray method : {"GET", "POST", "PUT", "DELETE"}) {
            for (const bool tls : {false, true}) {
                const QByteArray name = method + (tls ? " over TLS" : "");
                QTest::newRow(name + ", reused, closed in order")
                    << method << FakeReply::closeQuietly() << true << tls;
                QTest::newRow(name + ", reused, reset")
                    << method << FakeReply::closeConnection() << true << tls;
                QTest::newRow(name + ", new, closed in order")
                    << method << FakeReply::closeQuietly() << false << tls;
            }
        }
    }
    void requestWhoseConnectionClosesIsSentOnce() {
        QFETCH(QByteArray, method);
        QFETCH(FakeReply, reply);
        QFETCH(bool, reused);
        QFETCH(bool, tls);
        // Declared outside the if so that the trust lasts for the whole test. Its destructor
        // restores the TLS state even when a failed check returns early.
        std::optional<TrustedTestRoot> trust;
        if (tls) {
            trust.emplace();
            // Replaces the plain fake from init(), so the URLs and routes below have to be taken
            // from this one.
            m_fake = std::make_unique<FakeWebService>(FakeWebService::Transport::Https);
        }
        m_fake->keepConnectionsAlive(reused);
        m_fake->on("GET", "/warm", FakeReply::text("ready"));
        m_fake->on(method, "/write", reply);
        // The first exchange leaves an open connection behind, so the write becomes the second
        // request on it. Without it the write opens a connection of its own.
        if (reused) {
            QCOMPARE(m_client.send(HttpRequest::get(m_fake->url("/warm"), kWaitLimit)).result().body,
                     QByteArray("ready"));
        }

        HttpRequest request(method, m_fake->url("/write"), kWaitLimit);
        if (method != "GET") {
            request.body = R"({"name": "Lost Insert"})";
            request.addHeader("Content-Type", "application/json");
        }
        const std::optional<AppError> error = failureOf(m_client.send(request));

        const QList<FakeRequest> seen = m_fake->requests(method, "/write");
        // A client that silently tried again would have left a second entry here.
        QCOMPARE(seen.size(), 1);
        // Makes sure the row tested what its name says: without this check, a client that opened a
        // new connection would pass the reused rows too.
        QCOMPARE(seen[0].reusedConnection, reused);
        QCOMPARE(seen[0].body, request.body);
        QVERIFY(error);
        QCOMPARE(int(error->kind()), int(AppError::Kind::Network));
        QCOMPARE(error->message(), QString("ارتباط با سرور پیش از رسیدن پاسخ قطع شد؛ دوباره تلاش کنید."));
    }

    // A download is written to its file as it arrives, never kept in the response; the body of any
    // answer but a 2xx one goes nowhere.
    void downloadGoesToItsFile_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("written");
        QTest::newRow("200") << 200 << true;
        // A success without a body still has to create the file, which is then empty.
        QTest::newRow("204 without a body") << 204 << true;
        QTest::newRow("500") << 500 << false;
    }
    void downloadGoesToItsFile() {
        QFETCH(int, status);
        QFETCH(bool, written);
        // The long body is 300003 bytes and goes out in five pieces. Its different ending makes a
        // lost or misplaced last piece show in the comparison.
        const QByteArray body = status == 204 ? QByteArray() : QByteArray(300000, 'd') + "end";
        m_fake->on("GET", "/file",
                   FakeReply::text(body, status, "application/octet-stream").trickle(65536, 1ms));
        QTemporaryDir folder;
        const QString path = folder.filePath("download.bin");

        const HttpResponse response = m_client
                                          .send(HttpRequest::get(m_fake->url("/file"), HttpRequest::noTimeout)
                                                    .downloadTo(path, kWaitLimit))
                                          .result();

        QCOMPARE(response.status, status);
        // Holds for the 500 row as well: its body is neither written to the file nor kept in the
        // response.
        QVERIFY(response.body.isEmpty());
        QCOMPARE(QFile::exists(path), written);
        if (written) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), body);
        }
    }

    void sendsFromAnotherThread() {
        m_fake->on("GET", "/ping", FakeReply::text("pong"));
        QByteArray body;
        // The test's thread sits in wait() without running its event loop, so the exchange has to
        // finish without help from it.
        std::unique_ptr<QThread> worker(QThread::create(
            [&] { body = m_client.send(HttpRequest::get(m_fake->url("/ping"), kWaitLimit)).result().body; }));
        worker->start();
        QVERIFY(worker->wait(kWaitMs));
        // Reading body is fine only after wait() has returned true, since the worker writes it
        // through a reference.
        QCOMPARE(body, QByteArray("pong"));
    }

    // Services await the exchange in a coroutine on the UI thread; a failure arrives as the AppError.
    void coroutineAwaitsAnswerAndFailure() {
        m_fake->on("GET", "/ok", FakeReply::text("fine"));
        m_fake->on("GET", "/lost", FakeReply::closeConnection());
        // A coroutine lambda keeps its captures in the closure, not in the coroutine frame. The
        // closure therefore has a name and outlives waitFor(), where a temporary could be gone
        // before the coroutine resumes.
        auto exchange = [this]() -> QCoro::Task<QString> {
            const HttpResponse response =
                co_await m_client.send(HttpRequest::get(m_fake->url("/ok"), kWaitLimit));
            try {
                // co_await rethrows the exchange's failure here, just as result() does in the
                // blocking tests.
                co_await m_client.send(HttpRequest::get(m_fake->url("/lost"), kWaitLimit));
            } catch (const AppError& error) {
                co_return QString::fromUtf8(response.body) + " then " + error.text();
            }
            // Reached only if the lost connection raised no error; the text then fails the
            // comparison below.
            co_return QString("no failure");
        };
        // waitFor() runs an event loop until the task is done, so the coroutine can resume on this
        // thread.
        QCOMPARE(QCoro::waitFor(exchange()),
                 QString("fine then ارتباط با سرور پیش از رسیدن پاسخ قطع شد؛ دوباره تلاش کنید."));
    }

private:
    // One client serves all the tests, while the fake is new for each, so the client has to cope
    // with servers that have gone.
    HttpClient m_client;
    std::unique_ptr<FakeWebService> m_fake;
};

VYR_TEST_MAIN(TestHttpClient)
#include "tst_http_client.moc"
