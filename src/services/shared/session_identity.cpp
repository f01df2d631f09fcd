/*
 * Reads the sign-in flag, the identity and the data revision out of a session reply, treating an
 * absent member as no value rather than as an error.
 */
#include "services/shared/session_identity.h"

#include <cmath>

namespace {

std::optional<QString> textOf(const Json& session, const char* key) {
    return jsonMemberText(session, key);
}

std::optional<qint64> wholeNumberOf(const Json& session, const char* key) {
    const auto found = session.find(key);
    if (found == session.end() || found->is_null()) {
        return std::nullopt;
    }
    if (found->is_number_integer()) {
        return found->get<qint64>();
    }
    if (found->is_number()) {
        // Fractions are cut toward zero: 7.9 gives 7 and -7.9 gives -7.
        return qint64(std::trunc(found->get<double>()));
    }
    bool ok = false;
    // Numbers sent as text count too: " 42 " gives 42, while "4.5", empty text or a boolean leaves
    // ok false and yields no value.
    const qint64 value = found->is_string() ? toQString(found->get<std::string>()).trimmed().toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

}  // namespace

SessionIdentity SessionIdentity::of(const Json& session) {
    return {textOf(session, "server_instance"), textOf(session, "device_id"),
            wholeNumberOf(session, "database_generation")};
}

bool isSignedIn(const Json& session) {
    const auto found = session.find("authenticated");
    return found != session.end() && found->is_boolean() && found->get<bool>();
}

qint64 dataRevisionOf(const Json& session) {
    return wholeNumberOf(session, "data_revision").value_or(0);
}
