#include "services/device_identity.h"

#include <qcoro/qcorofuture.h>
#include <QCryptographicHash>

#include "core/app_error.h"
#include "platform/native_channel.h"
#include "services/shared/web_session.h"

namespace {
// Part of every identifier already given out: it never changes.
constexpr char kIdentityPrefix[] = "vyr|windows|";

// The session's device_id as text; empty when the session names none.
QString sessionDeviceId(const Json& state) {
    return jsonMemberText(state, "device_id").value_or(QString());
}
}  // namespace

QCoro::Task<QString> DeviceIdentity::deviceId() const {
    if (!m_session) {
        co_return localDeviceId(m_channel.invokeMethod(QStringLiteral("machineId")));
    }
    // Held by this step until the answer, whatever becomes of the identity meanwhile.
    const std::shared_ptr<WebSession> session = m_session;
    const QString known = sessionDeviceId(session->state());
    if (!known.isEmpty()) {
        co_return known;
    }
    QFuture<Json> refreshing = session->refresh();
    const Json state = co_await std::move(refreshing);
    const QString refreshed = sessionDeviceId(state);
    if (refreshed.isEmpty()) {
        // The services would take an empty identifier for no device at all.
        throw AppError::state(QStringLiteral("شناسه این دستگاه از حساب مشترک دریافت نشد."));
    }
    co_return refreshed;
}

QString DeviceIdentity::localDeviceId(const QVariant& machineId) {
    const QString id = machineId.typeId() == QMetaType::QString ? machineId.toString().trimmed() : QString();
    if (id.isEmpty()) {
        throw AppError::state(QStringLiteral("شناسه پایدار ویندوز دریافت نشد."));
    }
    const QByteArray text = QByteArray(kIdentityPrefix) + id.toLower().toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}
