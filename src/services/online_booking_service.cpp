/*
 * Exchanges bookings and deposit decisions between one context's store and the booking site. sync
 * and reviewBooking queue their work on the context's job chain, so a decision does not overlap a
 * sync, while paymentInbox runs outside the chain. A sync reads the snapshot, posts it, applies
 * the reply to the store and only then acknowledges the imported bookings; recordedSync wraps this
 * and stores the outcome. The stored review list is shared by all three paths, and each ends by
 * raising the context's booking sync revision for its readers. The mode decides the address, the
 * headers, the device id and the sender.
 */
#include "services/online_booking_service.h"

#include <qcoro/qcorofuture.h>
#include <QElapsedTimer>
#include <exception>
#include <optional>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/let_go.h"
#include "data/app_database.h"
#include "data/booking_availability.h"
#include "data/booking_import.h"
#include "data/run_on_pool.h"
#include "data/settings.h"
#include "net/http_client.h"
#include "net/installation_settings.h"
#include "platform/native_channel.h"
#include "services/booking_event_notifications.h"
#include "services/booking_import_batch.h"
#include "services/booking_job_chain.h"
#include "services/booking_sync_settings.h"
#include "services/change_counter.h"
#include "services/device_identity.h"
#include "services/mode_context.h"
#include "services/shared/booking_push_service.h"
#include "services/shared/web_session.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The stored review list; an empty list when there is none.
Json storedReviewList(SalonSettings& settings) {
    const std::optional<QString> stored = settings.setting(BookingSettingKey::paymentReviews);
    return stored ? Json::parse(toStd(*stored)) : Json::array();
}

// The shared account's step durations: each mark keeps the whole milliseconds since the one before.
class StepTimes {
public:
    explicit StepTimes(bool measured) : m_measured(measured) { m_timer.start(); }
    void mark(const char* step) {
        if (m_measured) {
            // restart() answers the time since the last mark and begins anew, so marks reached at
            // 120 and 150 ms store 120 and 30. Work without a mark of its own counts towards the
            // next one: the device id lookup falls under "prepare", the storing of the review list
            // under "notices".
            m_marks[step] = m_timer.restart();
        }
    }
    const Json& marks() const { return m_marks; }

private:
    bool m_measured;
    QElapsedTimer m_timer;
    Json m_marks = Json::object();
};

QString reasonOf(const std::exception_ptr& failure) {
    try {
        // Rethrowing is the way to get back at the exception's type; anything not derived from
        // std::exception gets the fixed "unknown error" text.
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return reasonText(error);
    } catch (...) {
        return u"خطای ناشناخته"_s;
    }
}

// Removes every stored review entry of the booking; a decision on a deposit report and on a failed
// import of the same booking alike settle it.
void removeReviewEntries(AppDatabase& db, const QString& remoteId) {
    SalonSettings settings(db);
    Json kept = Json::array();
    for (const Json& entry : storedReviewList(settings)) {
        // An entry that is no object, or for which entryText answers nothing, never equals the id
        // and is kept. The list is written back even when no entry matched.
        if (!entry.is_object() || entryText(entry, "id") != remoteId) {
            kept.push_back(entry);
        }
    }
    settings.saveSetting(BookingSettingKey::paymentReviews, toQString(kept.dump()));
}

// What the store adds to a sync's body, around the snapshot it read before. The shared account's
// snapshot may bring the status updates (null: none from the server, this side's are read).
BookingSyncInputs syncInputs(AppDatabase& db, Json snapshot, bool shared) {
    // Stays empty in three cases: local mode, a snapshot without "status_updates", and a null
    // there. The store is then asked for the updates below.
    std::optional<Json> serverStatuses;
    const auto statuses = snapshot.find("status_updates");
    if (shared && statuses != snapshot.end()) {
        if (!statuses->is_null()) {
            serverStatuses = std::move(*statuses);
        }
        // A null member is removed as well, so the shared snapshot goes on without the key. This
        // has to come after the value was moved out, since erasing invalidates the iterator, and
        // before the snapshot itself is moved.
        snapshot.erase(statuses);
    }
    BookingSyncInputs inputs;
    inputs.snapshot = std::move(snapshot);
    inputs.statusUpdates =
        serverStatuses ? std::move(*serverStatuses) : BookingImport(db).onlineBookingStatusUpdates();
    inputs.publicProfile = SalonSettings(db).setting(BookingSettingKey::publicProfile);
    return inputs;
}

