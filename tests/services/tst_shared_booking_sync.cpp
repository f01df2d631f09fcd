/*
 * Tests the booking sync of a shared account from the signed-in session down to fake server
 * routes. SharedBookingRig signs a salon in, fills its store and keeps the driver's own timers out
 * of the way, so runs start when a test asks. Tests script the server's replies first, run the
 * driver or one service, then look at three places: the recorded requests, the settings and tables
 * in the store, and the notices shown. With a FakePushChannel installed the alerts go to it;
 * without one they go to the native channel and the notice board. Jobs use the store, so the rig
 * waits for them before it goes.
 */
#include <QCoro/QCoroTask>
#include <QTest>
#include <algorithm>

#include "core/app_error.h"
#include "core/clock.h"
#include "data/app_database.h"
#include "data/booking_import.h"
#include "data/catalogue.h"
#include "data/settings.h"
#include "data/sql/sql_database.h"
#include "fakes/fake_shared_booking_routes.h"
#include "services/automatic_booking_sync_service.h"
#include "services/booking_event_notifications.h"
#include "services/booking_job_chain.h"
#include "services/booking_notice.h"
#include "services/change_counter.h"
#include "services/online_booking_service.h"
#include "services/shared/booking_push_service.h"
#include "support/shared_account_fixture.h"
#include "support/test_main.h"

using namespace std::chrono_literals;

// Both types are used as data columns below, which needs them known to Qt's meta-type system.
Q_DECLARE_METATYPE(FakeReply)
Q_DECLARE_METATYPE(Json)

namespace {

// Slug and device form the start of the alert keys, as in "dev-7|salon-one|payment|b-1|TR-1".
const QString kSlug = QStringLiteral("salon-one");
const QString kDevice = QStringLiteral("dev-7");

// Gives the names in the object's own order. The tests compare whole lists, so they check the
// order in which fields are sent as well as their presence.
QStringList keysOf(const Json& object) {
    QStringList keys;
    for (const auto& [key, value] : object.items()) {
        keys.append(QString::fromStdString(key));
    }
    return keys;
}

// Comparing the dumped text is stricter than comparing values: the library holds 2 equal to 2.0,
// while their texts differ. It also makes a failed comparison readable.
QString text(const Json& value) {
    return QString::fromStdString(value.dump());
}

// The push channel of a platform that has one: its token, what it showed before, what it shows now.
class FakePushChannel {
public:
    // Registers the address of the member channel globally; the destructor withdraws it so that no
    // service keeps a pointer to a dead object.
    FakePushChannel() { BookingPushService::setRunningChannel(&channel); }
    ~FakePushChannel() { BookingPushService::setRunningChannel(nullptr); }
    // A copy would withdraw the registered channel when it is destroyed, while the original still
    // counts on it.
    FakePushChannel(const FakePushChannel&) = delete;
    FakePushChannel& operator=(const FakePushChannel&) = delete;

    // Arguments of the calls to one method, in call order; an empty list means the method was not
    // called.
    QList<QVariantMap> calls(const QString& method) const {
        QList<QVariantMap> found;
        for (const FakeNativeChannel::Call& call : channel.calls()) {
            if (call.method == method) {
                found.append(call.arguments.toMap());
            }
        }
        return found;
    }

