/*
 * Carries the app's requests to the web API and remembers the last session reply. The blocking
 * calls do the work, and their future-returning forms run them on the session's own pool.
 * webApiResult turns an API response into either a JSON object or an error with the server's
 * message and code. The remembered state is shared between threads and is read and replaced under
 * m_stateMutex.
 */
#include "services/shared/web_session.h"


#include "core/app_error.h"
#include "data/run_on_pool.h"
#include "net/installation_settings.h"

AppError invalidApiReply() {
    return {AppError::Kind::WebApi, QStringLiteral("پاسخ سرور معتبر نیست؛ دوباره تلاش کنید.")};
}

namespace {

QString textOrEmpty(const Json& object, const char* key) {
    return jsonMemberText(object, key).value_or(QString());
}


}  // namespace

Json webApiResult(const HttpResponse& response) {
    // Parsing runs without exceptions, so broken JSON becomes the same invalid-reply error as a
    // reply that is no object.
    const Json reply = Json::parse(response.body.constData(), response.body.constData() + response.body.size(),
                                   nullptr, false);
    if (reply.is_discarded() || !reply.is_object()) {
        throw invalidApiReply();
    }
    const auto ok = reply.find("ok");
    // Only a literal false refuses, even with a success status; a missing "ok" leaves the decision
    // to the status.
    const bool refused = ok != reply.end() && ok->is_boolean() && !ok->get<bool>();
    if (!response.isSuccess() || refused) {
        QString message = textOrEmpty(reply, "message");
        // The general text stands in for an absent or null message; a message sent as empty text
        // stays empty.
        if (message.isEmpty() && (!reply.contains("message") || reply["message"].is_null())) {
            message = QStringLiteral("عملیات انجام نشد؛ دوباره تلاش کنید.");
        }
        throw AppError(AppError::Kind::WebApi, message, textOrEmpty(reply, "error"));
    }
    return reply;
}

WebSession::WebSession(QUrl webOrigin, QString slot, NativeChannel& channel, HttpClient& http)
    : m_apiBase(webOrigin.resolved(QUrl(QStringLiteral("/app-api/")))),
      m_client(std::move(webOrigin), std::move(slot), channel, http) {
    // Requests wait on the network, not on the processor: several may be under way at once.
    m_pool.setMaxThreadCount(8);
}

WebSession::~WebSession() {
    // Pool jobs use this object, so they have to end before its members are destroyed.
    m_pool.waitForDone();
}

std::unique_ptr<WebSession> WebSession::forInstallation(NativeChannel& channel) {
    const QUrl origin = InstallationSettings::webOrigin();
    const std::optional<QUrl> staging = InstallationSettings::stagingOrigin();
    const QString slot = ProtectedSessionClient::slotFor(origin, staging ? staging->host() : QString());
    return std::make_unique<WebSession>(origin, slot, channel);
}

QUrl WebSession::uri(const QString& path) const {
    // A leading slash would make the path replace the base's own: "/session" has to become
    // "session" to resolve to "/app-api/session".
    const QString relative = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
    return m_apiBase.resolved(QUrl(relative));
}

Json WebSession::callBlocking(const QString& path, const std::optional<Json>& body,
                              std::chrono::milliseconds timeout) {
    if (!body) {
        return webApiResult(m_client.send(HttpRequest::get(uri(path), timeout)));
    }
    // Works on a copy, and a body that is no object is replaced by an empty one. The protocol
    // number overrides a member of that name given by the caller.
    Json sent = body->is_object() ? *body : Json::object();
    sent["sync_protocol"] = 2;
    HttpRequest request = HttpRequest::post(uri(path), QByteArray::fromStdString(sent.dump()), timeout);
    request.addHeader("Content-Type", "application/json");
    return webApiResult(m_client.send(std::move(request)));
}

QFuture<Json> WebSession::call(const QString& path, std::optional<Json> body, std::chrono::milliseconds timeout) {
    return runOnPool(m_pool, [this, path, body = std::move(body), timeout] {
        return callBlocking(path, body, timeout);
    });
}

QFuture<HttpResponse> WebSession::send(HttpRequest request) {
    return runOnPool(m_pool, [this, request = std::move(request)]() mutable {
        return m_client.send(std::move(request));
    });
}

Json WebSession::refreshBlocking() {
    // The request runs before the lock is taken, so readers of the state do not wait on the
    // network. A failed call throws here and leaves the earlier state in place.
    Json reply = callBlocking(QStringLiteral("/session"));
    std::lock_guard lock(m_stateMutex);
    m_state = reply;
    return reply;
}

QFuture<Json> WebSession::refresh() {
    // Uses the blocking form, because waiting here for another job of the same pool could tie up
    // its threads.
    return runOnPool(m_pool, [this] { return refreshBlocking(); });
}

QFuture<void> WebSession::logout() {
    return runOnPool(m_pool, [this] {
        // The state is cleared only after the server accepts; a failed logout keeps it.
        callBlocking(QStringLiteral("/logout"), Json::object());
        std::lock_guard lock(m_stateMutex);
        m_state = Json::object();
    });
}

Json WebSession::state() const {
    std::lock_guard lock(m_stateMutex);
    // Returns a copy made under the lock, so a later refresh does not change what the caller
    // holds.
    return m_state;
}

QString WebSession::stateText(const char* key) const {
    std::lock_guard lock(m_stateMutex);
    const auto found = m_state.find(key);
    // A member that is absent or not text gives empty text, so callers test for empty alone.
    return found != m_state.end() && found->is_string() ? toQString(found->get<std::string>()) : QString();
}
