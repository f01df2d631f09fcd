/*
 * A lock file decides which process is the owner, and a local socket lets later starts signal it.
 * In claim() the process that gets the lock starts m_server, while one that finds it held connects
 * and hangs up. No data is exchanged: the connection itself is the request, which the owner passes
 * on as activationRequested().
 */
#include "platform/portable/single_instance_guard.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
constexpr int kConnectTimeoutMs = 2000;

QString runtimeFolder(const QString& folder) {
    return folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : folder;
}

QString pathIn(const QString& folder, const char* suffix) {
    return QDir(folder).filePath(QLatin1String(SingleInstanceGuard::kName) + QLatin1String(suffix));
}
}  // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString& folder, QObject* parent)
    : QObject(parent), m_folder(runtimeFolder(folder)), m_lock(pathIn(m_folder, ".lock")) {
    // Only a lock whose process has gone counts as stale, never an old one.
    m_lock.setStaleLockTime(0);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        // The sockets are children of the server and would pile up until it is destroyed if they
        // were not deleted here.
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            socket->disconnectFromServer();
            socket->deleteLater();
        }
        emit activationRequested();
    });
}

SingleInstanceGuard::Claim SingleInstanceGuard::claim() {
    const QString socketPath = pathIn(m_folder, ".socket");
    // A timeout of 0 returns at once instead of waiting for the holder. The lock lasts as long as
    // m_lock, so the guard must live as long as the instance.
    if (m_lock.tryLock(0)) {
        // Holding the lock, any socket left behind belongs to an instance that has gone.
        QLocalServer::removeServer(socketPath);
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        m_server.listen(socketPath);
        return Claim::Owner;
    }
    // LockFailedError means another process holds the lock; other errors, such as missing
    // permission, say nothing about a running instance.
    if (m_lock.error() != QLockFile::LockFailedError) {
        return Claim::Failed;
    }
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (socket.waitForConnected(kConnectTimeoutMs)) {
        socket.disconnectFromServer();
    }
    return Claim::AlreadyRunning;
}
