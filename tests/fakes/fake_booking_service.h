#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

#include "core/json.h"
#include "fakes/fake_web_service.h"

// The booking service over HTTPS, with state: pending bookings per link id, offered at every sync
// until acknowledged; deposit reports awaiting review per link id, taken away by a rejection or an
// approval; remote updates sent with every sync until replaced; the application key checked (a
// wrong or missing one answers 401). The next syncs may be scripted to fail (a reply of the test's
// choice each), and the acknowledgement may be answered with another status.
class FakeBookingService {
public:
    static constexpr char kApplicationKey[] = "test-booking-key";

    FakeBookingService();

    QUrl origin() const { return m_web.origin(); }
    FakeWebService& web() { return m_web; }

    void addPendingBooking(const QString& slug, const Json& booking);
    void addPaymentReview(const QString& slug, const Json& entry);
    void setRemoteUpdates(const QString& slug, const Json& updates);
    // The next syncs get these replies, one each in order, and change nothing.
    void scriptSyncReplies(const QList<FakeReply>& replies);
    // Every later acknowledgement answers with this status (and acknowledges nothing unless 2xx).
    void setAckStatus(int status);

    QList<FakeRequest> syncs() const { return m_web.requests("POST", "/app/sync"); }
    QList<FakeRequest> acks() const { return m_web.requests("POST", "/app/ack"); }
    // The ids still offered to the link id.
    QStringList pendingIds(const QString& slug) const;
    // The deposit reports still awaiting review, with their status.
    Json paymentReviews(const QString& slug) const;
    QStringList rejectedIds() const;
    QStringList approvedIds() const;

    struct State;

private:
    FakeWebService m_web{FakeWebService::Transport::Https};
    std::shared_ptr<State> m_state;
};
