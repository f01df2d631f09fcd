#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "core/json.h"
#include "fakes/fake_shared_account_api.h"

// The booking requests of the shared-account API ("/booking/app/sync", "/app/ack", "/app/inbox"
// under "/app-api/") on a fake API: pending bookings offered at every sync until acknowledged, the
// sync reply's other fields and the inbox's reply as the test sets them. Syncs may be held on the
// way, one released at a time, so a test can act while a run waits for its answer.
class FakeSharedBookingRoutes {
public:
    explicit FakeSharedBookingRoutes(FakeSharedAccountApi& api);
    // Lets every held sync go.
    ~FakeSharedBookingRoutes();
    FakeSharedBookingRoutes(const FakeSharedBookingRoutes&) = delete;
    FakeSharedBookingRoutes& operator=(const FakeSharedBookingRoutes&) = delete;

    // The API path of a booking path ("/app/sync" -> "/booking/app/sync").
    static QString path(const QString& bookingPath) { return QStringLiteral("/booking") + bookingPath; }

    void addPendingBooking(const Json& booking);
    // Fields every later sync reply carries besides ok and the pending bookings (payment_reviews,
    // push_registered, salon_id ...).
    void setSyncFields(const Json& fields);
    // The next syncs get these replies, one each in order.
    void scriptSyncReplies(const QList<FakeReply>& replies);
    void setInboxReply(const FakeReply& reply);

    // From now on every sync waits until released (or until holding stops).
    void holdSyncs(bool hold);
    void releaseOneSync();
    // Syncs waiting to be released.
    int heldSyncs() const;

    QList<FakeRequest> syncs() const { return m_api.requests(path(QStringLiteral("/app/sync"))); }
    QList<FakeRequest> acks() const { return m_api.requests(path(QStringLiteral("/app/ack"))); }
    QList<FakeRequest> inboxes() const { return m_api.requests(path(QStringLiteral("/app/inbox"))); }

    struct State;

private:
    FakeSharedAccountApi& m_api;
    std::shared_ptr<State> m_state;
};
