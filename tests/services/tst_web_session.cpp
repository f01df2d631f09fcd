/*
 * Runs a cookie-based web session against a fake HTTPS API and a fake native channel, checking
 * which cookies are kept and sent back, which replies count as failures and which addresses are
 * refused. The tests script replies on the API or put a record into the channel's slots, make a
 * blocking call through the session, then read back what the server received and what the slot
 * holds. Errors are compared as one text, made by failureText() on the actual side and by webApi()
 * or stateError() on the expected side. A slot record has to be in place before the first request,
 * because it is loaded once and the outcome kept.
 */
#include <QtTest>

#include "core/app_error.h"
#include "support/shared_account_fixture.h"
#include "support/test_main.h"

// QTest::addColumn and QFETCH in replyRules need the type registered with the meta-type system;
// the macro has to stand outside any namespace and before that use.
Q_DECLARE_METATYPE(FakeReply)

namespace {

const QByteArray kSession = ProtectedSessionClient::kSessionCookie;
const QByteArray kDevice = ProtectedSessionClient::kDeviceCookie;

// The error a call ended with (kind, message, code), or an empty text when it succeeded.
QString failureText(const std::function<void()>& work) {
    try {
        work();
    } catch (const AppError& error) {
        // Only AppError becomes text; any other exception leaves the helper and cannot pass for an
        // expected failure. Message and code are filled in by one arg() call, so a percent sign
        // followed by a digit in the message is not taken for the next placeholder.
        return QStringLiteral("%1|%2|%3").arg(int(error.kind())).arg(error.message(), error.code());
    }
    return {};
}

// Must keep the layout of failureText(). Without a code the text ends in a bar, so a match also
// proves that the error carried no code.
QString webApi(const QString& message, const QString& code = {}) {
    return QStringLiteral("%1|%2|%3").arg(int(AppError::Kind::WebApi)).arg(message, code);
}

QString stateError(const QString& message) {
    return QStringLiteral("%1|%2|").arg(int(AppError::Kind::State)).arg(message);
}

}  // namespace

