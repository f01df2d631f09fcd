/*
 * Makes sealed copies of the salon database and restores from them. Automatic and manual backups
 * share one path: a snapshot taken while the database is held exclusively, a transfer that seals
 * it, and a durable write to the target. Restoring walks that path backwards and ends in an
 * exclusive replacement. The unsealed image is written here only into private temporary folders.
 * Automatic backups are named by owner tag and day, which is how later calls find today's file,
 * the newest one and those to prune. In shared-account mode the automatic backup is asked of the
 * server instead.
 */
#include "services/backup_service.h"

#include <qcoro/qcorofuture.h>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <filesystem>

#include "core/app_error.h"
#include "core/backup_filename.h"
#include "core/clock.h"
#include "core/let_go.h"
#include "data/app_database.h"
#include "data/durable_files.h"
#include "data/sql/sql_database.h"
#include "net/http_client.h"
#include "platform/native_channel.h"
#include "services/device_backup_transport.h"
#include "services/native_backup_account.h"
#include "services/shared/shared_backup_service.h"

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(backups, "vyr.backups")

const QString kAutomaticPrefix = u"sealed_auto_"_s;

// Removes a folder on the thread pool: a snapshot of a large salon takes the file system most of a
// second to remove.
struct RemovedElsewhere {
    void operator()(QTemporaryDir* folder) const { letGoElsewhere(std::unique_ptr<QTemporaryDir>(folder)); }
};
using PrivateFolder = std::unique_ptr<QTemporaryDir, RemovedElsewhere>;

// A private folder (owner only) in the system's temporary folder, removed with its contents when
// the operation that made it ends, whatever its outcome.
PrivateFolder privateFolder(const QString& prefix) {
    // QTemporaryDir replaces the six X's with random characters, so operations running at once get
    // separate folders.
    PrivateFolder folder(new QTemporaryDir(QDir(QDir::tempPath()).filePath(prefix + u"XXXXXX"_s)));
    if (!folder->isValid()) {
        throw AppError::state(u"پوشهٔ موقت پشتیبان ساخته نشد: "_s + folder->errorString());
    }
    return folder;
}

// The owner's automatic backups in folder, newest first.
QFileInfoList ownersBackups(const QString& folder, const QString& ownerTag) {
    QFileInfoList owners;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (BackupService::isOwnersAutomaticBackup(entry.fileName(), ownerTag)) {
            owners.append(entry);
        }
    }
    // Age goes by the file's modification time, not by the day in its name; files with equal times
    // keep their listing order.
    std::stable_sort(owners.begin(), owners.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() > b.lastModified();
    });
    return owners;
}

}  // namespace

// Reads at most one byte past the limit: enough to tell an oversized file from one exactly at the
// limit without loading the rest.
QByteArray BackupService::readBackupFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppError::state(u"فایل پشتیبان خوانده نشد: "_s + file.errorString());
    }
    return file.read(DeviceBackupTransport::sizeLimit + 1);
}

