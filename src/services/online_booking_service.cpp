#include "services/online_booking_service.h"

#include <qcoro/qcorofuture.h>
#include <QElapsedTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "data/app_database.h"
#include "data/booking_availability.h"
#include "data/booking_import.h"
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
#include "services/shared/web_session.h"

using namespace Qt::StringLiterals;

namespace {

// The booking service's address: the product's web origin. The shared account reaches the same
// operations under its API's booking path instead.
QString bookingBase() {
    return InstallationSettings::webOrigin().toString(QUrl::StripTrailingSlash);
}

QString reasonOf(const std::exception_ptr& failure) {
    try {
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
    const std::optional<QString> stored = settings.setting(BookingSettingKey::paymentReviews);
    const Json entries = stored ? Json::parse(toStd(*stored)) : Json::array();
    Json kept = Json::array();
    for (const Json& entry : entries) {
        if (!entry.is_object() || entryText(entry, "id") != remoteId) {
            kept.push_back(entry);
        }
    }
    settings.saveSetting(BookingSettingKey::paymentReviews, toQString(kept.dump()));
}

}  // namespace

OnlineBookingService::OnlineBookingService(ModeContext& tree) : OnlineBookingService(tree, Options{}) {}

OnlineBookingService::OnlineBookingService(ModeContext& tree, Options options)
    : m_tree(tree), m_options(options) {}

QCoro::Task<Json> OnlineBookingService::sync(BookingSyncRequest request) {
    // The job keeps its own copy of the client, so a caller may let go of it while the job waits.
    QCoro::Task<Json> queued = m_tree.bookingJobs().enqueue<Json>(
        [client = *this, request]() mutable { return client.recordedSync(request); });
    co_return co_await std::move(queued);
}

QCoro::Task<Json> OnlineBookingService::recordedSync(BookingSyncRequest request) {
    // The shared account records the steps' durations beside these and saves all in one statement.
    std::optional<Json> result;
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> exchanging = exchange(std::move(request));
        Json reply = co_await std::move(exchanging);
        QFuture<void> recording = m_tree.store().run([imported = reply.value("imported", qint64(0)),
                                                      at = isoLocalText(Clock::now())](AppDatabase& db) {
            SalonSettings settings(db);
            settings.saveSetting(BookingSettingKey::lastAutoSync, at);
            settings.saveSetting(BookingSettingKey::lastAutoSyncResult, QString::number(imported));
            settings.saveSetting(BookingSettingKey::lastAutoSyncError, QString());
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
        publishChange();
        std::rethrow_exception(failure);
    }
    publishChange();
    co_return std::move(*result);
}

QCoro::Task<Json> OnlineBookingService::exchange(BookingSyncRequest request) {
    AppDatabase& store = m_tree.store();
    // The shared account's snapshot and status updates come from the server; the store branches.
    QFuture<BookingSyncInputs> reading = store.run([](AppDatabase& db) {
        BookingImport bookings(db);
        BookingSyncInputs inputs;
        inputs.snapshot = bookings.onlineBookingSnapshot();
        inputs.statusUpdates = bookings.onlineBookingStatusUpdates();
        inputs.publicProfile = SalonSettings(db).setting(BookingSettingKey::publicProfile);
        return inputs;
    });
    const BookingSyncInputs inputs = co_await std::move(reading);
    QCoro::Task<QString> identifying = deviceId();
    const QString device = co_await std::move(identifying);

    QCoro::Task<HttpResponse> posting = post(u"/app/sync"_s, bookingSyncBody(request, device, inputs));
    const HttpResponse response = co_await std::move(posting);
    const Json reply = acceptedSyncReply(response, bookingBase());
    // The shared account binds its push channel to the salon here.

    // One transaction: a refused update fails the exchange before anything is imported.
    const Json remoteUpdates = replyList(reply, "remote_updates");
    QFuture<void> applying = store.run([remoteUpdates](AppDatabase& db) {
        BookingImport(db).applyOnlineBookingRemoteUpdates(remoteUpdates);
    });
    co_await std::move(applying);

    const Json pending = replyList(reply, "pending_bookings");
    QFuture<BookingImportBatch> importing =
        store.run([pending](AppDatabase& db) { return importPendingBookings(db, pending); });
    const BookingImportBatch batch = co_await std::move(importing);

    Json reviews = replyList(reply, "payment_reviews");
    for (const Json& failure : batch.failures) {
        reviews.push_back(failure);
    }
    QFuture<void> storing = store.run([text = toQString(reviews.dump())](AppDatabase& db) {
        SalonSettings(db).saveSetting(BookingSettingKey::paymentReviews, text);
    });
    co_await std::move(storing);
    publishChange();

    BookingEventNotifications alerts(store);
    QCoro::Task<> announcing = alerts.deliver(request.slug, pending, reviews);
    co_await std::move(announcing);

    if (!batch.acknowledgeIds.isEmpty()) {
        QCoro::Task<HttpResponse> acknowledging =
            post(u"/app/ack"_s, bookingAckBody(device, batch.acknowledgeIds));
        const HttpResponse acknowledged = co_await std::move(acknowledging);
        if (!acknowledged.isSuccess()) {
            throw AppError::state(
                u"نوبت در اپ ذخیره شد ولی تأیید دریافت به سایت نرسید؛ دوباره همگامسازی کنید."_s);
        }
    }

    Json result = reply;
    result["payment_reviews"] = std::move(reviews);
    result["imported"] = batch.newStartTimes.size();
    Json starts = Json::array();
    for (const QString& start : batch.newStartTimes) {
        starts.push_back(toStd(start));
    }
    result["imported_starts"] = std::move(starts);
    co_return result;
}

QCoro::Task<> OnlineBookingService::reviewBooking(Json entry, bool approve) {
    QCoro::Task<> queued = m_tree.bookingJobs().enqueue<void>(
        [client = *this, entry, approve]() mutable { return client.decide(entry, approve); });
    co_await std::move(queued);
}

QCoro::Task<> OnlineBookingService::decide(Json entry, bool approve) {
    AppDatabase& store = m_tree.store();
    const QString remoteId = entryText(entry, "id").value_or(QString());
    if (approve) {
        const OnlineBookingTime time{remoteId,
                                     entryLocalId(entry, "staff_local_id", u"پرسنل رزرو آنلاین مشخص نیست."_s),
                                     entryTime(entry, "start_at"), entryTime(entry, "end_at")};
        QFuture<void> checking =
            store.run([time](AppDatabase& db) { BookingAvailability(db).validateOnlineBooking(time); });
        co_await std::move(checking);
        QCoro::Task<Json> approving = reviewPayment(remoteId);
        co_await std::move(approving);
    } else {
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
    QFuture<void> removing = store.run([remoteId](AppDatabase& db) { removeReviewEntries(db, remoteId); });
    co_await std::move(removing);
    publishChange();
}

QCoro::Task<Json> OnlineBookingService::reviewPayment(QString remoteId) {
    Json body = Json::object();
    body["booking_id"] = toStd(remoteId);
    body["decision"] = "approve";
    QCoro::Task<HttpResponse> posting = post(u"/app/payment-review"_s, std::move(body));
    const HttpResponse response = co_await std::move(posting);
    co_return acceptedDecisionReply(response, u"خطا در بررسی پرداخت"_s);
}

QUrl OnlineBookingService::bookingLink(const QString& slug) {
    // The link is opened in the browser: only the origin's own http or https page of a link id
    // that cannot leave the "/book/" path.
    const QString cleaned = cleanedBookingSlug(slug);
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

QUrl OnlineBookingService::bookingOrigin() {
    ModeContext& tree = ModeContext::current();
    const QUrl base = tree.mode() == AppMode::SharedAccount ? tree.webSession().apiBase()
                                                            : InstallationSettings::webOrigin();
    QUrl origin;
    origin.setScheme(base.scheme());
    origin.setHost(base.host());
    origin.setPort(base.port());
    return origin;
}

QCoro::Task<Json> OnlineBookingService::paymentInbox() {
    if (m_tree.mode() != AppMode::SharedAccount) {
        throw AppError::state(u"صندوق پرداختها فقط در حساب مشترک است."_s);
    }
    QElapsedTimer stopwatch;
    stopwatch.start();
    QCoro::Task<QString> identifying = deviceId();
    const QString device = co_await std::move(identifying);
    Json body = Json::object();
    body["device_id"] = toStd(device);
    body["sync_protocol"] = 2;
    WebSession& session = m_tree.webSession();
    const QUrl address(session.apiBase().resolved(QUrl(u"booking"_s)).toString() + u"/app/inbox"_s);
    HttpRequest request =
        HttpRequest::post(address, QByteArray::fromStdString(body.dump()), std::chrono::seconds(20));
    request.addHeader("Content-Type", "application/json");
    // The session client blocks; it sends from a pool thread.
    QFuture<HttpResponse> sending = QtConcurrent::run(
        [&client = session.client(), request]() mutable { return client.send(std::move(request)); });
    const HttpResponse response = co_await std::move(sending);
    const Json reply = acceptedDecisionReply(response, u"فهرست پرداختها دریافت نشد؛ دوباره تلاش کنید."_s);

    Json reviews = replyList(reply, "payment_reviews");
    QFuture<Json> storing = m_tree.store().run([reviews,
                                                elapsed = stopwatch.elapsed()](AppDatabase& db) mutable {
        SalonSettings settings(db);
        const std::optional<QString> stored = settings.setting(BookingSettingKey::paymentReviews);
        const Json kept = stored ? Json::parse(toStd(*stored), nullptr, false) : Json::array();
        if (kept.is_array()) {
            for (const Json& entry : kept) {
                if (entry.is_object() && entry.contains("import_error") && !entry["import_error"].is_null()) {
                    reviews.push_back(entry);
                }
            }
        }
        settings.saveSettings({{BookingSettingKey::paymentReviews, toQString(reviews.dump())},
                               {u"booking_last_inbox_ms"_s, QString::number(elapsed)}});
        return reviews;
    });
    Json merged = co_await std::move(storing);
    publishChange();
    co_return merged;
}

QCoro::Task<HttpResponse> OnlineBookingService::post(QString path, Json body) {
    // The shared account posts under its API's booking path through the signed-in session, with
    // "web-session" as the secret and sync_protocol added to the body; it branches here.
    HttpRequest request = HttpRequest::post(QUrl(bookingBase() + path),
                                            QByteArray::fromStdString(body.dump()), m_options.requestLimit);
    request.addHeader("Content-Type", "application/json")
        .addHeader("X-App-Secret", InstallationSettings::applicationKey().toUtf8());
    HttpClient& client = m_options.client ? *m_options.client : HttpClient::instance();
    QFuture<HttpResponse> sending = client.send(std::move(request));
    co_return co_await std::move(sending);
}

QCoro::Task<QString> OnlineBookingService::deviceId() {
    const DeviceIdentity identity(NativeChannel::running(),
                                  m_tree.mode() == AppMode::SharedAccount ? &m_tree.webSession() : nullptr);
    QCoro::Task<QString> identifying = identity.deviceId();
    co_return co_await std::move(identifying);
}

void OnlineBookingService::publishChange() {
    m_tree.bookingSyncRevision().publish();
}
