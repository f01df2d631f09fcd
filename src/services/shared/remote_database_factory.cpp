/*
 * Forwards database-layer calls to the server as blocking requests on the caller's thread and
 * turns the answers back into plain values. invokeMethod encodes the arguments so that binary
 * values survive JSON, posts them through the session and decodes the reply's "result". When a
 * call fails, the helpers in the unnamed namespace look at the method name and the SQL text to
 * choose between a retry, a database error and a warning that the outcome is unknown. The factory
 * keeps no transaction state: a transaction is known by the transactionId in the arguments.
 */
#include "services/shared/remote_database_factory.h"

#include <QByteArray>
#include <QRegularExpression>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "core/app_error.h"
#include "services/shared/web_session.h"

namespace {

// Gives empty text when there is no textual statement, so the prefix tests in the callers fail to
// match instead of throwing. Trimming matters because those tests look at the very start.
QString sqlOf(const Json& arguments) {
    if (!arguments.is_object() || !arguments.contains("sql") || !arguments["sql"].is_string()) {
        return {};
    }
    return toQString(arguments["sql"].get<std::string>()).trimmed();
}

bool opensTransaction(const QString& method, const Json& arguments) {
    // The keyword must stand alone: "begin immediate" matches, "BEGINNING" does not.
    static const QRegularExpression begin(QStringLiteral("^BEGIN(?:\\s|$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    return method == QLatin1String("execute") && begin.match(sqlOf(arguments)).hasMatch();
}

// A write whose answer, once lost, leaves it unknown whether the server kept it: a COMMIT, or a
// change made outside a transaction (which the server keeps at once).
bool outcomeUnknownWhenLost(const QString& method, const Json& arguments) {
    // A null transactionId counts as no transaction.
    const bool inTransaction =
        arguments.is_object() && arguments.contains("transactionId") && !arguments["transactionId"].is_null();
    const QString sql = sqlOf(arguments).toLower();
    if (method == QLatin1String("execute")) {
        // Tested before inTransaction is looked at, because a COMMIT names its transaction and yet
        // its loss leaves the outcome open.
        if (sql.startsWith(QLatin1String("commit"))) {
            return true;
        }
        // For example, an UPDATE without a transactionId gives true, while the same statement
        // inside a transaction gives false, since it is not final before the COMMIT.
        return !inTransaction && !sql.startsWith(QLatin1String("begin")) &&
               !sql.startsWith(QLatin1String("rollback")) && !sql.startsWith(QLatin1String("pragma"));
    }
    return (method == QLatin1String("insert") || method == QLatin1String("update")) && !inTransaction;
}

// value with convert applied to every node, maps and lists walked into where convert passes.
Json transformed(const Json& value, const std::function<std::optional<Json>(const Json&)>& convert) {
    // Asked before the walk, and a converted node is not walked into. decode depends on this, as
    // its wrapper is itself an object.
    if (std::optional<Json> converted = convert(value)) {
        return std::move(*converted);
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [key, item] : value.items()) {
            out[key] = transformed(item, convert);
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& item : value) {
            out.push_back(transformed(item, convert));
        }
        return out;
    }
    return value;
}

AppError outcomeUnknown() {
    return AppError::state(QStringLiteral(
        "نتیجهٔ ذخیره هنوز تأیید نشده است و ممکن است ثبت شده باشد؛ آن را دوباره ثبت نکنید و پس از برقراری "
        "ارتباط، فهرست را بررسی کنید."));
}

}  // namespace

RemoteDatabaseFactory::RemoteDatabaseFactory(std::shared_ptr<WebSession> session, Sleep sleep)
    : RemoteDatabaseFactory(*session, std::move(sleep)) {
    // The delegated constructor has already bound m_session to the object; moving the pointer
    // transfers ownership without moving the session, so the reference stays valid.
    m_kept = std::move(session);
}

RemoteDatabaseFactory::RemoteDatabaseFactory(WebSession& session, Sleep sleep)
    : m_session(session), m_sleep(std::move(sleep)) {
    // Calling an empty std::function would throw on the first busy retry, so a real sleep, which
    // blocks the calling thread, takes its place.
    if (!m_sleep) {
        m_sleep = [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); };
    }
}

Json RemoteDatabaseFactory::encode(const Json& value) {
    return transformed(value, [](const Json& node) -> std::optional<Json> {
        if (!node.is_binary()) {
            return std::nullopt;
        }
        const auto& bytes = node.get_binary();
        // The length is passed explicitly, so zero bytes inside the data are kept. The bytes 01 02
        // 03 become {"$bytes": "AQID"}.
        const QByteArray raw(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<qsizetype>(bytes.size()));
        return Json{{"$bytes", raw.toBase64().toStdString()}};
    });
}

Json RemoteDatabaseFactory::decode(const Json& value) {
    return transformed(value, [](const Json& node) -> std::optional<Json> {
        // A map is read as bytes only when "$bytes" is its sole member and holds text; with a
        // second member it stays an ordinary map.
        if (!node.is_object() || node.size() != 1 || !node.contains("$bytes") ||
            !node["$bytes"].is_string()) {
            return std::nullopt;
        }
        const QByteArray raw =
            QByteArray::fromBase64(QByteArray::fromStdString(node["$bytes"].get<std::string>()));
        return Json::binary(std::vector<std::uint8_t>(raw.cbegin(), raw.cend()));
    });
}

Json RemoteDatabaseFactory::invokeMethod(const QString& method, const Json& arguments) {
    // Answered here with null, without a request.
    if (method == QLatin1String("options")) {
        return nullptr;
    }
    const bool opening = opensTransaction(method, arguments);
    const Json body = {{"method", toStd(method)},
                       {"arguments", encode(arguments.is_null() ? Json::object() : arguments)}};
    // With six retries a BEGIN is sent at most seven times, after waits of 120, 180, 240, 300, 360
    // and 420 ms, 1620 ms together. The body is built once, so a retry sends the same request.
    for (int retry = 0;; ++retry) {
        try {
            const Json reply = m_session.callBlocking(QStringLiteral("/database"), body);
            return decode(reply.contains("result") ? reply["result"] : Json());
        } catch (const AppError& error) {
            if (error.kind() == AppError::Kind::WebApi) {
                // Once the retries are used up, the busy refusal falls through to the database
                // error below like other refusals.
                if (opening && error.code() == QLatin1String("TRANSACTION_BUSY") && retry < kBusyRetries) {
                    m_sleep(busyWait(retry));
                    continue;
                }
                throw AppError::database(error.message(), error.code());
            }
            if ((error.kind() == AppError::Kind::Timeout || error.kind() == AppError::Kind::Network) &&
                outcomeUnknownWhenLost(method, arguments)) {
                throw outcomeUnknown();
            }
            // A lost read, or a lost statement inside a transaction other than COMMIT, keeps its
            // original error.
            throw;
        }
    }
}
