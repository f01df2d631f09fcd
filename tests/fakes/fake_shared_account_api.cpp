/*
 * Plays the account server from one State that the route handlers and the test's calls share. A
 * database or command request first passes the hold, then takes the mutex and does its whole work
 * under it, so requests reach the SQLite database one at a time. Tests arm faults beforehand: a
 * refusal comes before the work and changes nothing, a dropped answer comes after it and leaves
 * the work done. Most armed faults are cleared by the first request they meet; busy openings are
 * counted down instead.
 */
#include "fakes/fake_shared_account_api.h"

#include <QHash>
#include <QSemaphore>
#include <mutex>
#include <optional>

#include "core/app_error.h"
#include "data/sql/sqlite_database_factory.h"
#include "services/shared/protected_session_client.h"
#include "services/shared/remote_database_factory.h"
#include "support/test_waits.h"

using namespace Qt::StringLiterals;

// The mutex guards the fields except the two semaphores, which synchronise themselves. The member
// functions other than passHold() expect the caller to hold it already.
struct FakeSharedAccountApi::State {
    std::mutex mutex;
    Json session = Json::object();
    QList<QByteArray> nextCookies;
    std::shared_ptr<SqliteDatabaseFactory> database;
    QString folder;
    int busyBegins = 0;
    std::optional<qint64> openTransaction;
    qint64 lastTransaction = 0;
    std::optional<QString> dropAfterSql;
    std::optional<QString> refuseSql;
    QString refuseCode;
    QString refuseMessage;
    QHash<QString, Json> commandResults;  // by request id
    QList<Applied> applied;
    std::optional<QString> refusalCode;  // empty text: a refusal without a code
    QString refusalMessage;
    bool dropCommandAnswer = false;
    qint64 lastCommandId = 0;
    std::optional<QString> holdPath;
    QSemaphore held;
    QSemaphore released;

    // Waits, before the work of a request to apiPath, while the test holds it (see holdNext()).
    void passHold(const QString& apiPath) {
        {
            std::lock_guard lock(mutex);
            // With nothing held the optional is empty and differs from every path. A match is
            // cleared at once, so one holdNext() stops one request.
            if (holdPath != apiPath) {
                return;
            }
            holdPath.reset();
        }
        // The mutex is free by now, so the test can still use the setters, and other requests are
        // answered, while this one waits.
        held.release();
        // Never past the wait's limit: a test that gave up must not leave the server thread stuck.
        released.tryAcquire(1, kWaitMs);
    }

    // Adds the pending cookies to a reply.
    FakeReply withCookies(FakeReply reply) {
        // The exchange empties the list as it is read, so the lines travel with one reply only. An
        // answer dropped by closing the connection does not come through here and leaves them for
        // the next one.
        for (const QByteArray& line : std::exchange(nextCookies, {})) {
            reply.withCookie(line);
        }
        return reply;
    }

    FakeReply ok(Json body) {
        body["ok"] = true;
        return withCookies(FakeReply::json(body));
    }

    FakeReply refused(int status, const QString& code, const QString& message) {
        return withCookies(FakeReply::json(
            Json{{"ok", false}, {"error", toStd(code)}, {"message", toStd(message)}}, status));
    }

    FakeReply databaseCall(const Json& request) {
        const std::string method = request.value("method", "");
        const Json arguments = RemoteDatabaseFactory::decode(request.value("arguments", Json::object()));
        const QString sql = toQString(arguments.value("sql", "")).trimmed();
        // Refusal is looked at before the drop, so a refused statement never runs and leaves a
        // pending dropAnswerAfter() armed.
        if (refuseSql && sql.startsWith(*refuseSql, Qt::CaseInsensitive)) {
            refuseSql.reset();
            return refused(400, refuseCode, refuseMessage);
        }
        const bool dropped = dropAfterSql && sql.startsWith(*dropAfterSql, Qt::CaseInsensitive);
        if (dropped) {
            dropAfterSql.reset();
        }
        Json result;
        try {
            result = runDatabase(method, arguments, sql);
        } catch (const AppError& error) {
            // The client tells a busy database (409) from other failures (400) by status as well
            // as by code. A statement that fails here is answered with its error even when its
            // answer was to be dropped.
            const QString code = error.code().isEmpty() ? QStringLiteral("SQL_ERROR") : error.code();
            return refused(code == QLatin1String("TRANSACTION_BUSY") ? 409 : 400, code, error.message());
        }
        // The statement has taken effect by now: a dropped COMMIT, for example, is committed and
        // its transaction closed, though the client hears nothing.
        if (dropped) {
            return FakeReply::closeQuietly();
        }
        return ok(Json{{"result", RemoteDatabaseFactory::encode(result)}});
    }