    FakeNativeChannel channel;
};

// A salon signed in to the fake shared-account API (its data in the fake's database, with one staff
// member and one service), online booking on, and the booking requests answered by the fake's
// booking routes. Waits for the booking jobs to settle before it goes.
class SharedBookingRig {
public:
    SharedBookingRig(const Json& device = Json(kDevice.toStdString())) {
        Json session{
            {"authenticated", true}, {"phone", "09121234567"}, {"storage_epoch", std::string(32, 'e')}};
        // A null device leaves "device_id" out of the session altogether, which is the case behind
        // the "no device named" row.
        if (!device.is_null()) {
            session["device_id"] = device;
        }
        // Queued before signIn, so that the reply to the sign-in brings both cookies; the first
        // test finds them in the Cookie header of the sync.
        mode.account.api.setCookiesOnNextReply({QByteArray(ProtectedSessionClient::kSessionCookie) + "=" +
                                                    FakeSharedAccountApi::cookieValue('s'),
                                                QByteArray(ProtectedSessionClient::kDeviceCookie) + "=" +
                                                    FakeSharedAccountApi::cookieValue('d')});
        mode.signIn(session);
        // An empty snapshot, so that a test not concerned with it still gets a valid answer.
        // Calling setSnapshot again replaces it.
        setSnapshot(Json{{"services", Json::array()}, {"busy", Json::array()}});
        // The ids of this staff member and of the service are kept because pendingBooking names
        // them; an imported booking has to point at rows that exist.
        staff = store().database()->insert("staff", Row::of({{"name", "مینا"},
                                                             {"work_type", "percent"},
                                                             {"commission_type", "percent"},
                                                             {"commission_value", 10}}));
        serviceId = Catalogue(store()).addService(SalonService("کوتاهی مو", "مو", 500000, 60, true));
        save(BookingSettingKey::enabled, "1");
        save(BookingSettingKey::slug, kSlug);
        // Ten minutes is far beyond the length of a test, so neither the periodic run nor the
        // delayed one starts on its own and the counts of syncs stay exact.
        driver().setTiming({.period = 10min, .soonDelay = 10min, .requestLimit = kWaitLimit});
    }
    ~SharedBookingRig() {
        // The order matters: first no new runs, then held replies are let go, and only then the
        // wait. With replies still held, a run could not finish and the wait would end in the
        // qFatal.
        driver().stop();
        booking.holdSyncs(false);
        if (!QTest::qWaitFor([this] { return !driver().isRunning() && !mode.context.bookingJobs().isBusy(); },
                             2 * kWaitMs)) {
            // Ends the whole program, because going on would destroy a store that jobs still use
            // and the failure would surface somewhere unrelated.
            qFatal("booking jobs still under way when the store goes");
        }
        // The notice board is one object for the process; a notice left on it would be seen by the
        // next test.
        BookingNoticeBoard::instance().setNotice(std::nullopt);
    }
    SharedBookingRig(const SharedBookingRig&) = delete;
    SharedBookingRig& operator=(const SharedBookingRig&) = delete;

    AppDatabase& store() { return mode.context.store(); }
    AutomaticBookingSyncService& driver() { return mode.context.bookingSync(); }
    FakeSharedAccountApi& api() { return mode.account.api; }
    FakeNativeChannel& runner() { return mode.account.channel; }

    void setSnapshot(const Json& snapshot) {
        api().answerPost("/booking/snapshot", Json{{"snapshot", snapshot}});
    }
    void save(const QString& key, const QString& value) { SalonSettings(store()).saveSetting(key, value); }
    std::optional<QString> setting(const QString& key) { return SalonSettings(store()).setting(key); }
    // First column of each row as text, so a count reads as "0" or "2" in the comparisons.
    QStringList column(const QString& sql) {
        QStringList texts;
        for (const Row& row : store().database()->rawQuery(sql)) {
            texts.append(row.valueAt(0).toString());
        }
        return texts;
    }

    // One run of the driver, waited for.
    void syncOnce() {
        const QFuture<void> run = driver().syncNow();
        // Waits with the event loop running, which the run needs to make progress. Success of the
        // run is not checked here; tests read lastAutoSyncError for that.
        QVERIFY(QTest::qWaitFor([&] { return run.isFinished(); }, kWaitMs));
    }

    Json pendingBooking(const QString& id, const QString& tracking, const QString& start) const {
        Json entry{
            {"id", id.toStdString()},
            {"customer_name", "Sara رضایی"},
            {"phone", "09121234567"},
            {"staff_local_id", staff},
            {"service_local_id", serviceId},
            {"start_at", start.toStdString()},
            {"end_at",
             QDateTime::fromString(start, Qt::ISODate).addSecs(3600).toString(Qt::ISODate).toStdString()}};
        // Without a tracking text the field is left out, not sent empty.
        if (!tracking.isEmpty()) {
            entry["payment_tracking"] = tracking.toStdString();
        }
        return entry;
    }

    // The runner's notify calls, as "title|body".
    QStringList notices() const {
        QStringList shown;
        for (const FakeNativeChannel::Call& call : mode.account.channel.calls()) {
            if (call.method == "notify") {
                const QVariantMap arguments = call.arguments.toMap();
                shown.append(arguments.value("title").toString() + "|" + arguments.value("body").toString());
            }
        }
        return shown;
    }

