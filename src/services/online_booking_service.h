#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QUrl>
#include <chrono>

#include "core/json.h"
#include "services/booking_sync_wire.h"

class HttpClient;
class ModeContext;
struct HttpResponse;

// The client of the booking service, which publishes the salon's booking page: the sync exchange
// (send the settings and free times, apply the site's changes, import new bookings, announce
// deposit reports, acknowledge what was imported) and the salon's decisions on deposit reports.
// Syncs and decisions of one mode run one after another through the mode's job chain. The shared
// account reaches the same operations under its API's booking path through the signed-in session,
// with sync_protocol 2 in every body, and builds no snapshot of its own: the server's comes instead.
class OnlineBookingService {
public:
    struct Options {
        HttpClient* client = nullptr;  // the program's client when none is given
        std::chrono::milliseconds requestLimit = std::chrono::seconds(30);
    };

    explicit OnlineBookingService(ModeContext& tree);
    OnlineBookingService(ModeContext& tree, Options options);

    // One sync exchange as a job of the chain. Records its outcome in the status settings
    // (booking_last_auto_sync, its result and its error; the shared account also the steps'
    // durations) and publishes a booking-sync change, failed or not. Result: the reply with
    // payment_reviews set to the stored review list, imported (the number imported now) and
    // imported_starts (their start_at texts), and in the shared account _sync_ms (the steps'
    // durations) before them. Fails with the exchange's error; what was done before the failure
    // stays done.
    QCoro::Task<Json> sync(BookingSyncRequest request);

    // The salon's decision on one entry of the stored review list, as a job of the chain: approve
    // checks that the staff member is still free and sends the approval; reject tells the booking
    // service. Then every stored entry with the same id is removed. A refusal changes nothing.
    QCoro::Task<> reviewBooking(Json entry, bool approve);
    // Sends the approval of one deposit report; result: the booking service's reply.
    QCoro::Task<Json> reviewPayment(QString remoteId);

    // Shared account: fetches the deposit reports awaiting review and stores them, followed by the
    // stored failed imports, as the review list (with the fetch's duration); result: that list.
    // Not a job of the chain: it may run beside a sync.
    QCoro::Task<Json> paymentInbox();

    // The public booking page of the link id: the booking service's origin (the shared account's
    // API origin), "/book/" and the id. Only an http or https page of a valid link id; anything
    // else is refused.
    static QUrl bookingLink(const QString& slug);
    // The origin the booking pages live on: the product's web origin, in the shared account that of
    // its API (scheme, host and port only).
    static QUrl bookingOrigin();

private:
    QCoro::Task<Json> recordedSync(BookingSyncRequest request);
    QCoro::Task<Json> exchange(BookingSyncRequest request);
    QCoro::Task<> decide(Json entry, bool approve);
    QCoro::Task<HttpResponse> post(QString path, Json body);
    QCoro::Task<HttpResponse> post(QString path, Json body, std::chrono::milliseconds limit);
    // body: the JSON text as it is sent.
    QCoro::Task<HttpResponse> postText(QString path, QByteArray body, std::chrono::milliseconds limit);
    bool isShared() const;
    // The address the paths are appended to: the booking service's origin, or the shared-account
    // API's booking path.
    QString base() const;
    QCoro::Task<QString> deviceId();
    void publishChange();

    ModeContext& m_tree;
    Options m_options;
};
