#pragma once

#include <qcoro/qcorotask.h>
#include <QFileInfo>
#include <QList>
#include <QWidget>
#include <optional>

class BusyIndicator;
class LatestRequest;
class QLabel;
class QPushButton;

// The local backup page: the automatic backups' state, the owner's number, today's automatic
// backup, a manual backup saved outside the computer and a restore from a backup file. While an
// action runs every button is disabled.
class BackupScreen : public QWidget {
    Q_OBJECT
public:
    explicit BackupScreen(QWidget* parent = nullptr);

    QPushButton* ownerButton() const { return m_owner; }
    QPushButton* manualButton() const { return m_manual; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* automaticButton() const { return m_automatic; }
    QString latestBackupLine() const;
    bool isBusy() const { return m_busy; }

    // The latest-backup line for the newest automatic backup (none: not made yet).
    static QString backupTimeLine(const std::optional<QFileInfo>& latest);

private:
    QCoro::Task<> changeOwner();
    QCoro::Task<> makeAutoNow();
    QCoro::Task<> backup();
    QCoro::Task<> restore();
    QCoro::Task<> loadLatest();
    void setBusy(bool busy);

    QPushButton* m_owner;
    QPushButton* m_manual;
    QPushButton* m_restore;
    QPushButton* m_automatic;
    QLabel* m_latest;
    BusyIndicator* m_progress;
    bool m_busy = false;
};

// The backup page of the running mode: this one in local mode, SharedBackupScreen in shared-account
// mode.
QWidget* makeBackupPage(QWidget* parent = nullptr);