// A body as it is sent: the shared account's with its sync protocol.
QByteArray sentBody(Json body, bool shared) {
    return QByteArray::fromStdString((shared ? withSyncProtocol(std::move(body)) : body).dump());
}

}  // namespace

OnlineBookingService::OnlineBookingService(ModeContext& tree) : OnlineBookingService(tree, Options{}) {}

OnlineBookingService::OnlineBookingService(ModeContext& tree, Options options)
    : m_tree(tree), m_options(options) {}

// The copied client still refers to the same ModeContext, so the context has to outlive the queued
// job.
QCoro::Task<Json> OnlineBookingService::sync(BookingSyncRequest request) {
    // The job keeps its own copy of the client, so a caller may let go of it while the job waits.
    QCoro::Task<Json> queued = m_tree.bookingJobs().enqueue<Json>(
        [client = *this, request]() mutable { return client.recordedSync(request); });
    co_return co_await std::move(queued);
}

QCoro::Task<Json> OnlineBookingService::recordedSync(BookingSyncRequest request) {
    // The outcome is carried out of the try block in these two variables because co_await is not
    // allowed inside a catch handler, and recording a failure has to wait for the store.
    std::optional<Json> result;
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> exchanging = exchange(std::move(request));
        Json reply = co_await std::move(exchanging);
        // Written only after a successful exchange, with the error cleared. A failed one stores
        // just its error text, so the time and count of the last success remain. This write is
        // inside the try block, so its own failure is reported as the sync's.
        QList<std::pair<QString, QString>> status{
            {BookingSettingKey::lastAutoSync, isoLocalText(Clock::now())},
            {BookingSettingKey::lastAutoSyncResult, QString::number(reply.value("imported", qint64(0)))},
            {BookingSettingKey::lastAutoSyncError, QString()}};
        const bool shared = isShared();
        if (shared) {
            // exchange() puts "_sync_ms" into the result only in shared-account mode, hence the
            // same condition here.
            status.append({BookingSettingKey::lastSyncProfile,
                           toQString(reply.value("_sync_ms", Json::object()).dump())});
        }
        QFuture<void> recording = m_tree.store().run([status, shared](AppDatabase& db) {
            SalonSettings settings(db);
            // The shared account writes them in one request.
            if (shared) {
                settings.saveSettings(status);
                return;
            }
            for (const auto& [key, value] : status) {
                settings.saveSetting(key, value);
            }
        });
        co_await std::move(recording);
        result = std::move(reply);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        QFuture<void> recording = m_tree.store().run([text = reasonOf(failure)](AppDatabase& db) {
            SalonSettings(db).saveSetting(BookingSettingKey::lastAutoSyncError, text);
        });
        try {
            co_await std::move(recording);
        } catch (...) {
            // The exchange's own error is the one to pass on.
        }
        // Published on failure too, after the error text was written, so that a reader woken by
        // the change finds it in the store.
        publishChange();
        std::rethrow_exception(failure);
    }
    publishChange();
    co_return std::move(*result);
}

