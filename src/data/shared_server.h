#pragma once

#include <QString>

#include "core/json.h"

// What the shared account's store asks of the server besides SQL: the writes the server checks and
// applies once (sent through the command outbox) and the requests of the web session. The mode
// context installs it; both calls block the calling pool thread until the answer (or its error).
class SharedServer {
public:
    virtual ~SharedServer() = default;

    // The command's result; the outbox's errors as they are.
    virtual Json sendCommand(const QString& operation, const Json& data) = 0;
    // POST of body to the shared-account API's path; the reply.
    virtual Json post(const QString& path, const Json& body) = 0;
};

// The whole number under "id" of a command's result; a result without one is a broken reply.
qint64 commandResultId(const Json& result);
