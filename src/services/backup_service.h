#pragma once

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QFileInfo>
#include <QString>
#include <optional>

class AppDatabase;
class HttpClient;
class NativeChannel;

// The salon's local backups: snapshots of the live database sealed by the backup service and kept
// as files. One automatic backup a day per backup owner in "automatic_backups" of the documents
// folder, the seven newest of that owner kept; manual backups each in a new "export_…" folder of
// "manual_backups"; a restore opens a sealed file and puts it in place of the live database. The
// plain snapshot only ever exists inside a private temporary folder that is always removed.
// A value type: keep it alive (a local of the awaiting coroutine) until its task ends.
// The shared account's backups are the server's: SharedBackupService.
class BackupService {
public:
    static constexpr int keptAutomaticBackups = 7;

    // documentsFolder: where the backup folders lie; empty means the user's documents folder.
    BackupService(AppDatabase& database, NativeChannel& channel, HttpClient& client, QString documentsFolder = {});
    // The running mode's store, the runner's channel and the program's HTTP client.
    static BackupService running();

    // Today's automatic backup (made when missing, then older ones of the owner pruned); fails
    // without a linked owner. Shared-account mode: the server's automatic backup is asked for (it
    // keeps one a day) and the result is empty.
    QCoro::Task<QString> createAutomaticBackupIfNeeded();
    // The home page's start: the automatic backup, any failure swallowed (no owner yet, offline).
    static void startAutomaticBackup();
    // The newest automatic backup of the current owner; none without an owner.
    QCoro::Task<std::optional<QFileInfo>> latestAutomaticBackup();
    // A manual backup under name (checked by backupFileName) in a new export folder; the file made.
    QCoro::Task<QString> createBackup(QString name);
    // Replaces the live database with the sealed backup in file.
    QCoro::Task<void> restore(QString file);

    // Writes the sealed snapshot of the live database to target (through a pending file).
    QCoro::Task<QString> sealedSnapshotTo(QString target);
    // A plain copy of the live database at target: "VACUUM INTO" the bound path, else a copy of the
    // closed file. Run it alone on the store (AppDatabase::runExclusive).
    static void snapshotTo(AppDatabase& database, const QString& target);

    // The whole backup file, or its first DeviceBackupTransport::sizeLimit + 1 bytes when larger:
    // enough to refuse it.
    static QByteArray readBackupFile(const QString& path);

    // "automatic_backups" of the documents folder, created when missing.
    QString automaticFolder() const;
    // The local date as yyyy-MM-dd.
    static QString dayKey(const QDate& date);
    // Whether fileName is one of the owner's automatic backups.
    static bool isOwnersAutomaticBackup(const QString& fileName, const QString& ownerTag);

private:
    QString folder(const QString& name) const;

    AppDatabase* m_database;
    NativeChannel* m_channel;
    HttpClient* m_client;
    QString m_documents;
};