    // First member, so time is pinned before the account and its store are built, and released
    // after they are gone. The order below matters too: the booking routes hold on to the
    // account's API and must be destroyed before it.
    PinnedClock clock{QDateTime(QDate(2025, 3, 1), QTime(12, 0))};
    SharedModeRig mode;
    FakeSharedBookingRoutes booking{mode.account.api};
    qint64 staff = 0;
    qint64 serviceId = 0;
};

}  // namespace

// The booking sync of the shared account: the same exchange under the shared-account API's booking
// path, through the signed-in session.
class TestSharedBookingSync : public QObject {
    Q_OBJECT

private slots:
    // The stored flag has three states: with a token it holds the server's answer as "1" or "0",
    // and without a token it is not stored at all.
    void syncGoesThroughTheSessionWithTheServersSnapshot_data() {
        QTest::addColumn<QString>("token");           // the push channel's token; none when empty
        QTest::addColumn<bool>("registered");         // the server registered it and names the salon
        QTest::addColumn<bool>("serverStatuses");     // the snapshot brings status_updates
        QTest::addColumn<QString>("pushRegistered");  // the stored flag; absent when empty
        QTest::newRow("token registered") << "tok-1" << true << true << "1";
        QTest::newRow("token not registered") << "tok-1" << false << false << "0";
        QTest::newRow("no token") << "" << false << true << "";
    }

