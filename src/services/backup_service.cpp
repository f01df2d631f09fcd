#include "services/backup_service.h"

QFuture<QString> BackupService::createAutomaticBackupIfNeeded() {
    return QtFuture::makeReadyFuture(QString());
}