QCoro::Task<Json> OnlineBookingService::exchange(BookingSyncRequest request) {
    AppDatabase& store = m_tree.store();
    const bool shared = isShared();
    StepTimes steps(shared);
    // The snapshot carries every club member's points (a hundred thousand on a large salon): it is
    // read, built into the body, written out and freed on workers, and passes here as a parcel.
    QFuture<Parcel<Json>> snapshotting =
        store.run([](AppDatabase& db) { return Parcel(BookingImport(db).onlineBookingSnapshot()); });
    Parcel<Json> snapshot = co_await std::move(snapshotting);
    steps.mark("snapshot");
    // A second store job, so reading the snapshot is timed apart from adding the status updates
    // and the public profile.
    QFuture<Parcel<BookingSyncInputs>> reading =
        store.run([snapshot = std::move(snapshot), shared](AppDatabase& db) mutable {
            return Parcel(syncInputs(db, snapshot.take(), shared));
        });
    Parcel<BookingSyncInputs> inputs = co_await std::move(reading);
    QCoro::Task<QString> identifying = deviceId();
    const QString device = co_await std::move(identifying);
    // Local mode sends no push token and leaves BookingPushService alone.
    const std::optional<QString> pushToken =
        shared ? BookingPushService::running().token() : std::optional<QString>();
    QFuture<QByteArray> building =
        runOnPool(*QThreadPool::globalInstance(),
                  [request, device, pushToken, shared, inputs = std::move(inputs)]() mutable {
                      BookingSyncInputs taken = inputs.take();
                      // syncInputs() fills in what comes from the store; the push token comes from
                      // the running service and is added here.
                      taken.pushToken = pushToken;
                      return sentBody(bookingSyncBody(request, device, taken), shared);
                  });
    QByteArray body = co_await std::move(building);
    steps.mark("prepare");

    // The body was already serialised on a worker and carries the sync protocol if needed, so it
    // goes to postText(). post() takes a Json and would do both on the calling thread.
    QCoro::Task<HttpResponse> posting = postText(u"/app/sync"_s, std::move(body), m_options.requestLimit);
    const HttpResponse response = co_await std::move(posting);
    steps.mark("booking_api");
    // Nothing from the reply reaches the store before this check has returned.
    const Json reply = acceptedSyncReply(response, base());

    if (shared) {
        // The push channel learns the salon once the server registered its token.
        const auto registered = reply.find("push_registered");
        const std::optional<QString> salonId = jsonMemberText(reply, "salon_id");
        // Three outcomes: the server confirmed the registration and named the salon, which stores
        // "1"; a token was sent without that confirmation, which stores "0"; neither, which leaves
        // the stored flag as it was.
        std::optional<QString> flag;
        if (registered != reply.end() && *registered == Json(true) && salonId) {
            BookingPushService::running().bindSalon(*salonId);
            flag = u"1"_s;
        } else if (pushToken) {
            flag = u"0"_s;
        }
        if (flag) {
            QFuture<void> saving = store.run([flag = *flag](AppDatabase& db) {
                SalonSettings(db).saveSetting(BookingSettingKey::pushRegistered, flag);
            });
            co_await std::move(saving);
        }
    }

    // One transaction: a refused update fails the exchange before anything is imported.
    const Json remoteUpdates = replyList(reply, "remote_updates");
    QFuture<void> applying = store.run([remoteUpdates](AppDatabase& db) {
        BookingImport(db).applyOnlineBookingRemoteUpdates(remoteUpdates);
    });
    co_await std::move(applying);
    steps.mark("remote_updates");

    const Json pending = replyList(reply, "pending_bookings");
    // A booking that could not be imported comes back in the batch's failures instead of ending
    // the sync; those entries join the review list below.
    QFuture<BookingImportBatch> importing =
        store.run([pending](AppDatabase& db) { return importPendingBookings(db, pending); });
    const BookingImportBatch batch = co_await std::move(importing);
    steps.mark("imports");

    Json reviews = replyList(reply, "payment_reviews");
    // The text written next replaces the whole stored list. Two reports from the server and one
    // failed import store three entries, and an earlier failure that is not in this batch is gone.
    for (const Json& failure : batch.failures) {
        reviews.push_back(failure);
    }
    QFuture<void> storing = store.run([text = toQString(reviews.dump())](AppDatabase& db) {
        SalonSettings(db).saveSetting(BookingSettingKey::paymentReviews, text);
    });
    co_await std::move(storing);
    // Raised before the notices and the acknowledgement, so the imported bookings can be shown
    // even if one of those steps fails. recordedSync() publishes once more at the end.
    publishChange();

    BookingEventNotifications alerts(store);
    QCoro::Task<> announcing = alerts.deliver(request.slug, pending, reviews);
    co_await std::move(announcing);
    steps.mark("notices");

    // Acknowledged last, once the store holds the bookings: a failure in any step above leaves the
    // ids unacknowledged at the server. With no ids no request is sent.
    if (!batch.acknowledgeIds.isEmpty()) {
        QCoro::Task<HttpResponse> acknowledging =
            post(u"/app/ack"_s, bookingAckBody(device, batch.acknowledgeIds));
        const HttpResponse acknowledged = co_await std::move(acknowledging);
        if (!acknowledged.isSuccess()) {
            // The imports stay in the store although the sync now counts as failed, and
            // recordedSync() keeps this sentence as the last error.
            throw AppError::state(
                u"نوبت در اپ ذخیره شد ولی تأیید دریافت به سایت نرسید؛ دوباره همگامسازی کنید."_s);
        }
    }
    steps.mark("ack");

    // The result is the server's reply with members added; "payment_reviews" is overwritten by the
    // list that includes the failed imports.
    Json result = reply;
    if (shared) {
        result["_sync_ms"] = steps.marks();
    }
    result["payment_reviews"] = std::move(reviews);
    // Counts the new start times, not the acknowledged ids. recordedSync() stores this number as
    // the last result.
    result["imported"] = batch.newStartTimes.size();
    Json starts = Json::array();
    for (const QString& start : batch.newStartTimes) {
        starts.push_back(toStd(start));
    }
    result["imported_starts"] = std::move(starts);
    co_return result;
}