    Json runDatabase(const std::string& method, Json arguments, const QString& sql) {
        if (method == "getDatabasesPath") {
            return toStd(folder);
        }
        const bool inTransaction =
            arguments.contains("transactionId") && !arguments["transactionId"].is_null();
        if (inTransaction && arguments["transactionId"] != Json(openTransaction.value_or(-1))) {
            throw AppError::database(QStringLiteral("transaction is not open"),
                                     QStringLiteral("INVALID_ARGUMENT"));
        }
        // Transaction ids are counted by this class, so both fields are taken out before the
        // arguments go to the SQLite database.
        arguments.erase("transactionId");
        arguments.erase("inTransaction");
        if (method == "execute" && sql.startsWith(QLatin1String("BEGIN"), Qt::CaseInsensitive)) {
            // One transaction can be open at a time. After refuseNextBegins(2) two openings fail
            // as the count goes 2, 1, 0, and the third succeeds if none is open; max() keeps the
            // count from falling below zero.
            if (busyBegins > 0 || openTransaction) {
                busyBegins = std::max(0, busyBegins - 1);
                throw AppError::database(QStringLiteral("پایگاه داده مشغول است."),
                                         QStringLiteral("TRANSACTION_BUSY"));
            }
            database->invokeMethod(QStringLiteral("execute"), arguments);
            // Set only after BEGIN has succeeded, so a failed opening leaves no id behind. Ids are
            // not reused: the first is 1, the next 2.
            openTransaction = ++lastTransaction;
            return Json{{"transactionId", *openTransaction}};
        }
        Json result = database->invokeMethod(toQString(method), arguments);
        if (method == "execute" && (sql.startsWith(QLatin1String("COMMIT"), Qt::CaseInsensitive) ||
                                    sql.startsWith(QLatin1String("ROLLBACK"), Qt::CaseInsensitive))) {
            // Reached only when the statement did not throw; after a failed COMMIT the id stays
            // valid, so the client can still roll back with it.
            openTransaction.reset();
        }
        return result;
    }

    FakeReply command(const Json& request) {
        // Checked before the request id is read, so a refused id is not remembered and the same
        // request sent again is applied as new.
        if (refusalCode) {
            const QString code = *std::exchange(refusalCode, std::nullopt);
            Json reply = {{"ok", false}, {"message", toStd(refusalMessage)}};
            if (!code.isEmpty()) {
                reply["error"] = toStd(code);
            }
            return withCookies(FakeReply::json(reply, 409));
        }
        const QString requestId = toQString(request.value("request_id", ""));
        auto known = commandResults.constFind(requestId);
        // Only an unknown id is applied and numbered. If "a" comes first and its answer is
        // dropped, it is stored as id 1; sent again, "a" is found, answers id 1 and adds nothing
        // to applied.
        if (known == commandResults.constEnd()) {
            known = commandResults.insert(requestId, Json{{"id", ++lastCommandId}});
            applied.append(
                {requestId, toQString(request.value("operation", "")), request.value("data", Json())});
        }
        if (std::exchange(dropCommandAnswer, false)) {
            return FakeReply::closeQuietly();
        }
        return ok(Json{{"result", *known}});
    }
};