    void syncGoesThroughTheSessionWithTheServersSnapshot() {
        QFETCH(QString, token);
        QFETCH(bool, registered);
        QFETCH(bool, serverStatuses);
        QFETCH(QString, pushRegistered);
        SharedBookingRig rig;
        FakePushChannel push;
        // The token is captured by value for the handler. An empty token stands for a platform
        // that has a push channel but no token yet.
        push.channel.setHandler("status", [token](const QVariant&) { return QVariantMap{{"token", token}}; });
        push.channel.setHandler("bindSalon", [](const QVariant&) { return QVariant(); });
        const Json statuses =
            Json::array({Json{{"remote_id", "r-9"}, {"status", "done"}, {"amount", 500000}}});
        Json snapshot{{"services", Json::array({Json{{"id", rig.serviceId}}})}, {"busy", Json::array()}};
        // Left out in one row to show that a snapshot without status_updates still sends an empty
        // list.
        if (serverStatuses) {
            snapshot["status_updates"] = statuses;
        }
        rig.setSnapshot(snapshot);
        if (registered) {
            rig.booking.setSyncFields(Json{{"push_registered", true}, {"salon_id", 42}});
        }

        rig.syncOnce();

        QCOMPARE(rig.setting(BookingSettingKey::lastAutoSyncError), QString(""));
        const QList<FakeRequest> syncs = rig.booking.syncs();
        QCOMPARE(syncs.size(), 1);
        const FakeRequest& sent = syncs.first();
        // This header holds a fixed text; what identifies the session is the pair of cookies
        // checked below, in the order session then device.
        QCOMPARE(sent.header("X-App-Secret"), QByteArray("web-session"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(sent.header("Cookie"), QByteArray(ProtectedSessionClient::kSessionCookie) + "=" +
                                            FakeSharedAccountApi::cookieValue('s') + "; " +
                                            ProtectedSessionClient::kDeviceCookie + "=" +
                                            FakeSharedAccountApi::cookieValue('d'));
        const Json& body = *sent.json;
        QStringList keys{"app_key",        "device_id",          "slug",           "salon_name",
                         "enabled",        "online_service_ids", "cancel_minutes", "payment_settings",
                         "status_updates", "services",           "busy",           "sync_protocol"};
        if (!token.isEmpty()) {
            // The token goes between "slug" and "salon_name". The place matters because the key
            // lists are compared in order.
            keys.insert(keys.indexOf("salon_name"), "push_token");
            QCOMPARE(text(body.at("push_token")), text(Json(token.toStdString())));
        }
        QCOMPARE(keysOf(body), keys);
        QCOMPARE(text(body.at("device_id")), text(Json(kDevice.toStdString())));
        QCOMPARE(text(body.at("sync_protocol")), QString("2"));
        QCOMPARE(text(body.at("status_updates")), serverStatuses ? text(statuses) : QString("[]"));

        // An absent setting is read as empty text here, matching the empty column of the "no
        // token" row.
        QCOMPARE(rig.setting(BookingSettingKey::pushRegistered).value_or(QString()), pushRegistered);
        const QList<QVariantMap> bound = push.calls("bindSalon");
        // The salon is bound to the channel only when the server confirmed the registration. Its
        // number 42 reaches the channel as the text "42".
        QCOMPARE(bound.size(), registered ? 1 : 0);
        if (registered) {
            QCOMPARE(bound.first().value("salon_id"), QVariant(QString("42")));
        }
        // Parsing empty text throws, so a missing profile fails the test here too. The profile
        // holds one integer for each phase, in the order in which the phases are listed.
        const Json profile =
            Json::parse(rig.setting(BookingSettingKey::lastSyncProfile).value_or("").toStdString());
        QCOMPARE(keysOf(profile), QStringList({"snapshot", "prepare", "booking_api", "remote_updates",
                                               "imports", "notices", "ack"}));
        QVERIFY(std::all_of(profile.begin(), profile.end(),
                            [](const Json& ms) { return ms.is_number_integer(); }));
    }

    // Forced calls made during a run must not each cause another run. They share a single one that
    // starts after the current run, whereas an unforced call simply joins the current one.
    void forcedCallsDuringARunShareOneFollowUp() {
        SharedBookingRig rig;
        AutomaticBookingSyncService& driver = rig.driver();
        // Held replies keep the first run open in the middle, which makes the overlap certain
        // instead of a matter of timing.
        rig.booking.holdSyncs(true);
        const QFuture<void> first = driver.syncNow();
        QTRY_COMPARE(rig.booking.heldSyncs(), 1);

        // A pending request made first; the forced calls then take it over, because the follow-up
        // run will do its work.
        driver.requestSoon();
        const QList<QFuture<void>> forced{driver.syncNow(true), driver.syncNow(true), driver.syncNow(true)};
        QVERIFY(!driver.isRunRequested());  // the follow-up covers the request
        QVERIFY(driver.isFollowUpQueued());
        const QFuture<void> joined = driver.syncNow();

        rig.booking.releaseOneSync();
        // Letting one reply go finishes the first run, and the follow-up then reaches the server
        // and is held in turn: two syncs seen, one waiting.
        QTRY_VERIFY(rig.booking.syncs().size() == 2 && rig.booking.heldSyncs() == 1);
        // The joined call ended with the first run, while the three forced ones still wait for the
        // run that began after they were made.
        QVERIFY(first.isFinished() && joined.isFinished());
        QVERIFY(std::none_of(forced.begin(), forced.end(),
                             [](const QFuture<void>& f) { return f.isFinished(); }));

        rig.booking.holdSyncs(false);
        QTRY_VERIFY(
            std::all_of(forced.begin(), forced.end(), [](const QFuture<void>& f) { return f.isFinished(); }));
        // Still two: three forced calls and one earlier request cost a single extra sync.
        QCOMPARE(rig.booking.syncs().size(), 2);
        QVERIFY(!driver.isRunning());
    }

    void importedBookingsAreAcknowledgedAndAlerted() {
        SharedBookingRig rig;
        // b-1 comes in twice: here with spaces around its tracking text and in the reports below
        // as "TR-1". Still only one notice is shown and one key recorded, ending in TR-1.
        rig.booking.addPendingBooking(rig.pendingBooking("b-1", " TR-1 ", "2025-03-03T10:00:00"));
        // No tracking text: it is imported like the other, but no alert is recorded for it.
        rig.booking.addPendingBooking(rig.pendingBooking("b-2", "", "2025-03-03T12:00:00"));
        // The deposit report stays on the server until the salon decides on it.
        rig.booking.setSyncFields(
            Json{{"payment_reviews", Json::array({Json{{"id", "b-1"},
                                                       {"customer_name", "Sara رضایی"},
                                                       {"payment_tracking", "TR-1"},
                                                       {"status", "payment_review"}}})}});

        rig.syncOnce();
        QCOMPARE(rig.setting(BookingSettingKey::lastAutoSyncError), QString(""));
        QCOMPARE(rig.column("SELECT remote_id FROM online_booking_imports ORDER BY remote_id"),
                 QStringList({"b-1", "b-2"}));
        // The shared account raises no appointment reminders.
        QCOMPARE(rig.column("SELECT COUNT(*) FROM appointment_reminders"), QStringList{"0"});
        // One acknowledgement covers both bookings of the run, rather than one request for each.
        const QList<FakeRequest> acks = rig.booking.acks();
        QCOMPARE(acks.size(), 1);
        QCOMPARE(acks.first().header("X-App-Secret"), QByteArray("web-session"));
        QCOMPARE(
            text(*acks.first().json),
            QString(
                R"({"app_key":"beauty_salon","device_id":"%1","booking_ids":["b-1","b-2"],"sync_protocol":2})")
                .arg(kDevice));

        const QString title = "اعلام واریز جدید — نیازمند تأیید";
        const QString body = "Sara رضایی • برای بررسی، بخش رزرو آنلاین را باز کنید.";
        QCOMPARE(rig.notices(), QStringList{title + "|" + body});
        // Checked before the next line reads through the optional.
        QVERIFY(BookingNoticeBoard::instance().notice());
        QCOMPARE(BookingNoticeBoard::instance().notice()->body, body);
        QCOMPARE(rig.column("SELECT event_key FROM booking_event_alerts"),
                 QStringList{kDevice + "|salon-one|payment|b-1|TR-1"});

        // The next sync brings the same report: it is not told again.
        rig.syncOnce();
        QCOMPARE(rig.booking.syncs().size(), 2);
        QCOMPARE(rig.notices().size(), 1);
        // Two appointments after two syncs: the second run did not import a booking again.
        QCOMPARE(rig.column("SELECT COUNT(*) FROM appointments"), QStringList{"2"});
    }

    // The first part of an alert key is the session's device: a text as it stands, a number in
    // decimal digits, and the word "session" when no device is named.
    void alertKeysCarryTheSessionsDevice_data() {
        QTest::addColumn<Json>("device");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("named device") << Json(kDevice.toStdString()) << kDevice;
        QTest::newRow("a number") << Json(31) << "31";
        QTest::newRow("no device named") << Json() << "session";
    }

    // Another device of the salon is told of the same deposit report once more; this one only once.
    void alertKeysCarryTheSessionsDevice() {
        QFETCH(Json, device);
        QFETCH(QString, prefix);
        SharedBookingRig rig(device);
        const Json reviews =
            Json::array({Json{{"id", "b-1"}, {"status", "payment_review"}, {"customer_name", "Sara"}}});
        BookingEventNotifications alerts(rig.store());
        // Ends with "|" because the report has no tracking text and the last part of the key stays
        // empty.
        const QString otherDevice = "dev-8|salon-one|payment|b-1|";
        // The table is made by hand because the other device's row must be there before deliver
        // first runs.
        rig.store().database()->execute(
            "CREATE TABLE IF NOT EXISTS booking_event_alerts(event_key TEXT PRIMARY KEY, "
            "delivered_at TEXT NOT NULL)");
        rig.store().database()->execute(
            "INSERT INTO booking_event_alerts VALUES(?, '2025-03-01T08:00:00.000Z')", {otherDevice});

        // Delivered twice on purpose: the first call shows and records the alert, and the second
        // finds its key. The other device's key, equal except for the first part, stops neither.
        QCoro::waitFor(alerts.deliver(kSlug, Json::array(), reviews));
        QCoro::waitFor(alerts.deliver(kSlug, Json::array(), reviews));

        QCOMPARE(rig.notices().size(), 1);
        // Times are stored in UTC: the pinned 12:00 is recorded as 08:30Z, so the test expects a
        // local zone three and a half hours ahead. Sorting by rowid gives the order of insertion.
        QCOMPARE(
            rig.column("SELECT event_key || ' ' || delivered_at FROM booking_event_alerts ORDER BY rowid"),
            QStringList({otherDevice + " 2025-03-01T08:00:00.000Z",
                         prefix + "|salon-one|payment|b-1| 2025-03-01T08:30:00.000Z"}));
    }

    void pushChannelShowsTheAlertsItself() {
        SharedBookingRig rig;
        FakePushChannel push;
        const QString shownBefore = kDevice + "|salon-one|payment|b-1|TR-1";
        // The channel is asked by hash, not by the plain key. It claims to have shown b-1 already
        // and denies any other.
        push.channel.setHandler("wasShown", [shownBefore](const QVariant& arguments) {
            return arguments.toMap().value("key") == BookingPushService::eventHash(shownBefore);
        });
        // True reports the alert as shown, which allows its key to be recorded.
        push.channel.setHandler("showBooking", [](const QVariant&) { return true; });
        const Json pending = Json::array({rig.pendingBooking("b-1", "TR-1", "2025-03-03T10:00:00"),
                                          rig.pendingBooking("b-2", "TR-2", "2025-03-03T12:00:00")});

        // The temporary service lives until the end of the full expression, so it is still there
        // while waitFor runs the coroutine.
        QCoro::waitFor(BookingEventNotifications(rig.store()).deliver(kSlug, pending, Json::array()));

        const QList<QVariantMap> shown = push.calls("showBooking");
        QCOMPARE(shown.size(), 1);
        // The one call carries the key of b-2 only; b-1 was filtered out by the answer of
        // wasShown.
        QCOMPARE(shown.first().value("keys").toStringList(),
                 QStringList{BookingPushService::eventHash(kDevice + "|salon-one|payment|b-2|TR-2")});
        // With the push channel doing the showing, neither the native notice nor the notice board
        // may repeat the alert.
        QVERIFY(rig.notices().isEmpty());
        QVERIFY(!BookingNoticeBoard::instance().notice());
        // b-1 is recorded as well, though it was not shown now: what the channel showed earlier
        // counts as told.
        QCOMPARE(rig.column("SELECT event_key FROM booking_event_alerts ORDER BY rowid"),
                 QStringList({shownBefore, kDevice + "|salon-one|payment|b-2|TR-2"}));
    }

    void recordedKeysAreReadInChunks() {
        SharedBookingRig rig;
        rig.runner().setWindowReady(false);  // nothing shown: nothing recorded, the reads are all there is
        Json reviews = Json::array();
        // One more than the 500 keys that fit in a reading, so a second reading with a single key
        // is needed.
        for (int i = 0; i < 501; ++i) {
            reviews.push_back(Json{{"id", i}, {"status", "payment_review"}});
        }
        // Drops the requests made while the rig was set up, leaving those of deliver.
        rig.api().web().clearRequests();

        QCoro::waitFor(BookingEventNotifications(rig.store()).deliver(kSlug, Json::array(), reviews));

        QList<qsizetype> chunks;
        for (const FakeRequest& request : rig.api().requests("/database")) {
            const Json arguments = request.json->value("arguments", Json::object());
            // Picks out the readings of recorded keys; the number of bound arguments is the size
            // of the chunk.
            if (QString::fromStdString(arguments.value("sql", "")).contains("event_key IN (")) {
                chunks.append(qsizetype(arguments.value("arguments", Json::array()).size()));
            }
        }
        QCOMPARE(chunks, QList<qsizetype>({500, 1}));
        // Many alerts become one notice that gives the counts, here 0 requests and 501 deposit
        // reports, instead of 501 notices.
        QCOMPARE(rig.notices(), QStringList{"اعلام واریز جدید — نیازمند تأیید|0 درخواست رزرو و 501 اعلام "
                                            "واریز جدید؛ بخش رزرو آنلاین را بررسی کنید."});
        QCOMPARE(rig.column("SELECT COUNT(*) FROM booking_event_alerts"), QStringList{"0"});
    }

    // The served reports come first, followed by those stored entries that carry an import error.
    // Stored reports without one are replaced, even when the server names no reports at all.
    void inboxReplacesTheReportsAndKeepsFailedImports_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("outcome");  // the stored list, or the error's text
        QTest::newRow("served") << FakeReply::json(Json{
                                       {"ok", true}, {"payment_reviews", Json::array({Json{{"id", "new"}}})}})
                                << R"([{"id":"new"},{"id":"f-1","import_error":"x"}])";
        QTest::newRow("nothing served")
            << FakeReply::json(Json{{"ok", true}}) << R"([{"id":"f-1","import_error":"x"}])";
        QTest::newRow("refused") << FakeReply::json(Json{{"ok", false}, {"message", "دسترسی ندارید."}}, 403)
                                 << "Bad state: دسترسی ندارید.";
        // Refused by "ok" alone and without a message, so the client has to supply its own text.
        QTest::newRow("refused without a message")
            << FakeReply::json(Json{{"ok", false}})
            << "Bad state: فهرست پرداختها دریافت نشد؛ دوباره تلاش کنید.";
    }

    void inboxReplacesTheReportsAndKeepsFailedImports() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, outcome);
        SharedBookingRig rig;
        // One entry for each case: "old" gives way to the server's list, "f-1" is kept for its
        // error, and "f-2" goes because a null import_error counts as none.
        const QString stored = R"([{"id":"old","status":"payment_review"},{"id":"f-1","import_error":"x"},)"
                               R"({"id":"f-2","import_error":null}])";
        rig.save(BookingSettingKey::paymentReviews, stored);
        rig.booking.setInboxReply(reply);
        // Taken before the call, so the check below measures the change and does not depend on how
        // often the counter moved during setup.
        const qint64 revision = rig.mode.context.bookingSyncRevision().value();

