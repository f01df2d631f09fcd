/*
 * Sends requests to one origin with session cookies it holds itself, and saves them whenever a
 * reply changes them. send() checks the address, loads the stored cookies on first use, attaches
 * them, waits for the network and takes over the reply's cookies before returning it. The mutex
 * guards the load state and the cookie list but is free during the network wait, so requests
 * overlap while loads and saves run one at a time.
 */
#include "services/shared/protected_session_client.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "core/json.h"
#include "platform/native_channel.h"

namespace {

const QString kApiPath = QStringLiteral("/app-api/");

bool isCookieName(const QString& name) {
    return name == QLatin1String(ProtectedSessionClient::kSessionCookie) ||
           name == QLatin1String(ProtectedSessionClient::kDeviceCookie);
}

// These characters include no ";" or ",", which would break up the Cookie header.
bool isCookieValue(const QString& value) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    return pattern.match(value).hasMatch();
}

AppError addressRefused() {
    return AppError::state(QStringLiteral("نشانی حساب مشترک معتبر نیست."));
}

}  // namespace

// m_originText is built from the member, not from the moved parameter, so m_origin must stay
// declared before it.
ProtectedSessionClient::ProtectedSessionClient(QUrl origin, QString slot, NativeChannel& channel,
                                               HttpClient& inner)
    : m_origin(std::move(origin)),
      m_originText(originText(m_origin)),
      m_slot(std::move(slot)),
      m_channel(channel),
      m_inner(inner) {}

// An empty staging host matches nothing. Separate slots keep the cookies of the two hosts from
// overwriting each other.
QString ProtectedSessionClient::slotFor(const QUrl& origin, const QString& stagingHost) {
    const bool staging =
        !stagingHost.isEmpty() && origin.host().compare(stagingHost, Qt::CaseInsensitive) == 0;
    return staging ? QStringLiteral("cloud-stage") : QStringLiteral("cloud");
}

QString ProtectedSessionClient::originText(const QUrl& address) {
    return address
        .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo |
                  QUrl::StripTrailingSlash)
        .toString();
}

void ProtectedSessionClient::checkAddress(const QUrl& address) const {
    const bool sameOrigin = address.scheme() == m_origin.scheme() && address.host() == m_origin.host() &&
                            address.port(443) == m_origin.port(443);
    if (!address.isValid() || address.scheme() != QLatin1String("https") || !sameOrigin ||
        !address.path().startsWith(kApiPath)) {
        throw addressRefused();
    }
}

// Expects the caller to hold m_mutex. The kept error is tested first because unreadable text fails
// after m_loaded is already set.
void ProtectedSessionClient::loadOnce() {
    if (m_loadError) {
        throw *m_loadError;
    }
    if (m_loaded) {
        return;
    }
    try {
        const QVariant stored = readProtectedSlot(m_channel, m_slot).result();
        // Set before the content is examined, so an empty slot is not read again at each request.
        m_loaded = true;
        if (stored.typeId() != QMetaType::QString) {
            return;
        }
        const QByteArray text = stored.toString().toUtf8();
        const Json record = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
        if (record.is_discarded()) {
            throw AppError::format(QStringLiteral("نشست ذخیرهشده حساب مشترک خوانا نیست."));
        }
        // A record of another origin, a cookie of another name or form: started without a session.
        if (!record.is_object() || !record.contains("origin") || record["origin"] != toStd(m_originText) ||
            !record.contains("cookies") || !record["cookies"].is_object()) {
            return;
        }
        // Entries are judged singly: a bad one is skipped and the others are still taken.
        for (const auto& [name, value] : record["cookies"].items()) {
            const QString cookie = toQString(name);
            if (isCookieName(cookie) && value.is_string() &&
                isCookieValue(toQString(value.get<std::string>()))) {
                m_cookies.append({cookie, toQString(value.get<std::string>())});
            }
        }
    } catch (const AppError& error) {
        m_loadError = error;
        throw;
    }
}

HttpResponse ProtectedSessionClient::send(HttpRequest request) {
    checkAddress(request.url);
    {
        std::lock_guard lock(m_mutex);
        loadOnce();
        request.addHeader("Origin", m_originText.toUtf8());
        if (!m_cookies.isEmpty()) {
            QStringList pairs;
            for (const auto& [name, value] : std::as_const(m_cookies)) {
                pairs << name + QLatin1Char('=') + value;
            }
            request.addHeader("Cookie", pairs.join(QStringLiteral("; ")).toUtf8());
        }
    }
    // The inner client follows no redirect and keeps no cookies of its own.
    const HttpResponse response = m_inner.send(std::move(request)).result();
    // Replies of overlapping requests are applied in the order they get here, so the last one
    // decides a cookie's value.
    std::lock_guard lock(m_mutex);
    if (takeCookies(response)) {
        // When saving fails this throws and the reply is not returned, though the new cookies are
        // already in memory.
        persist();
    }
    return response;
}

// Does not load: before the first send() the list is empty even if the slot holds a session.
QList<QPair<QString, QString>> ProtectedSessionClient::cookies() {
    std::lock_guard lock(m_mutex);
    return m_cookies;
}

bool ProtectedSessionClient::takeCookies(const HttpResponse& response) {
    // Cookies are found by name in the joined text rather than by splitting at commas, because an
    // Expires date has a comma of its own.
    const QString header = QString::fromUtf8(response.setCookies().join(", "));
    static const QRegularExpression occurrence(
        QStringLiteral("(?:^|,)\\s*(%1|%2)=([^;,]*)")
            .arg(QRegularExpression::escape(QLatin1String(kSessionCookie)),
                 QRegularExpression::escape(QLatin1String(kDeviceCookie))));
    bool changed = false;
    for (auto it = occurrence.globalMatch(header); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1);
        const QString value = match.captured(2);
        const auto held = std::find_if(m_cookies.begin(), m_cookies.end(),
                                       [&](const auto& cookie) { return cookie.first == name; });
        // An empty value, as in "name=; Max-Age=0", removes the cookie; attributes such as Max-Age
        // are not read.
        if (value.isEmpty()) {
            if (held != m_cookies.end()) {
                m_cookies.erase(held);
                changed = true;
            }
        } else if (isCookieValue(value)) {
            if (held != m_cookies.end()) {
                held->second = value;
            } else {
                m_cookies.append({name, value});
            }
            // Set even when the same value arrives again, so that reply also causes a write.
            changed = true;
        }
    }
    return changed;
}

// Expects the caller to hold m_mutex. Rewrites the whole record, with the origin that loadOnce
// compares at the next start; once the last cookie is removed, an empty cookie object replaces the
// old session.
void ProtectedSessionClient::persist() {
    Json cookies = Json::object();
    for (const auto& [name, value] : std::as_const(m_cookies)) {
        cookies[toStd(name)] = toStd(value);
    }
    const Json record = {{"origin", toStd(m_originText)}, {"cookies", cookies}};
    if (!writeProtectedSlot(m_channel, m_slot, toQString(record.dump())).result()) {
        throw AppError::state(QStringLiteral("ذخیره امن نشست ویندوز انجام نشد."));
    }
}