QCoro::Task<> OnlineBookingService::reviewBooking(Json entry, bool approve) {
    // The same chain as sync(): a decision rewrites the review list that exchange() replaces, and
    // running them one after another keeps either from undoing the other. The entry is copied into
    // the job, so the caller's may change meanwhile.
    QCoro::Task<> queued = m_tree.bookingJobs().enqueue<void>(
        [client = *this, entry, approve]() mutable { return client.decide(entry, approve); });
    co_await std::move(queued);
}

QCoro::Task<> OnlineBookingService::decide(Json entry, bool approve) {
    AppDatabase& store = m_tree.store();
    const QString remoteId = entryText(entry, "id").value_or(QString());
    if (approve) {
        // The staff member and both times are read, and the slot is checked against the store,
        // before the server hears of the approval. An exception up to that point leaves both sides
        // as they were.
        const OnlineBookingTime time{remoteId,
                                     entryLocalId(entry, "staff_local_id", u"پرسنل رزرو آنلاین مشخص نیست."_s),
                                     entryTime(entry, "start_at"), entryTime(entry, "end_at")};
        QFuture<void> checking =
            store.run([time](AppDatabase& db) { BookingAvailability(db).validateOnlineBooking(time); });
        co_await std::move(checking);
        QCoro::Task<Json> approving = reviewPayment(remoteId);
        co_await std::move(approving);
    } else {
        // A rejection takes up no slot, so it goes without the availability check and needs only
        // the booking id from the entry.
        QCoro::Task<QString> identifying = deviceId();
        const QString device = co_await std::move(identifying);
        Json body = Json::object();
        body["booking_id"] = toStd(remoteId);
        body["app_key"] = kBookingAppKey;
        body["device_id"] = toStd(device);
        QCoro::Task<HttpResponse> posting = post(u"/app/booking-reject"_s, std::move(body));
        const HttpResponse response = co_await std::move(posting);
        acceptedDecisionReply(response, u"رد درخواست انجام نشد."_s);
    }
    // Reached only when the steps above ended without an exception, so after a failed request the
    // entry stays in the list and can be decided again.
    QFuture<void> removing = store.run([remoteId](AppDatabase& db) { removeReviewEntries(db, remoteId); });
    co_await std::move(removing);
    publishChange();
}

QCoro::Task<Json> OnlineBookingService::reviewPayment(QString remoteId) {
    Json body = Json::object();
    body["booking_id"] = toStd(remoteId);
    // Fixed to approval; a rejection has its own path, /app/booking-reject, in decide().
    body["decision"] = "approve";
    QCoro::Task<HttpResponse> posting = post(u"/app/payment-review"_s, std::move(body));
    const HttpResponse response = co_await std::move(posting);
    co_return acceptedDecisionReply(response, u"خطا در بررسی پرداخت"_s);
}

QUrl OnlineBookingService::bookingOrigin() {
    // Follows the running mode, not the context of a particular client, unlike base().
    ModeContext& tree = ModeContext::current();
    const QUrl base = tree.mode() == AppMode::SharedAccount ? tree.heldWebSession()->apiBase()
                                                            : InstallationSettings::webOrigin();
    QUrl origin;
    origin.setScheme(base.scheme());
    origin.setHost(base.host());
    origin.setPort(base.port());
    return origin;
}

QCoro::Task<Json> OnlineBookingService::paymentInbox() {
    // Measures the device id lookup, the request and the reading of the reply; the value is taken
    // before the store is asked, so the write is not in it.
    QElapsedTimer watch;
    watch.start();
    QCoro::Task<QString> identifying = deviceId();
    const QString device = co_await std::move(identifying);
    // The inbox has its own limit of 20 seconds in place of the client's requestLimit.
    QCoro::Task<HttpResponse> posting = post(u"/app/inbox"_s, Json{{"device_id", toStd(device)}}, 20s);
    const HttpResponse response = co_await std::move(posting);
    const Json reply = acceptedDecisionReply(response, u"فهرست پرداختها دریافت نشد؛ دوباره تلاش کنید."_s);
    const Json served = replyList(reply, "payment_reviews");
    const qint64 took = watch.elapsed();
    // Reading the old list, merging and writing happen in one store job. The time taken is saved
    // together with the list.
    QFuture<Json> storing = m_tree.store().run([served, took](AppDatabase& db) {
        // The server's deposit reports replace the stored ones; the failed imports are this side's own.
        SalonSettings settings(db);
        Json merged = served;
        // With two entries served and three stored, of which one has an "import_error", the new
        // list has three: the two served first, then the failed import. Stored entries without
        // that error are dropped, even if the server no longer lists them.
        for (const Json& entry : storedReviewList(settings)) {
            const auto error = entry.is_object() ? entry.find("import_error") : entry.end();
            if (entry.is_object() && error != entry.end() && !error->is_null()) {
                merged.push_back(entry);
            }
        }
        settings.saveSettings({{BookingSettingKey::paymentReviews, toQString(merged.dump())},
                               {BookingSettingKey::lastInboxMs, QString::number(took)}});
        return merged;
    });
    Json merged = co_await std::move(storing);
    publishChange();
    co_return merged;
}