        QString got;
        auto fetch = [&]() -> QCoro::Task<> {
            try {
                // Lives in the coroutine's frame, so it stays alive while the request is awaited.
                OnlineBookingService client(rig.mode.context);
                QCoro::Task<Json> fetching = client.paymentInbox();
                got = text(co_await std::move(fetching));
            } catch (const std::exception& error) {
                got = errorText(error);
            }
        };
        QCoro::waitFor(fetch());

        QCOMPARE(got, outcome);
        const bool refused = outcome.startsWith("Bad state");
        // A refusal must leave no trace: the stored list stays as it was, no inbox time is noted
        // and the counter does not move. Success changes all three, the counter by exactly one.
        QCOMPARE(rig.setting(BookingSettingKey::paymentReviews), refused ? stored : outcome);
        QCOMPARE(rig.setting(BookingSettingKey::lastInboxMs).has_value(), !refused);
        QCOMPARE(rig.mode.context.bookingSyncRevision().value(), revision + (refused ? 0 : 1));
        const QList<FakeRequest> sent = rig.booking.inboxes();
        QCOMPARE(sent.size(), 1);
        // Unlike the sync, the inbox request goes out without this header, and its body holds just
        // the device and the protocol number.
        QVERIFY(!sent.first().hasHeader("X-App-Secret"));
        QCOMPARE(text(*sent.first().json), QString(R"({"device_id":"%1","sync_protocol":2})").arg(kDevice));
    }

    void refusedSyncStoresTheTextWithTheBookingPath() {
        SharedBookingRig rig;
        // Status 409 with both a message and an error code, so that each part of the stored text
        // has something to show.
        rig.booking.scriptSyncReplies({FakeReply::json(
            Json{{"ok", false}, {"message", "رزرو آنلاین این سالن فعال نیست."}, {"error", "DISABLED"}},
            409)});
        const qint64 revision = rig.mode.context.bookingSyncRevision().value();

        rig.syncOnce();

        const QString endpoint = rig.api().origin().toString() + "/app-api/booking";
        // Status, full address, the server's message and its code are joined with " • ". The
        // address shows that the sync went to the booking path of the shared-account API.
        QCOMPARE(rig.setting(BookingSettingKey::lastAutoSyncError),
                 "HTTP 409 • " + endpoint + "/app/sync • رزرو آنلاین این سالن فعال نیست. • DISABLED");
        // No timings are stored for a refused run, but the revision still rises by one, because
        // the stored error is itself a change.
        QCOMPARE(rig.setting(BookingSettingKey::lastSyncProfile), std::nullopt);
        QCOMPARE(rig.mode.context.bookingSyncRevision().value(), revision + 1);
        // The slug is trimmed and put in lower case: " Salon-One " becomes "salon-one". The public
        // link hangs directly on the origin, not on the API path used for the sync.
        QCOMPARE(OnlineBookingService::bookingLink(" Salon-One "),
                 QUrl(rig.api().origin().toString() + "/book/salon-one"));
    }
};

VYR_TEST_MAIN(TestSharedBookingSync)
#include "tst_shared_booking_sync.moc"