FakeSharedAccountApi::FakeSharedAccountApi() : m_state(std::make_shared<State>()) {
    m_state->folder = m_folder.path();
    m_state->database = std::make_shared<SqliteDatabaseFactory>(m_folder.path());
    // As a real server does: a connection carries one request after another.
    m_web.keepConnectionsAlive();
    const std::shared_ptr<State> state = m_state;
    m_web.on("GET", path("/session"), [state](const FakeRequest&) {
        std::lock_guard lock(state->mutex);
        return state->ok(state->session);
    });
    m_web.on("POST", path("/logout"), [state](const FakeRequest&) {
        std::lock_guard lock(state->mutex);
        // An empty value with Max-Age=0 makes the client delete each cookie. This replaces any
        // lines the test had set, and ok() sends them with this same reply. The session the test
        // set stays as it was.
        state->nextCookies = {
            QByteArray(ProtectedSessionClient::kSessionCookie) + "=; Path=/app-api/; Max-Age=0",
            QByteArray(ProtectedSessionClient::kDeviceCookie) + "=; Path=/app-api/; Max-Age=0"};
        return state->ok(Json::object());
    });
    m_web.on("POST", path("/database"), [state](const FakeRequest& request) {
        // Must come before the lock: passHold() takes the same mutex, which a thread cannot lock
        // twice.
        state->passHold(u"/database"_s);
        std::lock_guard lock(state->mutex);
        return state->databaseCall(request.json.value_or(Json::object()));
    });
    m_web.on("POST", path("/commands"), [state](const FakeRequest& request) {
        state->passHold(u"/commands"_s);
        std::lock_guard lock(state->mutex);
        return state->command(request.json.value_or(Json::object()));
    });
}

FakeSharedAccountApi::~FakeSharedAccountApi() = default;

QList<FakeRequest> FakeSharedAccountApi::requests(const QString& apiPath) const {
    QList<FakeRequest> matching;
    for (const FakeRequest& request : m_web.requests()) {
        // Matches on the path alone, whatever the method.
        if (request.path == path(apiPath)) {
            matching.append(request);
        }
    }
    return matching;
}

void FakeSharedAccountApi::setSession(const Json& state) {
    std::lock_guard lock(m_state->mutex);
    m_state->session = state;
}

void FakeSharedAccountApi::answerPost(const QString& apiPath, const Json& reply) {
    const std::shared_ptr<State> state = m_state;
    // The handler keeps its own copy of the reply, and ok() works on another, so each request gets
    // the same body.
    m_web.on("POST", path(apiPath), [state, apiPath, reply](const FakeRequest&) {
        state->passHold(apiPath);
        std::lock_guard lock(state->mutex);
        return state->ok(reply);
    });
}

void FakeSharedAccountApi::holdNext(const QString& apiPath) {
    std::lock_guard lock(m_state->mutex);
    m_state->holdPath = apiPath;
}

bool FakeSharedAccountApi::waitForHeld() {
    return m_state->held.tryAcquire(1, kWaitMs);
}

void FakeSharedAccountApi::releaseHeld() {
    // The semaphore remembers a release, so one given before the held request arrives lets it pass
    // without waiting.
    m_state->released.release();
}

void FakeSharedAccountApi::setCookiesOnNextReply(QList<QByteArray> lines) {
    std::lock_guard lock(m_state->mutex);
    m_state->nextCookies = std::move(lines);
}

QByteArray FakeSharedAccountApi::cookieValue(char seed) {
    // 42 copies of the seed and the underscore make the 43 characters.
    return QByteArray(42, seed) + "_";
}

QString FakeSharedAccountApi::databasesFolder() const {
    return m_folder.path();
}

void FakeSharedAccountApi::refuseNextBegins(int n) {
    std::lock_guard lock(m_state->mutex);
    m_state->busyBegins = n;
}

void FakeSharedAccountApi::dropAnswerAfter(const QString& sqlPrefix) {
    std::lock_guard lock(m_state->mutex);
    m_state->dropAfterSql = sqlPrefix;
}

void FakeSharedAccountApi::refuseNextStatement(const QString& sqlPrefix, const QString& code,
                                               const QString& message) {
    std::lock_guard lock(m_state->mutex);
    m_state->refuseSql = sqlPrefix;
    m_state->refuseCode = code;
    m_state->refuseMessage = message;
}

void FakeSharedAccountApi::refuseNextCommand(const QString& code, const QString& message) {
    std::lock_guard lock(m_state->mutex);
    // An empty code still fills the optional, and that is what arms the refusal.
    m_state->refusalCode = code;
    m_state->refusalMessage = message;
}

void FakeSharedAccountApi::dropNextCommandAnswer() {
    std::lock_guard lock(m_state->mutex);
    m_state->dropCommandAnswer = true;
}

QList<FakeSharedAccountApi::Applied> FakeSharedAccountApi::appliedCommands() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->applied;
}
