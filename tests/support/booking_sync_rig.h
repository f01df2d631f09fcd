#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/clock.h"
#include "core/json.h"
#include "core/records.h"
#include "fakes/fake_booking_service.h"
#include "fakes/test_certificates.h"
#include "platform/fake_native_channel.h"
#include "platform/native_channel.h"
#include "services/automatic_booking_sync_service.h"
#include "services/booking_sync_wire.h"
#include "support/scoped_app_database.h"
#include "support/scoped_installation_settings.h"

// Puts a channel in place of the runner's for one scope.
class RunningChannel {
public:
    explicit RunningChannel(NativeChannel& channel) { NativeChannel::setRunning(&channel); }
    ~RunningChannel() { NativeChannel::setRunning(nullptr); }
    RunningChannel(const RunningChannel&) = delete;
    RunningChannel& operator=(const RunningChannel&) = delete;
};

// A salon that syncs with the fake booking service: the clock pinned, the installation pointing at
// the fake with its key, the test root trusted, a fake runner channel, and a fresh running store
// with one staff member and one service. Waits for the booking jobs to settle before it goes.
class BookingSyncRig {
public:
    static inline const QString kSlug = QStringLiteral("salon-one");
    static inline const QDateTime kNow{QDate(2025, 3, 1), QTime(12, 0)};

    BookingSyncRig();
    ~BookingSyncRig();
    BookingSyncRig(const BookingSyncRig&) = delete;
    BookingSyncRig& operator=(const BookingSyncRig&) = delete;

    ModeContext& context() { return m_db.context(); }
    AppDatabase& store() { return m_db.store(); }
    FakeBookingService& service() { return m_service; }
    FakeNativeChannel& channel() { return m_channel; }
    ScopedInstallationSettings& installation() { return m_installation; }
    // The mode's driver, with intervals short enough for a test to see them pass.
    AutomaticBookingSyncService& driver();

    void save(const QString& key, const QString& value);
    std::optional<QString> setting(const QString& key);
    QStringList column(const QString& sql, const QVariantList& arguments = {});
    // Online booking on, under kSlug.
    void enableBooking();

    // The arguments the driver makes of enableBooking()'s settings.
    BookingSyncRequest request() const;
    // One sync through the client, waited for: the error's text, empty on success (the reply in
    // lastResult).
    QString sync(const std::optional<BookingSyncRequest>& request = std::nullopt);
    Json lastResult;

    // A pending booking as the booking page sends it: the seeded staff member and service.
    Json booking(const QString& id, const QString& start, const QString& end) const;

    qint64 staff = 0;
    SalonService cut{QStringLiteral("کوتاهی مو"), QStringLiteral("مو"), 500000, 60, true};

private:
    PinnedClock m_clock{kNow};
    ScopedInstallationSettings m_installation;
    TrustedTestRoot m_root;
    FakeBookingService m_service;
    FakeNativeChannel m_channel;
    RunningChannel m_runner{m_channel};
    ScopedAppDatabase m_db;
};
