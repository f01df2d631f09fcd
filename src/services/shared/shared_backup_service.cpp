/*
 * Runs the shared account's backup operations as coroutines over the web session. File work and
 * the download go to the global thread pool, while the JSON calls go through the session. A
 * restore takes two steps: preview reads the file, has the server count its contents and returns
 * the encoded file with a revision, and restore sends both back and then closes the local store.
 * Failures surface as exceptions at the co_await.
 */
#include "services/shared/shared_backup_service.h"

#include <qcoro/qcorofuture.h>
#include <QFile>

#include "core/app_error.h"
#include "data/app_database.h"
#include "data/durable_files.h"
#include "data/run_on_pool.h"
#include "net/http_client.h"
#include "services/backup_service.h"
#include "services/device_backup_transport.h"
#include "services/mode_context.h"

using namespace Qt::StringLiterals;

namespace {

AppError tooLarge() {
    return AppError::state(u"حجم پشتیبان باید حداکثر ۱۷ مگابایت باشد."_s);
}

// A count of the preview's "counts"; a preview without its three counts cannot be confirmed.
qint64 countOf(const Json& counts, const char* key) {
    const auto found = counts.find(key);
    // A count sent as text or as a fraction is refused like a missing one, so a wrong number is
    // never shown as 0.
    if (found == counts.end() || !found->is_number_integer()) {
        throw invalidApiReply();
    }
    return found->get<qint64>();
}

}  // namespace

SharedBackupService SharedBackupService::running() {
    return SharedBackupService(ModeContext::current().heldWebSession());
}

QCoro::Task<void> SharedBackupService::requestAutomaticBackup() {
    // The empty object makes this a POST; without a body the session would send a GET. The reply's
    // content is not used, but a refusal still throws at the await.
    QFuture<Json> asking = m_session->call(u"/backup/automatic"_s, Json::object());
    co_await std::move(asking);
}

QString SharedBackupService::proposedDownloadName(const QDate& today) {
    return u"Vyr-Shared-Backup-"_s + BackupService::dayKey(today) + u".db"_s;
}

QCoro::Task<void> SharedBackupService::download(QString target, std::chrono::milliseconds idleLimit) {
    HttpRequest request = HttpRequest::get(m_session->uri(u"/backup/download"_s), HttpRequest::noTimeout);
    // The job holds its own share of the session, so the session outlives the download even if
    // this service object goes first.
    QFuture<void> fetching = runOnPool(
        *QThreadPool::globalInstance(), [session = m_session, request, target, idleLimit]() mutable {
            // The body goes to a file as it arrives (a backup has no bound here: a restore applies its
            // own), and takes the target's place only whole. A stalled server must not hold the page busy
            // for ever. The path is the one the user chose; nothing the server says names a file.
            const QString pending = pendingFileFor(target);
            request.downloadTo(pending, idleLimit);
            try {
                const HttpResponse response = session->client().send(std::move(request));
                // Thrown inside the try, so an error reply that was written to the pending file is
                // removed along with it.
                if (response.status != 200) {
                    throw AppError::state(u"دریافت پشتیبان انجام نشد؛ دوباره تلاش کنید."_s);
                }
            } catch (...) {
                QFile::remove(pending);
                throw;
            }
            replaceWithPending(pending, target);
        });
    co_await std::move(fetching);
}

QCoro::Task<ServerBackupPreview> SharedBackupService::preview(QString file) {
    QFuture<QByteArray> reading =
        runOnPool(*QThreadPool::globalInstance(), [file] { return BackupService::readBackupFile(file); });
    const QByteArray bytes = co_await std::move(reading);
    // Measured on the raw bytes, before base64 makes them a third larger and before anything is
    // sent.
    if (bytes.size() > DeviceBackupTransport::sizeLimit) {
        throw tooLarge();
    }
    ServerBackupPreview preview;
    preview.file = QString::fromLatin1(bytes.toBase64());
    QFuture<Json> asking = m_session->call(u"/backup/preview"_s, Json{{"file", toStd(preview.file)}},
                                           WebSession::kBackupTimeout);
    const Json reply = co_await std::move(asking);
    const Json counts = reply.value("counts", Json());
    if (!counts.is_object()) {
        throw invalidApiReply();
    }
    preview.customers = countOf(counts, "customers");
    preview.appointments = countOf(counts, "appointments");
    preview.staff = countOf(counts, "staff");
    // Kept as the server sent it, without interpretation; when absent it is null, and the restore
    // then sends null.
    preview.revision = reply.value("revision", Json());
    co_return preview;
}

// The preview is taken by value, so the coroutine owns its copy, but store is a reference and must
// outlive the task.
QCoro::Task<void> SharedBackupService::restore(ServerBackupPreview preview, AppDatabase& store) {
    QFuture<Json> restoring = m_session->call(
        u"/backup/restore"_s, Json{{"file", toStd(preview.file)}, {"revision", preview.revision}},
        WebSession::kBackupTimeout);
    co_await std::move(restoring);
    // Reached only when the server has accepted the restore; a refusal throws above and leaves the
    // store open.
    QFuture<void> closing = store.runExclusive([](AppDatabase& db) { db.close(); });
    co_await std::move(closing);
}
