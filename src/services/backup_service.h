#pragma once

#include <QFuture>
#include <QString>

// The salon's backups. Until sealed backups are made, the automatic one finds nothing to do.
class BackupService {
public:
    // Today's automatic backup when it does not exist yet; the file made (empty: none made).
    static QFuture<QString> createAutomaticBackupIfNeeded();
};
