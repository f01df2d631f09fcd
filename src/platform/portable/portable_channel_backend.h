#pragma once

#include <QThread>
#include <chrono>

#include "platform/channel_dispatcher.h"

struct PortableBackendOptions {
    QString machineIdPath = QStringLiteral("/etc/machine-id");
    QString keyringService = QStringLiteral("Domvar Vyr");
    std::chrono::milliseconds keyringTimeout{30000};
};

// The channel's back end off Windows: the slots in the user's keyring (QtKeychain), the machine identifier
// from the systemd machine-id file. A keyring that does not answer fails the call.
class PortableChannelBackend : public ChannelBackend {
public:
    using Options = PortableBackendOptions;

    explicit PortableChannelBackend(Options options = {});
    ~PortableChannelBackend() override;
    PortableChannelBackend(const PortableChannelBackend&) = delete;
    PortableChannelBackend& operator=(const PortableChannelBackend&) = delete;

    QString machineId() override;
    std::optional<QByteArray> readStored(const ProtectedSlot& slot) override;
    void writeStored(const ProtectedSlot& slot, const QByteArray& value) override;

private:
    Options m_options;
    // Keyring jobs finish through an event loop; they run on this thread while the caller waits.
    QThread m_keyringThread;
    QObject* m_keyringContext;
};
