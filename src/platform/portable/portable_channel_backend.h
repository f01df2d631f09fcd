#pragma once

#include <QThread>
#include <chrono>
#include <functional>

#include "platform/channel_dispatcher.h"

namespace QKeychain {
class Job;
}  // namespace QKeychain

struct PortableBackendOptions {
    QString machineIdPath = QStringLiteral("/etc/machine-id");
    QString keyringService = QStringLiteral("Domvar Vyr");
    std::chrono::milliseconds keyringTimeout{30000};
    // Starts a keyring job on the keyring thread (none: job->start()). Tests hold jobs back here, as a
    // keyring service that never answers.
    std::function<void(QKeychain::Job*)> startKeyringJob = {};
};

// The channel's back end off Windows: the slots in the user's keyring (QtKeychain), the machine identifier
// from the systemd machine-id file. A keyring that does not answer within the time limit fails the call.
class PortableChannelBackend : public ChannelBackend {
public:
    using Options = PortableBackendOptions;

    explicit PortableChannelBackend(Options options = {});
    ~PortableChannelBackend() override;
    PortableChannelBackend(const PortableChannelBackend&) = delete;
    PortableChannelBackend& operator=(const PortableChannelBackend&) = delete;

    QString machineId() override;
    QFuture<std::optional<QByteArray>> readStored(const ProtectedSlot& slot) override;
    QFuture<void> writeStored(const ProtectedSlot& slot, const QByteArray& value) override;

private:
    // Keyring jobs finish through an event loop: they run on this thread, and their futures finish
    // there; nobody waits for them here.
    Options m_options;
    QThread m_keyringThread;
    QObject* m_keyringContext;
};
