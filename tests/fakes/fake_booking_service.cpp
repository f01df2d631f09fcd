/*
 * Answers four POST paths under "/app/" from one State that the handlers and the test's own calls
 * share under its mutex. Tests fill the lists per link id; a sync reads them without removing
 * anything, while an acknowledgement, a rejection or an approval takes entries out by id. Each
 * handler checks the application key before it touches the state, so an unauthorised request
 * changes nothing.
 */
#include "fakes/fake_booking_service.h"

#include <QHash>
#include <QQueue>
#include <mutex>

struct FakeBookingService::State {
    mutable std::mutex mutex;
    QHash<QString, Json> pending;  // link id -> list
    QHash<QString, Json> reviews;
    QHash<QString, Json> remoteUpdates;
    QQueue<FakeReply> scripted;
    int ackStatus = 200;
    QStringList rejected;
    QStringList approved;
};

namespace {

// Ids are compared as text, so the number 17 and the string "17" are the same id.
QString textOf(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>())
                             : QString::fromStdString(value.dump());
}

QString field(const FakeRequest& request, const char* key) {
    if (!request.json || !request.json->is_object() || !request.json->contains(key)) {
        return {};
    }
    return textOf(request.json->at(key));
}

bool authorised(const FakeRequest& request) {
    return request.header("X-App-Secret") == FakeBookingService::kApplicationKey;
}

FakeReply unauthorised() {
    return FakeReply::json(Json{{"ok", false}, {"message", "کلید برنامه پذیرفته نشد."}}, 401);
}

// A link id without a list gives an empty array, so the reply carries [] and not null.
Json listOr(const QHash<QString, Json>& lists, const QString& slug) {
    return lists.value(slug, Json::array());
}

// Takes the entry with the id out of every link id's list; whether one was there.
bool takeOut(QHash<QString, Json>& lists, const QString& id) {
    // The search goes on after a match, so an id that stands twice, or under two link ids, is
    // removed everywhere in one call.
    bool found = false;
    for (Json& list : lists) {
        Json kept = Json::array();
        for (const Json& entry : list) {
            if (textOf(entry.value("id", Json())) == id) {
                found = true;
            } else {
                kept.push_back(entry);
            }
        }
        list = std::move(kept);
    }
    return found;
}

}  // namespace

FakeBookingService::FakeBookingService() : m_state(std::make_shared<State>()) {
    // Handlers capture the shared state and not this object: m_state is destroyed before m_web,
    // and their copies keep the state alive while the web service still holds them.
    const std::shared_ptr<State> state = m_state;
    m_web.on("POST", "/app/sync", [state](const FakeRequest& request) {
        if (!authorised(request)) {
            return unauthorised();
        }
        std::lock_guard lock(state->mutex);
        // Only a sync with the right key uses up a scripted reply. With two scripted, the first
        // two syncs get them and the third gets the lists.
        if (!state->scripted.isEmpty()) {
            return state->scripted.dequeue();
        }
        const QString slug = field(request, "slug");
        return FakeReply::json(Json{{"ok", true},
                                    {"remote_updates", listOr(state->remoteUpdates, slug)},
                                    {"pending_bookings", listOr(state->pending, slug)},
                                    {"payment_reviews", listOr(state->reviews, slug)}});
    });
    m_web.on("POST", "/app/ack", [state](const FakeRequest& request) {
        if (!authorised(request)) {
            return unauthorised();
        }
        std::lock_guard lock(state->mutex);
        // Integer division keeps the hundreds: 204 / 100 is 2 and goes on, 503 / 100 is 5 and
        // returns with every booking still pending.
        if (state->ackStatus / 100 != 2) {
            return FakeReply::json(Json{{"ok", false}}, state->ackStatus);
        }
        for (const Json& id : request.json->value("booking_ids", Json::array())) {
            takeOut(state->pending, textOf(id));
        }
        return FakeReply::json(Json{{"ok", true}}, state->ackStatus);
    });
    m_web.on("POST", "/app/booking-reject", [state](const FakeRequest& request) {
        if (!authorised(request)) {
            return unauthorised();
        }
        std::lock_guard lock(state->mutex);
        const QString id = field(request, "booking_id");
        // Removal doubles as the existence check: a second rejection of the same id finds nothing,
        // answers 404 and is not recorded again.
        if (!takeOut(state->reviews, id)) {
            return FakeReply::json(Json{{"ok", false}, {"message", "درخواست پیدا نشد."}}, 404);
        }
        state->rejected.append(id);
        return FakeReply::json(Json{{"ok", true}});
    });
    m_web.on("POST", "/app/payment-review", [state](const FakeRequest& request) {
        if (!authorised(request)) {
            return unauthorised();
        }
        std::lock_guard lock(state->mutex);
        const QString id = field(request, "booking_id");
        // The decision is tested first, so any value other than "approve" answers 404 and leaves
        // the review in its list.
        if (field(request, "decision") != "approve" || !takeOut(state->reviews, id)) {
            return FakeReply::json(Json{{"ok", false}, {"message", "درخواست پیدا نشد."}}, 404);
        }
        state->approved.append(id);
        return FakeReply::json(Json{{"ok", true}, {"booking_id", id.toStdString()}, {"status", "approved"}});
    });
}

void FakeBookingService::addPendingBooking(const QString& slug, const Json& booking) {
    std::lock_guard lock(m_state->mutex);
    Json& list = m_state->pending[slug];
    // operator[] creates a null value for a new link id; it is made an array before the first
    // push.
    if (!list.is_array()) {
        list = Json::array();
    }
    list.push_back(booking);
}

void FakeBookingService::addPaymentReview(const QString& slug, const Json& entry) {
    std::lock_guard lock(m_state->mutex);
    Json& list = m_state->reviews[slug];
    if (!list.is_array()) {
        list = Json::array();
    }
    list.push_back(entry);
}

void FakeBookingService::setRemoteUpdates(const QString& slug, const Json& updates) {
    std::lock_guard lock(m_state->mutex);
    m_state->remoteUpdates[slug] = updates;
}

void FakeBookingService::scriptSyncReplies(const QList<FakeReply>& replies) {
    std::lock_guard lock(m_state->mutex);
    for (const FakeReply& reply : replies) {
        m_state->scripted.enqueue(reply);
    }
}

void FakeBookingService::setAckStatus(int status) {
    std::lock_guard lock(m_state->mutex);
    m_state->ackStatus = status;
}

QStringList FakeBookingService::pendingIds(const QString& slug) const {
    std::lock_guard lock(m_state->mutex);
    QStringList ids;
    for (const Json& booking : listOr(m_state->pending, slug)) {
        ids.append(textOf(booking.value("id", Json())));
    }
    return ids;
}

Json FakeBookingService::paymentReviews(const QString& slug) const {
    std::lock_guard lock(m_state->mutex);
    // The test gets a copy taken under the lock, which later approvals or rejections do not
    // change.
    return listOr(m_state->reviews, slug);
}

QStringList FakeBookingService::rejectedIds() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->rejected;
}

QStringList FakeBookingService::approvedIds() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->approved;
}
