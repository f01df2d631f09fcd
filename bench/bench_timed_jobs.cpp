// The jobs that run on their own, on the five-year salon: for each, the longest stretch the window's
// thread was kept from its event loop while the job ran (goal: one frame, 16 ms at most), beside the
// job's whole time. The web services are the test fakes, each on its own thread:
// - the online-booking sync's exchange (its body carries 100,000 club members' points), and the
//   whole run the sync's timer starts;
// - the reminders' planning, with the runner's window not ready, so that the due reminders are tried
//   at every run, as on every visit to the home screen;
// - the automatic backup (this salon is over the backup service's limit: the snapshot is made, read
//   and refused), and the sealing of a salon just under the limit;
// - the release check;
// - a question to the AI advisor, which the owner sends rather than a timer, but which gathers as much:
//   the last 30 days' figures and the coming 46 days' schedule (the endpoint is a closed port, so the
//   question ends at the connection).
// Each figure is the median of a few runs, after one that warms the caches.
//   bench_timed_jobs [part of a job's label]
#include <qcoro/qcorofuture.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "core/clock.h"
#include "data/app_database.h"
#include "data/booking_import.h"
#include "data/settings.h"
#include "data/sql/database_factory.h"
#include "data/sql/sqlite_database_factory.h"
#include "fakes/fake_booking_service.h"
#include "median.h"
#include "net/installation_settings.h"
#include "opening_stall.h"
#include "salon_generator.h"
#include "screens/settings/app_updates.h"
#include "services/ai_advisor_service.h"
#include "services/analysis_period.h"
#include "services/appointment_notification_service.h"
#include "services/automatic_booking_sync_service.h"
#include "services/backup_service.h"
#include "services/device_backup_transport.h"
#include "services/mode_context.h"
#include "services/online_booking_service.h"
#include "services/release_check.h"
#include "services/update_manifest.h"
#include "support/backup_fixture.h"

namespace {

constexpr int kRuns = 3;
constexpr double kStallGoalMs = 16.0;
// A job still running after this long is reported as such, its stall so far beside it.
constexpr qint64 kJobLimitMs = 120'000;

// Starts one run of a job; the flag turns true when it has ended, however it ended.
using Job = std::function<QCoro::Task<>()>;

QCoro::Task<> runToEnd(Job job, bool& ended) {
    try {
        QCoro::Task<> running = job();
        co_await std::move(running);
    } catch (const std::exception&) {
        // A refused run is timed as any other: the job ends the same way in the program.
    }
    ended = true;
}

struct Timing {
    double stallMs = 0;
    double wholeMs = 0;
    bool ended = true;
};

Timing timed(const Job& job) {
    bool ended = false;
    std::optional<QCoro::Task<>> running;
    QElapsedTimer whole;
    whole.start();
    const double stall = bench::longestStallMs([&] { return ended; },
                                               [&] { running.emplace(runToEnd(job, ended)); }, kJobLimitMs);
    return {stall, double(whole.nsecsElapsed()) / 1e6, ended};
}

// Waits for a future's end as a job's step.
QCoro::Task<> ended(QFuture<void> future) {
    co_await std::move(future);
}

}  // namespace

