#include "services/shared/pending_storage.h"

#include <QVariantMap>

#include "core/app_error.h"
#include "platform/native_channel.h"

namespace {
const QString kSlot = QStringLiteral("command-pending");
}  // namespace

std::optional<QString> PendingStorage::read() {
    const QVariant stored = m_channel.invokeMethod(QStringLiteral("read"), QVariantMap{{QStringLiteral("slot"), kSlot}});
    if (stored.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return stored.toString();
}

void PendingStorage::write(const QString& text) {
    const QVariant answer = m_channel.invokeMethod(
        QStringLiteral("write"), QVariantMap{{QStringLiteral("slot"), kSlot}, {QStringLiteral("value"), text}});
    if (answer.typeId() != QMetaType::Bool || !answer.toBool()) {
        throw AppError::state(QStringLiteral("نگهداری امن عملیات انجام نشد؛ چیزی ثبت نشد."));
    }
}
