/*
 * Lets tests run booking syncs against a fake booking service, on a store seeded with one staff
 * member and one salon service. The constructor points the installation settings at the fake
 * service and shortens the driver's timing. Tests then either work with the automatic driver or
 * call sync() for a single run, which returns the error text and leaves the reply in lastResult.
 * request() and booking() build their data from the seeded ids.
 */
#include "support/booking_sync_rig.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include "core/app_error.h"
#include "data/booking_import.h"
#include "data/catalogue.h"
#include "data/settings.h"
#include "data/sql/sql_database.h"
#include "net/installation_settings.h"
#include "services/booking_job_chain.h"
#include "services/mode_context.h"
#include "services/online_booking_service.h"
#include "support/test_waits.h"

using namespace std::chrono_literals;

BookingSyncRig::BookingSyncRig() {
    m_installation.set(InstallationSettings::webOriginKey, m_service.origin().toString());
    m_installation.set(InstallationSettings::applicationKeyKey, FakeBookingService::kApplicationKey);
    SqlDatabase& sql = *store().database();
    staff = sql.insert("staff", Row::of({{"name", "مینا"},
                                         {"work_type", "percent"},
                                         {"commission_type", "percent"},
                                         {"commission_value", 10}}));
    // Rebuilt with the id that addService() returns, because request() and booking() dereference
    // cut.id().
    cut = SalonService(cut.title(), cut.category(), cut.price(), cut.durationMinutes(), true,
                       Catalogue(store()).addService(cut));
    driver().setTiming({.period = 200ms, .soonDelay = 20ms, .requestLimit = kWaitLimit});
}

BookingSyncRig::~BookingSyncRig() {
    // Runs and jobs still under way finish on their time limits; the store must outlive them.
    driver().stop();
    // Stopping the driver does not end a run in progress, so both it and the job chain are waited
    // for. On a timeout the process aborts, as a late job would use a destroyed store.
    if (!QTest::qWaitFor([this] { return !driver().isRunning() && !context().bookingJobs().isBusy(); },
                         2 * kWaitMs)) {
        qFatal("booking jobs still under way when the store goes");
    }
}

AutomaticBookingSyncService& BookingSyncRig::driver() {
    return context().bookingSync();
}

void BookingSyncRig::save(const QString& key, const QString& value) {
    SalonSettings(store()).saveSetting(key, value);
}

std::optional<QString> BookingSyncRig::setting(const QString& key) {
    return SalonSettings(store()).setting(key);
}

// Takes the first selected column of each row, in query order; further columns are ignored.
QStringList BookingSyncRig::column(const QString& sql, const QVariantList& arguments) {
    QStringList texts;
    for (const Row& row : store().database()->rawQuery(sql, arguments)) {
        texts.append(row.valueAt(0).toString());
    }
    return texts;
}

void BookingSyncRig::enableBooking() {
    save(BookingSettingKey::enabled, "1");
    save(BookingSettingKey::slug, kSlug);
}

// Sets enabled and slug itself, so it does not depend on enableBooking().
BookingSyncRequest BookingSyncRig::request() const {
    BookingSyncRequest request;
    request.enabled = true;
    request.slug = kSlug;
    request.salonName = "ژوک";
    request.onlineServiceIds = {*cut.id()};
    request.paymentSettings = Json{{"deposit_amount", 0}};
    return request;
}

QString BookingSyncRig::sync(const std::optional<BookingSyncRequest>& request) {
    QString failure;
    // Cleared first, so a failed run cannot show the result of an earlier one.
    lastResult = Json();
    auto run = [&]() -> QCoro::Task<> {
        try {
            OnlineBookingService client(context(), {.client = nullptr, .requestLimit = kWaitLimit});
            QCoro::Task<Json> syncing = client.sync(request.value_or(this->request()));
            lastResult = co_await std::move(syncing);
        } catch (const std::exception& error) {
            failure = errorText(error);
        }
    };
    // The lambda is a named local because its coroutine uses the captures until it finishes, and
    // waitFor() returns only then.
    QCoro::waitFor(run());
    return failure;
}

Json BookingSyncRig::booking(const QString& id, const QString& start, const QString& end) const {
    return Json{{"id", id.toStdString()},        {"customer_name", "Sara رضایی"},
                {"phone", "09121234567"},        {"staff_local_id", staff},
                {"service_local_id", *cut.id()}, {"start_at", start.toStdString()},
                {"end_at", end.toStdString()}};
}