int main(int argc, char** argv) {
    bench::prepareProcess();
    QApplication application(argc, argv);
    // The release check's throttle file goes to a test folder, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    const QString folder = QStringLiteral(VYR_BENCH_DATA_DIR);
    const QString path = QDir(folder).filePath(QStringLiteral("salon_bench.db"));
    bench::ensureSalon(path, bench::kFiveYears);
    // The jobs write (the sync's status, the reminders they add): into a copy, so that the salon
    // the other benchmarks read stays as it was made.
    QTemporaryDir scratch(QDir(folder).filePath(QStringLiteral("timed_jobs_XXXXXX")));
    const QString salon = scratch.filePath(QStringLiteral("salon.db"));
    if (!QFile::copy(path, salon)) {
        std::fprintf(stderr, "cannot copy the salon to %s\n", qPrintable(salon));
        return 2;
    }
    PinnedClock clock(QDateTime(bench::today(), QTime(10, 0)));
    DatabaseFactory::setDefaultFactory(std::make_shared<SqliteDatabaseFactory>(scratch.path()));

    // The backup fixture brings the trusted test root, the installation settings and the runner's
    // channel, with a linked backup owner.
    BackupFixture services;
    services.link();
    FakeBookingService booking;
    services.settings.set(InstallationSettings::webOriginKey, booking.origin().toString());
    services.settings.set(InstallationSettings::applicationKeyKey, FakeBookingService::kApplicationKey);
    // The manifest of the version already installed: the check ends without a word.
    booking.web().on(
        "GET", QStringLiteral("/downloads/vyr/latest.json"),
        FakeReply::json(
            Json{{"schema", 1},
                 {"platforms",
                  {{"windows",
                    {{"version", toStd(UpdateManifest::installedVersion())},
                     {"url", toStd(booking.web().url(QStringLiteral("/downloads/vyr/setup.exe")).toString())},
                     {"sha256", std::string(64, 'a')},
                     {"bytes", 73400320}}}}}}));
    services.channel.setWindowReady(false);
    // Nothing listens there: the advisor's question fails at the connection.
    services.settings.set(InstallationSettings::aiEndpointKey, QStringLiteral("https://127.0.0.1:9/"));

    ModeContext context(AppMode::Local, salon);
    ModeContext::install(context);
    ModeContext::run(AppMode::Local);
    context.store().database();

    // Online booking on, in the copy: the driver's runs go ahead.
    SalonSettings(context.store()).saveSetting(BookingSettingKey::enabled, QStringLiteral("1"));
    SalonSettings(context.store()).saveSetting(BookingSettingKey::slug, QStringLiteral("bench-salon"));
    BookingSyncRequest request;
    request.enabled = true;
    request.slug = QStringLiteral("bench-salon");
    request.salonName = QStringLiteral("سالن");
    // A salon just under the backup service's limit, as a plain image.
    QByteArray image(DeviceBackupTransport::sizeLimit - 1024, 'x');
    image.replace(0, 16, QByteArray("SQLite format 3\0", 16));

    const QList<std::pair<QString, Job>> jobs{
        {QStringLiteral("online-booking sync exchange (100,000 club members)"),
         [&]() -> QCoro::Task<> {
             OnlineBookingService client(context);
             QCoro::Task<Json> syncing = client.sync(request);
             co_await std::move(syncing);
         }},
        {QStringLiteral("online-booking sync run, every 30 s (the exchange, then the reminders' planning)"),
         [&] { return ended(context.bookingSync().syncNow()); }},
        {QStringLiteral("reminder planning (due reminders not shown)"),
         [] { return ended(AppointmentNotificationService::instance().rescheduleAll()); }},
        {QStringLiteral("automatic backup (over the size limit: refused)"),
         [&]() -> QCoro::Task<> {
             QTemporaryDir documents;
             BackupService backups(context.store(), services.channel, services.client, documents.path());
             QCoro::Task<QString> making = backups.createAutomaticBackupIfNeeded();
             co_await std::move(making);
         }},
        {QStringLiteral("automatic backup's sealing at the size limit (17 MB)"),
         [&]() -> QCoro::Task<> {
             QCoro::Task<QByteArray> sealing =
                 DeviceBackupTransport::transfer(services.channel, services.client, image, false);
             co_await std::move(sealing);
         }},
        {QStringLiteral("release check"),
         []() -> QCoro::Task<> {
             QFile::remove(ReleaseCheck::throttleFilePath());
             QCoro::Task<> checking = AppUpdates::check(nullptr);
             co_await std::move(checking);
         }},
        {QStringLiteral("a question to the AI advisor (the last 30 days; the endpoint a closed port)"),
         [&]() -> QCoro::Task<> {
             AiAdvisorService advisor(context.store(), services.channel, services.client);
             const AnalysisPeriod period = analysisPeriod(AnalysisPeriodKey::lastThirtyDays, Clock::now());
             QCoro::Task<AiAdvisorReply> asking =
                 advisor.ask(period.from, period.to, QStringLiteral("برنامه هفته بعد چطور است؟"), {});
             co_await std::move(asking);
         }},
    };

    std::printf(
        "\n| timed job (worst UI-thread stall while it runs) | median (ms) | whole run (ms) | goal | check "
        "|\n"
        "|---|---:|---:|---|---|\n");
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    bool allMet = true;
    for (const auto& [label, job] : jobs) {
        if (!label.contains(only)) {
            continue;
        }
        std::vector<double> stalls;
        std::vector<double> wholes;
        bool ended = true;
        for (int run = 0; run <= kRuns && ended; ++run) {
            const Timing timing = timed(job);
            ended = timing.ended;
            if (run > 0 || !ended) {
                stalls.push_back(timing.stallMs);
                wholes.push_back(timing.wholeMs);
            }
        }
        const double stall = median(stalls);
        const bool met = ended && stall <= kStallGoalMs;
        allMet = allMet && met;
        const QByteArray name = label.toUtf8() + (ended ? "" : " (still running after 120 s)");
        std::printf("| %s | %.1f | %.0f | <= 16 ms | %s |\n", name.constData(), stall, median(wholes),
                    met ? "ok" : "MISSED");
        std::fflush(stdout);
    }
    return allMet ? 0 : 1;
}