QUrl OnlineBookingService::bookingLink(const QString& slug) {
    // The link is opened in the browser: only the origin's own http or https page of a link id
    // that cannot leave the "/book/" path.
    const QString cleaned = cleanedBookingSlug(slug);
    // The cleaned text is what is judged, because it is also what goes into the path.
    if (!isValidBookingSlug(cleaned)) {
        throw AppError::state(u"شناسه لینک رزرو آنلاین معتبر نیست."_s);
    }
    const QUrl origin = bookingOrigin();
    QUrl link;
    link.setScheme(origin.scheme());
    link.setHost(origin.host());
    link.setPort(origin.port());
    link.setPath(u"/book/"_s + cleaned);
    return link;
}

bool OnlineBookingService::isShared() const {
    // Asks the client's own context, so the answer stays the same if another mode starts running
    // while a job waits.
    return m_tree.mode() == AppMode::SharedAccount;
}

QString OnlineBookingService::base() const {
    if (isShared()) {
        return m_tree.heldWebSession()->apiBase().resolved(QUrl(u"booking"_s)).toString();
    }
    // The paths added to this begin with a slash, so the one at the end is stripped to avoid
    // "//app/sync".
    return InstallationSettings::webOrigin().toString(QUrl::StripTrailingSlash);
}

QCoro::Task<HttpResponse> OnlineBookingService::post(QString path, Json body) {
    QCoro::Task<HttpResponse> posting = post(std::move(path), std::move(body), m_options.requestLimit);
    co_return co_await std::move(posting);
}

QCoro::Task<HttpResponse> OnlineBookingService::post(QString path, Json body,
                                                     std::chrono::milliseconds limit) {
    // Adds the sync protocol to every Json body in shared-account mode. postText() must not add it
    // again, since the sync's text arrives there with it.
    QCoro::Task<HttpResponse> posting =
        postText(std::move(path), sentBody(std::move(body), isShared()), limit);
    co_return co_await std::move(posting);
}

QCoro::Task<HttpResponse> OnlineBookingService::postText(QString path, QByteArray body,
                                                         std::chrono::milliseconds limit) {
    const bool shared = isShared();
    HttpRequest request = HttpRequest::post(QUrl(base() + path), std::move(body), limit);
    request.addHeader("Content-Type", "application/json");
    // The session's cookies identify the shared account; the inbox goes without the secret.
    if (!shared) {
        request.addHeader("X-App-Secret", InstallationSettings::applicationKey().toUtf8());
    } else if (path != u"/app/inbox"_s) {
        request.addHeader("X-App-Secret", "web-session");
    }
    // The shared account's session is held by this step until its answer.
    const std::shared_ptr<WebSession> session =
        shared && !m_options.client ? m_tree.heldWebSession() : nullptr;
    // A client given in the options goes first in either mode, which is why no session was fetched
    // for it above. Otherwise the shared account sends through its session and local mode through
    // the common HttpClient.
    QFuture<HttpResponse> sending = m_options.client ? m_options.client->send(std::move(request))
                                    : session        ? session->send(std::move(request))
                                                     : HttpClient::instance().send(std::move(request));
    co_return co_await std::move(sending);
}

QCoro::Task<QString> OnlineBookingService::deviceId() {
    // The shared account's device is the one the session names.
    const DeviceIdentity identity(NativeChannel::running(), isShared() ? m_tree.heldWebSession() : nullptr);
    QCoro::Task<QString> identifying = identity.deviceId();
    // Awaited here instead of handing the task on: identity lives in this coroutine's frame and
    // has to last until the lookup has ended.
    co_return co_await std::move(identifying);
}

void OnlineBookingService::publishChange() {
    // The counter belongs to the client's own context, so a job that ends after a change of mode
    // does not raise the other mode's.
    m_tree.bookingSyncRevision().publish();
}