// QtTest calls each private slot as a test, feeds it the rows of the slot with the same name plus
// _data, and runs init() and cleanup() around every row, so no row sees the cookies or requests of
// another.
class TestWebSession : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_rig = std::make_unique<SharedAccountFixture>();
    }
    void cleanup() { m_rig.reset(); }

    void getAndPostCarryOriginCookiesAndBody() {
        // Both cookies travel with the reply to the refresh below. The attributes after the value
        // must not be stored or sent back.
        m_rig->api.setCookiesOnNextReply({kSession + "=" + FakeSharedAccountApi::cookieValue('a') + "; Path=/app-api/; Secure; HttpOnly",
                                      kDevice + "=" + FakeSharedAccountApi::cookieValue('b') + "; Path=/app-api/"});
        m_rig->api.setSession(Json{{"authenticated", true}, {"phone", "09121234567"}});

        const Json state = m_rig->session.refreshBlocking();
        QCOMPARE(state.value("phone", ""), std::string("09121234567"));
        QCOMPARE(m_rig->session.stateText("phone"), QString("09121234567"));
        m_rig->api.web().on("POST", FakeSharedAccountApi::path("/echo"), FakeReply::json(Json{{"ok", true}}));
        // The caller passes protocol 1 on purpose: the body checked below holds 2, so the client's
        // own number replaces the caller's while x goes through unchanged.
        m_rig->session.callBlocking("/echo", Json{{"sync_protocol", 1}, {"x", "م"}});

        const QList<FakeRequest> gets = m_rig->api.requests("/session");
        QCOMPARE(gets.size(), 1);
        QCOMPARE(gets[0].method, QByteArray("GET"));
        QCOMPARE(gets[0].header("origin"), m_rig->api.origin().toString().toUtf8());
        QVERIFY(!gets[0].hasHeader("cookie"));  // nothing stored yet
        QVERIFY(gets[0].body.isEmpty());

        const QList<FakeRequest> posts = m_rig->api.requests("/echo");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].header("content-type"), QByteArray("application/json"));
        // The session cookie comes before the device cookie, joined by a semicolon and a space,
        // with Path, Secure and HttpOnly gone.
        QCOMPARE(posts[0].header("cookie"), kSession + "=" + FakeSharedAccountApi::cookieValue('a') + "; " + kDevice +
                                                "=" + FakeSharedAccountApi::cookieValue('b'));
        QVERIFY(posts[0].json.has_value());
        QCOMPARE(posts[0].json->dump(), std::string(R"({"sync_protocol":2,"x":"م"})"));

        // The cookies were kept before the reply was handed back, in the protected slot.
        const Json stored = Json::parse(m_rig->channel.storedSlots.value("cloud").toStdString());
        QCOMPARE(stored.dump(), Json({{"origin", m_rig->api.origin().toString().toStdString()},
                                      {"cookies",
                                       {{kSession.toStdString(), FakeSharedAccountApi::cookieValue('a').toStdString()},
                                        {kDevice.toStdString(), FakeSharedAccountApi::cookieValue('b').toStdString()}}}})
                                    .dump());

        // Sign-out: the reply clears both, in memory and in the slot; the state empties.
        m_rig->session.logout().waitForFinished();
        QVERIFY(m_rig->session.client().cookies().isEmpty());
        QCOMPARE(m_rig->session.state(), Json::object());
        // The slot keeps a record with an empty cookies object after sign-out; it is not removed.
        QCOMPARE(Json::parse(m_rig->channel.storedSlots.value("cloud").toStdString())["cookies"], Json::object());
        QCOMPARE(m_rig->api.requests("/logout")[0].json->dump(), std::string(R"({"sync_protocol":2})"));
    }

    void cookieValuesOfTheWrongFormAreIgnored_data() {
        QTest::addColumn<QByteArray>("value");
        // The first value is 42 plain letters; the second is 43 characters long and ends in a dot,
        // so length and character set are tested apart.
        QTest::newRow("42 characters") << QByteArray(42, 'c');
        QTest::newRow("with a dot") << QByteArray(42, 'c') + ".";
    }

    void cookieValuesOfTheWrongFormAreIgnored() {
        QFETCH(QByteArray, value);
        m_rig->api.setCookiesOnNextReply({kSession + "=" + FakeSharedAccountApi::cookieValue('a')});
        m_rig->session.refreshBlocking();
        // Counted after the first refresh, which has already stored a valid cookie; only writes
        // caused by the second reply would change it.
        const int writes = writesToSlot();
        // The cookie called other has a well-formed value, so its name alone is the reason to drop
        // it.
        m_rig->api.setCookiesOnNextReply({kSession + "=" + value + "; Path=/", "other=" + FakeSharedAccountApi::cookieValue('z')});
        m_rig->session.refreshBlocking();
        QCOMPARE(writesToSlot(), writes);
        QCOMPARE(m_rig->session.client().cookies(),
                 (QList<QPair<QString, QString>>{{kSession, FakeSharedAccountApi::cookieValue('a')}}));
    }

    void redirectIsNotFollowedAndCookiesStayHome() {
        m_rig->api.setCookiesOnNextReply({kSession + "=" + FakeSharedAccountApi::cookieValue('a')});
        m_rig->session.refreshBlocking();
        FakeWebService elsewhere(FakeWebService::Transport::Https);
        m_rig->api.web().on("GET", FakeSharedAccountApi::path("/moved"),
                        FakeReply::redirect(elsewhere.url("/app-api/session").toEncoded()));

        // The redirect is reported as an invalid reply. The empty request list of the second
        // server then proves that nothing followed it.
        QCOMPARE(failureText([&] { m_rig->session.callBlocking("/moved"); }),
                 webApi("پاسخ سرور معتبر نیست؛ دوباره تلاش کنید."));
        QVERIFY(elsewhere.requests().isEmpty());

        // Another origin, plain HTTP, or a path outside the API: refused before anything is sent.
        const int sent = int(m_rig->api.web().requests().size());
        // Each address breaks one rule: the first has the right path on another origin, the second
        // the same authority over plain HTTP, the third the right origin with a path outside
        // /app-api/.
        for (const QUrl& address : {elsewhere.url("/app-api/session"),
                                    QUrl("http://" + m_rig->api.origin().authority() + "/app-api/session"),
                                    m_rig->api.web().url("/app/sync")}) {
            QCOMPARE(failureText([&] { m_rig->session.client().send(HttpRequest::get(address, std::chrono::seconds(5))); }),
                     stateError("نشانی حساب مشترک معتبر نیست."));
        }
        QVERIFY(elsewhere.requests().isEmpty());
        QCOMPARE(int(m_rig->api.web().requests().size()), sent);
    }

    void replyRules_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("failure");
        const QString invalid = webApi("پاسخ سرور معتبر نیست؛ دوباره تلاش کنید.");
        const QString failed = webApi("عملیات انجام نشد؛ دوباره تلاش کنید.");
        // An empty failure text means success. With a 2xx status a missing or null ok is accepted,
        // and only an explicit false fails.
        QTest::newRow("200 without ok") << FakeReply::json(Json{{"a", 1}}) << QString();
        QTest::newRow("201") << FakeReply::json(Json{{"ok", true}}, 201) << QString();
        QTest::newRow("ok null") << FakeReply::json(Json{{"ok", nullptr}}) << QString();
        QTest::newRow("200 ok false") << FakeReply::json(Json{{"ok", false}}) << failed;
        QTest::newRow("409 with code") << FakeReply::json(Json{{"ok", false}, {"message", "M"}, {"error", "EDIT_CONFLICT"}}, 409)
                                       << webApi("M", "EDIT_CONFLICT");
        // The status outweighs ok being true, and a null message falls back to the general text.
        QTest::newRow("500 ok true") << FakeReply::json(Json{{"ok", true}, {"message", nullptr}}, 500) << failed;
        QTest::newRow("302") << FakeReply::redirect("/app-api/other") << invalid;
        // Differs from the row above by its JSON object body, which is enough to turn the
        // invalid-reply error into the general failure.
        QTest::newRow("302 json") << FakeReply::json(Json{{"ok", true}}, 302) << failed;
        QTest::newRow("502 html") << FakeReply::text("<html>bad gateway</html>", 502, "text/html") << invalid;
        // Valid JSON, yet refused because the top level has to be an object.
        QTest::newRow("200 array") << FakeReply::json(Json::array({1, 2})) << invalid;
        QTest::newRow("200 broken") << FakeReply::brokenJson() << invalid;
    }

    void replyRules() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, failure);
        m_rig->api.web().on("GET", FakeSharedAccountApi::path("/probe"), reply);
        QCOMPARE(failureText([&] { m_rig->session.callBlocking("/probe"); }), failure);
    }

    void storedRecordOfAnotherOriginIsIgnored() {
        m_rig->channel.storedSlots.insert(
            "cloud", QString::fromStdString(Json({{"origin", "https://example.com"},
                                                  {"cookies", {{kSession.toStdString(),
                                                                FakeSharedAccountApi::cookieValue('a').toStdString()}}}})
                                                .dump()));
        m_rig->session.refreshBlocking();
        QVERIFY(!m_rig->api.requests("/session")[0].hasHeader("cookie"));
    }

    void storedRecordOfThisOriginIsSent() {
        // The origin matches this time, so the device cookie is sent, while the unknown name is
        // filtered out on loading too.
        m_rig->channel.storedSlots.insert(
            "cloud", QString::fromStdString(Json({{"origin", m_rig->api.origin().toString().toStdString()},
                                                  {"cookies", {{kDevice.toStdString(),
                                                                FakeSharedAccountApi::cookieValue('d').toStdString()},
                                                               {"other", FakeSharedAccountApi::cookieValue('e').toStdString()}}}})
                                                .dump()));
        m_rig->session.refreshBlocking();
        QCOMPARE(m_rig->api.requests("/session")[0].header("cookie"), kDevice + "=" + FakeSharedAccountApi::cookieValue('d'));
    }

    void unreadableStoreFailsEveryRequest() {
        m_rig->channel.storedSlots.insert("cloud", "{not json");
        const QString first = failureText([&] { m_rig->session.refreshBlocking(); });
        QVERIFY(!first.isEmpty());
        QCOMPARE(failureText([&] { m_rig->session.refreshBlocking(); }), first);
        // The failure comes before anything is sent, so a request never goes out without the
        // cookies that could not be read.
        QVERIFY(m_rig->api.requests("/session").isEmpty());
        QCOMPARE(readsOfSlot(), 1);  // loaded once, its failure kept
    }

    void failedStoreOfCookiesFailsTheRequest() {
        // The channel answers the write with false instead of raising an error; the client has to
        // treat that answer as a failure.
        m_rig->channel.setHandler("write", [](const QVariant&) { return QVariant(false); });
        m_rig->api.setCookiesOnNextReply({kSession + "=" + FakeSharedAccountApi::cookieValue('a')});
        QCOMPARE(failureText([&] { m_rig->session.refreshBlocking(); }), stateError("ذخیره امن نشست ویندوز انجام نشد."));
        // The cookie stays in memory although the slot refused it.
        QCOMPARE(m_rig->session.client().cookies().size(), 1);
    }

    void stagingHostHasItsOwnSlot() {
        // The slot depends on whether the host equals the given staging host, which keeps the two
        // sets of cookies apart.
        QCOMPARE(ProtectedSessionClient::slotFor(QUrl("https://stage.example.com"), "stage.example.com"),
                 QString("cloud-stage"));
        QCOMPARE(ProtectedSessionClient::slotFor(QUrl("https://example.com"), "stage.example.com"), QString("cloud"));
        QCOMPARE(m_rig->session.uri("/session"), m_rig->api.web().url("/app-api/session"));
    }

private:
    // Counts by method name alone, whichever slot a call names, so tests compare counts within one
    // fixture.
    int countCalls(const QString& method) const {
        int n = 0;
        for (const auto& call : m_rig->channel.calls()) {
            n += call.method == method ? 1 : 0;
        }
        return n;
    }
    int writesToSlot() const { return countCalls("write"); }
    int readsOfSlot() const { return countCalls("read"); }

    std::unique_ptr<SharedAccountFixture> m_rig;
};

// The .moc include has to follow the class, since a Q_OBJECT class defined in a source file needs
// its meta-object code in the same unit.
VYR_TEST_MAIN(TestWebSession)
#include "tst_web_session.moc"
