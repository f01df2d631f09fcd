/*
 * Adds the booking paths to an existing fake API and answers them from a State of its own. A sync
 * may first wait on the condition variable; it then takes a scripted reply or builds one from the
 * pending bookings and the extra fields. An acknowledgement removes bookings, and the inbox
 * repeats one set reply. The API must outlive this object, which keeps a reference to it.
 */
#include "fakes/fake_shared_booking_routes.h"

#include <QQueue>
#include <condition_variable>
#include <mutex>

struct FakeSharedBookingRoutes::State {
    mutable std::mutex mutex;
    std::condition_variable released;
    Json pending = Json::array();
    Json syncFields = Json::object();
    QQueue<FakeReply> scripted;
    FakeReply inbox = FakeReply::json(Json{{"ok", true}, {"payment_reviews", Json::array()}});
    bool holding = false;
    int held = 0;
    int permits = 0;

    FakeReply sync() {
        std::unique_lock lock(mutex);
        if (holding) {
            ++held;
            // Waiting frees the mutex, so tests can add bookings and acknowledgements can run
            // meanwhile; the reply is built afterwards and shows those changes. With three syncs
            // held, one permit wakes all three, the first to run takes it, and the other two go
            // back to waiting.
            released.wait(lock, [this] { return !holding || permits > 0; });
            // When holding has stopped there may be no permit to take, and the count must not go
            // below zero.
            if (permits > 0) {
                --permits;
            }
            --held;
        }
        if (!scripted.isEmpty()) {
            return scripted.dequeue();
        }
        Json reply = Json{{"ok", true}, {"pending_bookings", pending}};
        for (const auto& [key, value] : syncFields.items()) {
            // A test field with the name of a standard one, such as "pending_bookings", replaces
            // it.
            reply[key] = value;
        }
        return FakeReply::json(reply);
    }

    FakeReply ack(const FakeRequest& request) {
        std::lock_guard lock(mutex);
        const Json ids = request.json ? request.json->value("booking_ids", Json::array()) : Json::array();
        Json kept = Json::array();
        for (const Json& booking : pending) {
            // Ids are compared as JSON values, so the string "7" does not acknowledge a booking
            // whose id is the number 7. A request without JSON removes nothing.
            if (std::find(ids.begin(), ids.end(), booking.value("id", Json())) == ids.end()) {
                kept.push_back(booking);
            }
        }
        pending = std::move(kept);
        return FakeReply::json(Json{{"ok", true}});
    }
};

FakeSharedBookingRoutes::FakeSharedBookingRoutes(FakeSharedAccountApi& api)
    : m_api(api), m_state(std::make_shared<State>()) {
    const std::shared_ptr<State> state = m_state;
    FakeWebService& web = api.web();
    web.on("POST", FakeSharedAccountApi::path(path("/app/sync")),
           [state](const FakeRequest&) { return state->sync(); });
    web.on("POST", FakeSharedAccountApi::path(path("/app/ack")),
           [state](const FakeRequest& request) { return state->ack(request); });
    web.on("POST", FakeSharedAccountApi::path(path("/app/inbox")), [state](const FakeRequest&) {
        std::lock_guard lock(state->mutex);
        return state->inbox;
    });
}

FakeSharedBookingRoutes::~FakeSharedBookingRoutes() {
    // The wait in sync() has no time limit, so a sync still held here would keep its server thread
    // waiting.
    holdSyncs(false);
}

void FakeSharedBookingRoutes::addPendingBooking(const Json& booking) {
    std::lock_guard lock(m_state->mutex);
    m_state->pending.push_back(booking);
}

void FakeSharedBookingRoutes::setSyncFields(const Json& fields) {
    std::lock_guard lock(m_state->mutex);
    m_state->syncFields = fields;
}

void FakeSharedBookingRoutes::scriptSyncReplies(const QList<FakeReply>& replies) {
    std::lock_guard lock(m_state->mutex);
    for (const FakeReply& reply : replies) {
        m_state->scripted.enqueue(reply);
    }
}

void FakeSharedBookingRoutes::setInboxReply(const FakeReply& reply) {
    std::lock_guard lock(m_state->mutex);
    m_state->inbox = reply;
}

void FakeSharedBookingRoutes::holdSyncs(bool hold) {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->holding = hold;
        // Unused permits are dropped, so releases given earlier do not let syncs through a new
        // hold.
        m_state->permits = 0;
    }
    m_state->released.notify_all();
}

void FakeSharedBookingRoutes::releaseOneSync() {
    {
        std::lock_guard lock(m_state->mutex);
        ++m_state->permits;
    }
    m_state->released.notify_all();
}

int FakeSharedBookingRoutes::heldSyncs() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->held;
}
