#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <chrono>
#include <memory>

#include "core/json.h"
#include "fakes/fake_web_service.h"

class SqliteDatabaseFactory;

// The product's shared-account API for tests, over HTTPS with the test certificates, under
// "/app-api/": a session whose state tests set; "/logout" clearing both cookies; "/database" with a
// real SQLite database behind it (transactions by id, TRANSACTION_BUSY on demand); "/commands"
// applying each request id once and answering a repeat with the first result. Connections are kept
// alive for the next request; any answer can be dropped after the work is done by closing its
// connection without a word, as a connection lost on the way back.
class FakeSharedAccountApi {
public:
    struct Applied {
        QString requestId;
        QString operation;
        Json data;
    };

    FakeSharedAccountApi();
    ~FakeSharedAccountApi();
    FakeSharedAccountApi(const FakeSharedAccountApi&) = delete;
    FakeSharedAccountApi& operator=(const FakeSharedAccountApi&) = delete;

    FakeWebService& web() { return m_web; }
    QUrl origin() const { return m_web.origin(); }
    // The full path of an API path ("/session" -> "/app-api/session").
    static QString path(const QString& apiPath) { return QStringLiteral("/app-api") + apiPath; }
    // The recorded requests of one API path, in order.
    QList<FakeRequest> requests(const QString& apiPath) const;

    // The reply of GET "/session" from now on (ok true added).
    void setSession(const Json& state);
    // The reply of POST apiPath from now on (ok true added): the sign-in steps, the record reads,
    // the booking snapshot.
    void answerPost(const QString& apiPath, const Json& reply);
    // Set-Cookie lines that the next reply of any path carries.
    void setCookiesOnNextReply(QList<QByteArray> lines);
    // Two valid cookie values (43 characters of the allowed set), different per seed.
    static QByteArray cookieValue(char seed);

    // The folder "getDatabasesPath" names, where the salon's database file lives.
    QString databasesFolder() const;
    // The next n transaction openings are refused with TRANSACTION_BUSY.
    void refuseNextBegins(int n);
    // The first later "/database" call whose SQL starts with sqlPrefix (case-insensitive; calls
    // without SQL have the empty text) is carried out and its answer dropped.
    void dropAnswerAfter(const QString& sqlPrefix);
    // The first later "/database" call whose SQL starts with sqlPrefix is refused with code.
    void refuseNextStatement(const QString& sqlPrefix, const QString& code, const QString& message);

    // The next "/commands" request is refused with this code (none when empty), applying nothing.
    void refuseNextCommand(const QString& code, const QString& message);
    // The next "/commands" request is applied (unless its request id was applied already) and its
    // answer lost on the way.
    void dropNextCommandAnswer();
    // The next request of apiPath ("/commands", "/database" or a path of answerPost()) waits, before
    // its work, until releaseHeld() (or the wait's limit); waitForHeld() answers once it has come
    // (false when it did not).
    void holdNext(const QString& apiPath);
    bool waitForHeld();
    void releaseHeld();
    QList<Applied> appliedCommands() const;

    struct State;

private:
    FakeWebService m_web{FakeWebService::Transport::Https};
    QTemporaryDir m_folder;
    std::shared_ptr<State> m_state;
};
