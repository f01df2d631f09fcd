#include "services/device_identity.h"

#include <QCryptographicHash>

#include "core/app_error.h"
#include "platform/native_channel.h"

namespace {
// Part of every identifier already given out: it never changes.
constexpr char kIdentityPrefix[] = "vyr|windows|";
}  // namespace

QCoro::Task<QString> DeviceIdentity::deviceId() const {
    // Shared-account mode takes the identifier from the web session instead; it branches here.
    co_return localDeviceId(m_channel.invokeMethod(QStringLiteral("machineId")));
}

QString DeviceIdentity::localDeviceId(const QVariant& machineId) {
    const QString id = machineId.typeId() == QMetaType::QString ? machineId.toString().trimmed() : QString();
    if (id.isEmpty()) {
        throw AppError::state(QStringLiteral("شناسه پایدار ویندوز دریافت نشد."));
    }
    const QByteArray text = QByteArray(kIdentityPrefix) + id.toLower().toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}
