#pragma once

#include <QString>
#include <optional>

#include "core/json.h"

// Who the server and this device are, as one "/session" reply tells it: the server's running
// instance, this device's id and the salon database's generation. An absent value is kept as absent,
// so a server that names no generation compares equal to itself on the next reply.
struct SessionIdentity {
    std::optional<QString> serverInstance;
    std::optional<QString> deviceId;
    std::optional<qint64> databaseGeneration;

    static SessionIdentity of(const Json& session);
    bool operator==(const SessionIdentity&) const = default;
};

// Whether the reply counts as signed in (authenticated exactly true).
bool isSignedIn(const Json& session);
// The reply's data_revision as a whole number; 0 when absent or not a number.
qint64 dataRevisionOf(const Json& session);
