#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QUrl>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "core/json.h"
#include "services/shared/protected_session_client.h"

class NativeChannel;

// The shared-account API as the program speaks it: requests under "/app-api/" of the product's web
// origin, through the one protected client, with the reply rules in one place. A refusal is an
// AppError of kind WebApi (the WebApiException: the server's message and its code); a timeout or a
// lost connection is not. callBlocking() may run on any thread; call() runs it on the session's own
// threads for the user-interface thread.
class WebSession {
public:
    static constexpr std::chrono::seconds kDefaultTimeout{30};
    // Backups of the shared account take longer than other requests.
    static constexpr std::chrono::seconds kBackupTimeout{90};

    WebSession(QUrl webOrigin, QString slot, NativeChannel& channel, HttpClient& http = HttpClient::instance());
    ~WebSession();
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    // The session of the installation's web origin, its cookies in "cloud-stage" on the staging host and
    // in "cloud" otherwise (also when the installation names no staging server). Fails with the
    // sentence naming the setting when the web origin is missing or unusable.
    static std::unique_ptr<WebSession> forInstallation(NativeChannel& channel);

    // The web origin followed by "/app-api/".
    const QUrl& apiBase() const { return m_apiBase; }
    ProtectedSessionClient& client() { return m_client; }
    // path with one leading "/" dropped, resolved against apiBase().
    QUrl uri(const QString& path) const;

    // GET without a body; with one, a POST of the body with sync_protocol 2 as JSON. The reply must
    // be a JSON object and not a refusal (status outside 2xx, or ok exactly false).
    Json callBlocking(const QString& path, const std::optional<Json>& body = std::nullopt,
                      std::chrono::milliseconds timeout = kDefaultTimeout);
    QFuture<Json> call(const QString& path, std::optional<Json> body = std::nullopt,
                       std::chrono::milliseconds timeout = kDefaultTimeout);

    // One request through client() on the session's threads, its reply as it came: for the requests
    // under apiBase() that read their replies by rules of their own (the booking requests).
    QFuture<HttpResponse> send(HttpRequest request);

    // GET "/session", kept as the state and returned.
    Json refreshBlocking();
    QFuture<Json> refresh();
    // POST "/logout"; the state empties. The reply's cookies clear the session.
    QFuture<void> logout();

    // The last "/session" reply; an empty object at start and after logout().
    Json state() const;
    // A text value of the state ("" when absent or not a text).
    QString stateText(const char* key) const;

private:
    const QUrl m_apiBase;
    ProtectedSessionClient m_client;
    mutable std::mutex m_stateMutex;
    Json m_state = Json::object();
    QThreadPool m_pool;
};

// The refusal of a reply that is not what the API promises (not a JSON object, a member missing).
AppError invalidApiReply();

// The reply rules of the shared-account API applied to one response: the JSON object, or the
// WebApiException it stands for.
Json webApiResult(const HttpResponse& response);
