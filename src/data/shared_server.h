#pragma once

#include <QString>
#include <functional>

#include "core/json.h"

// What the shared account's store asks of the server besides SQL: the writes the server checks and
// applies once (sent through the command outbox) and the requests of the web session. The mode
// context installs it; both calls block the calling pool thread until the answer (or its error).
class SharedServer {
public:
    virtual ~SharedServer() = default;

    // The command's result; the outbox's errors as they are. check runs just before the command itself
    // goes, on the outbox's turn (after a command kept from before is settled; not for a repeat of the
    // kept one): what it throws ends the call, and nothing is sent.
    virtual Json sendCommand(const QString& operation, const Json& data,
                             const std::function<void()>& check) = 0;
    Json sendCommand(const QString& operation, const Json& data) { return sendCommand(operation, data, {}); }
    // POST of body to the shared-account API's path; the reply.
    virtual Json post(const QString& path, const Json& body) = 0;
};

// The whole number under "id" of a command's result; a result without one is a broken reply.
qint64 commandResultId(const Json& result);
