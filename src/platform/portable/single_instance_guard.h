#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

// One instance per user session off Windows: a lock file in the user's runtime folder, and a local socket
// beside it through which a later start asks the first one to show its window.
class SingleInstanceGuard : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kName = "Domvar.Vyr.Desktop";
    enum class Claim { Owner, AlreadyRunning, Failed };

    // folder: where the lock and the socket live (the user's runtime folder when empty).
    explicit SingleInstanceGuard(const QString& folder = {}, QObject* parent = nullptr);

    // Owner: this process is the one instance and listens for later starts. AlreadyRunning: the first
    // instance has been asked to show its window (if it listens yet). Failed: the lock cannot be taken.
    Claim claim();

signals:
    void activationRequested();

private:
    QString m_folder;
    QLockFile m_lock;
    QLocalServer m_server;
};
