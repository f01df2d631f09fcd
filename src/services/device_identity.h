#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <memory>

class NativeChannel;
class WebSession;

// The stable identifier by which the product's services know this installation.
class DeviceIdentity {
public:
    // session: shared-account mode's web session, held while the identity lives; the server names
    // the device there.
    explicit DeviceIdentity(NativeChannel& channel, std::shared_ptr<WebSession> session = nullptr)
        : m_channel(channel), m_session(std::move(session)) {}

    // Local mode: 64 lower-case hexadecimal characters; refuses when the runner has no machine
    // identifier. Computed anew on every call. Shared-account mode: the session's device_id,
    // asking for the session when it holds none yet.
    QCoro::Task<QString> deviceId() const;

    // The identifier of the machine identifier that the runner answered (null or text).
    static QString localDeviceId(const QVariant& machineId);

private:
    NativeChannel& m_channel;
    std::shared_ptr<WebSession> m_session;
};
