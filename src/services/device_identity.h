#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>

class NativeChannel;

// The stable identifier by which the product's services know this installation.
class DeviceIdentity {
public:
    explicit DeviceIdentity(NativeChannel& channel) : m_channel(channel) {}

    // 64 lower-case hexadecimal characters; refuses when the runner has no machine identifier. Computed
    // anew on every call.
    QCoro::Task<QString> deviceId() const;

    // The identifier of the machine identifier that the runner answered (null or text).
    static QString localDeviceId(const QVariant& machineId);

private:
    NativeChannel& m_channel;
};