BackupService::BackupService(AppDatabase& database, NativeChannel& channel, HttpClient& client,
                             QString documentsFolder)
    : m_database(&database), m_channel(&channel), m_client(&client), m_documents(std::move(documentsFolder)) {
    if (m_documents.isEmpty()) {
        m_documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
}

BackupService BackupService::running() {
    return {AppDatabase::instance(), NativeChannel::running(), HttpClient::instance()};
}

QString BackupService::folder(const QString& name) const {
    const QString path = QDir(m_documents).filePath(name);
    // mkpath also succeeds when the folder already exists, so this can be asked for on each
    // backup.
    if (!QDir().mkpath(path)) {
        throw AppError::state(u"پوشهٔ پشتیبان ساخته نشد: "_s + path);
    }
    return path;
}

QString BackupService::automaticFolder() const {
    return folder(u"automatic_backups"_s);
}

// Zero-padded to a fixed width: 5 March 2024 gives "2024-03-05".
QString BackupService::dayKey(const QDate& date) {
    return u"%1-%2-%3"_s.arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// The underscore after the tag is part of the match: without it, tag "ab" would also claim the
// files of tag "abc", and pruning would delete another owner's backups.
bool BackupService::isOwnersAutomaticBackup(const QString& fileName, const QString& ownerTag) {
    return fileName.startsWith(kAutomaticPrefix + ownerTag + u'_') && fileName.endsWith(u".db"_s);
}

QCoro::Task<QString> BackupService::createAutomaticBackupIfNeeded() {
    // The server makes the shared account's backup, so there is no local path to return and the
    // result is empty.
    if (m_database->mode() == AppMode::SharedAccount) {
        SharedBackupService server = SharedBackupService::running();
        QCoro::Task<void> asking = server.requestAutomaticBackup();
        co_await std::move(asking);
        co_return QString();
    }
    const QString folder = automaticFolder();
    QCoro::Task<QString> tagging = NativeBackupAccount::ownerTag(*m_channel);
    const QString tag = co_await std::move(tagging);
    const QString target =
        QDir(folder).filePath(kAutomaticPrefix + tag + u'_' + dayKey(Clock::now().date()) + u".db"_s);
    // The name carries the local day, so an existing file means today's backup is done and later
    // calls that day stop here.
    if (QFileInfo::exists(target)) {
        co_return target;
    }
    QCoro::Task<QString> sealing = sealedSnapshotTo(target);
    co_await std::move(sealing);
    const QFileInfoList owners = ownersBackups(folder, tag);
    // Pruning comes after the new file is written, so a failed backup costs no older one. The list
    // is newest first: with a limit of 7 and 9 files, indexes 7 and 8 are removed.
    for (qsizetype i = keptAutomaticBackups; i < owners.size(); ++i) {
        QFile::remove(owners[i].absoluteFilePath());  // a file that stays is removed another day
    }
    co_return target;
}

void BackupService::startAutomaticBackup() {
    // The task is not awaited, so errors are caught inside it. The service is a local of the
    // coroutine and lives across its suspensions; the lambda itself may be gone by then, so it
    // must not capture anything.
    []() -> QCoro::Task<> {
        try {
            BackupService service = running();
            QCoro::Task<QString> making = service.createAutomaticBackupIfNeeded();
            co_await std::move(making);
        } catch (const std::exception& error) {
            qCInfo(backups).noquote() << "automatic backup skipped:" << errorText(error);
        }
    }();
}

QCoro::Task<std::optional<QFileInfo>> BackupService::latestAutomaticBackup() {
    QString tag;
    try {
        QCoro::Task<QString> tagging = NativeBackupAccount::ownerTag(*m_channel);
        tag = co_await std::move(tagging);
    } catch (const std::exception&) {
        // No owner (or no answer from the keyring): no backup of theirs to show.
    }
    if (tag.isEmpty()) {
        co_return std::nullopt;
    }
    const QFileInfoList owners = ownersBackups(automaticFolder(), tag);
    if (owners.isEmpty()) {
        co_return std::nullopt;
    }
    co_return owners.first();
}

QCoro::Task<QString> BackupService::createBackup(QString name) {
    const QString fileName = backupFileName(name);
    // Each export gets a fresh folder, so two backups given the same name do not overwrite each
    // other.
    QTemporaryDir exportFolder(QDir(folder(u"manual_backups"_s)).filePath(u"export_XXXXXX"_s));
    if (!exportFolder.isValid()) {
        throw AppError::state(u"پوشهٔ پشتیبان ساخته نشد: "_s + exportFolder.errorString());
    }
    exportFolder.setAutoRemove(false);  // the user's copy stays
    QCoro::Task<QString> sealing = sealedSnapshotTo(QDir(exportFolder.path()).filePath(fileName));
    co_return co_await std::move(sealing);
}

QCoro::Task<QString> BackupService::sealedSnapshotTo(QString target) {
    const PrivateFolder scratch = privateFolder(u"vyr-private-backup-"_s);
    const QString snapshot = scratch->filePath(u"snapshot.db"_s);
    // The snapshot is taken and read back in one exclusive job, away from the caller; only the
    // bytes leave it.
    QFuture<QByteArray> snapshotting = m_database->runExclusive([snapshot](AppDatabase& db) {
        snapshotTo(db, snapshot);
        return readBackupFile(snapshot);
    });
    QByteArray plain = co_await std::move(snapshotting);
    QCoro::Task<QByteArray> sealing =
        DeviceBackupTransport::transfer(*m_channel, *m_client, std::move(plain), false);
    QByteArray sealed = co_await std::move(sealing);
    // Moved in, so that the worker frees it.
    QFuture<void> writing =
        QtConcurrent::run([target, sealed = std::move(sealed)] { writeFileDurably(target, sealed); });
    co_await std::move(writing);
    co_return target;
}

void BackupService::snapshotTo(AppDatabase& database, const QString& target) {
    const std::filesystem::path targetPath(target.toStdU16String());
    std::error_code ignored;
    // VACUUM INTO refuses a target that already has content, so a leftover is removed first. A
    // missing file is no error.
    std::filesystem::remove(targetPath, ignored);
    try {
        database.database()->execute(u"VACUUM INTO ?"_s, {target});
        return;
    } catch (const std::exception& error) {
        qCInfo(backups).noquote() << "VACUUM INTO failed, copying the closed file:" << errorText(error);
    }
    const QString live = database.databasePath();
    // The fallback copies the file itself, so the database is closed first.
    database.close();
    std::error_code copyError;
    // The failed VACUUM may have left a partial file, and copy_file without options fails on an
    // existing target.
    std::filesystem::remove(targetPath, ignored);
    std::filesystem::copy_file(std::filesystem::path(live.toStdU16String()), targetPath, copyError);
    database.database();
    // Checked only after database() was called again, so that a failed copy does not skip that
    // call and leave things as close() left them.
    if (copyError) {
        throw AppError::state(u"رونوشت پایگاه داده ساخته نشد: "_s +
                              QString::fromStdString(copyError.message()));
    }
}

// The order protects the live database: reading, opening and writing the candidate all come before
// it is touched, so a failure in any of them throws with the current data still in place. The
// scratch folder is a local of the coroutine and must outlive the awaited restoreFrom(), which
// reads the candidate from it.
QCoro::Task<void> BackupService::restore(QString file) {
    QFuture<QByteArray> reading = QtConcurrent::run([file] { return readBackupFile(file); });
    QByteArray sealed = co_await std::move(reading);
    QCoro::Task<QByteArray> opening =
        DeviceBackupTransport::transfer(*m_channel, *m_client, std::move(sealed), true);
    QByteArray image = co_await std::move(opening);
    const PrivateFolder scratch = privateFolder(u"vyr-private-restore-"_s);
    const QString candidate = scratch->filePath(u"restore.db"_s);
    QFuture<void> writing =
        QtConcurrent::run([candidate, image = std::move(image)] { writeFileDurably(candidate, image); });
    co_await std::move(writing);
    QFuture<void> restoring =
        m_database->runExclusive([candidate](AppDatabase& db) { db.restoreFrom(candidate); });
    co_await std::move(restoring);
}
