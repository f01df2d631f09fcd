#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <mutex>
#include <optional>

#include "core/app_error.h"
#include "net/http_client.h"

class NativeChannel;

// The shared account's HTTP client: it sends only to its own origin under "/app-api/", never follows
// a redirect, and keeps the two session cookies itself (no cookie jar), stored in a protected slot
// of the runner so that a signed-in account survives a restart. send() blocks (on the network and
// on the runner's keyring): it may be called from any thread but the window's, several at once.
class ProtectedSessionClient {
public:
    static constexpr char kSessionCookie[] = "__Secure-vyr_web_session";
    static constexpr char kDeviceCookie[] = "__Secure-vyr_web_device";

    // slot: the protected slot the cookies live in ("cloud", or "cloud-stage" on the staging host).
    ProtectedSessionClient(QUrl origin, QString slot, NativeChannel& channel,
                           HttpClient& inner = HttpClient::instance());

    // "cloud-stage" when origin is on the staging host, otherwise "cloud".
    static QString slotFor(const QUrl& origin, const QString& stagingHost);
    // Scheme, host and any port, without a trailing "/".
    static QString originText(const QUrl& address);

    const QUrl& origin() const { return m_origin; }
    const QString& slot() const { return m_slot; }

    // Checks the address, adds Origin and Cookie, sends, and keeps the cookies the reply changed
    // before handing the reply back.
    HttpResponse send(HttpRequest request);

    // The cookies held now, in the order they arrived (for the session's owner and tests).
    QList<QPair<QString, QString>> cookies();

private:
    void checkAddress(const QUrl& address) const;
    void loadOnce();
    // Applies the reply's Set-Cookie values; true when the cookie map changed.
    bool takeCookies(const HttpResponse& response);
    void persist();

    const QUrl m_origin;
    const QString m_originText;
    const QString m_slot;
    NativeChannel& m_channel;
    HttpClient& m_inner;

    std::mutex m_mutex;
    bool m_loaded = false;
    // A failed load is kept: every later request fails with it until the program restarts.
    std::optional<AppError> m_loadError;
    QList<QPair<QString, QString>> m_cookies;
};
