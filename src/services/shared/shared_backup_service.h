#pragma once

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QString>
#include <chrono>
#include <memory>

#include "core/json.h"
#include "services/shared/web_session.h"

class AppDatabase;

// What the server found in a backup file before restoring it; the restore sends the same file and
// the revision back unchanged.
struct ServerBackupPreview {
    QString file;  // the chosen file in base64
    qint64 customers = 0;
    qint64 appointments = 0;
    qint64 staff = 0;
    Json revision;
};

// The shared account's backups, which the server keeps: its daily automatic backup, a download of a
// backup file, and the preview and restore of a file on the server. A value type that holds its
// session: keep it alive (a local of the awaiting coroutine) until its task ends.
class SharedBackupService {
public:
    // Nothing arriving for this long ends a download; the download itself has no overall limit.
    static constexpr std::chrono::milliseconds downloadIdleLimit = WebSession::kBackupTimeout;

    explicit SharedBackupService(std::shared_ptr<WebSession> session) : m_session(std::move(session)) {}
    // Over the running mode's session.
    static SharedBackupService running();

    // POST "/backup/automatic": the server makes its backup of the day when it has none yet.
    QCoro::Task<void> requestAutomaticBackup();

    // "Vyr-Shared-Backup-" and the date as yyyy-MM-dd, ".db".
    static QString proposedDownloadName(const QDate& today);
    // GET "/backup/download" into target, streamed to a pending file and renamed, so target is either
    // the whole backup or as it was. Fails when nothing arrives for idleLimit; no bound on the size.
    QCoro::Task<void> download(QString target, std::chrono::milliseconds idleLimit = downloadIdleLimit);

    // The server's look at a backup file (no larger than a restore accepts): what it holds.
    QCoro::Task<ServerBackupPreview> preview(QString file);
    // Puts the previewed file in place of the account's data on the server, then closes store so
    // that its next access opens the restored data.
    QCoro::Task<void> restore(ServerBackupPreview preview, AppDatabase& store);

private:
    std::shared_ptr<WebSession> m_session;
};
