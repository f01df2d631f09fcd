#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "data/sql/database_factory.h"

class WebSession;

// The database factory of shared-account mode: every method call of the database layer goes to the
// shared-account API as POST "/database", so the store runs its own SQL, values bound, on the salon's
// database held by the server. A refusal becomes the layer's database error with the server's
// message and code; only a transaction's opening statement is retried while the server is busy.
class RemoteDatabaseFactory final : public DatabaseFactory {
public:
    using Sleep = std::function<void(std::chrono::milliseconds)>;

    static constexpr int kBusyRetries = 6;
    // The wait before retry n (0-based): 120 ms, then 60 ms more for each earlier retry.
    static constexpr std::chrono::milliseconds busyWait(int retry) {
        return std::chrono::milliseconds(120 + 60 * retry);
    }

    // sleep: how the retry waits (tests record the waits instead). The factory keeps its session
    // while it lives.
    explicit RemoteDatabaseFactory(std::shared_ptr<WebSession> session, Sleep sleep = {});
    // Over a session its caller keeps alive longer than the factory.
    explicit RemoteDatabaseFactory(WebSession& session, Sleep sleep = {});

    Json invokeMethod(const QString& method, const Json& arguments) override;

    // Bytes travel as {"$bytes": base64}; maps and lists are walked, every other value stays.
    static Json encode(const Json& value);
    static Json decode(const Json& value);

private:
    std::shared_ptr<WebSession> m_kept;
    WebSession& m_session;
    Sleep m_sleep;
};
