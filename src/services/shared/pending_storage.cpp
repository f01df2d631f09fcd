/*
 * Keeps one text in a protected slot of the runner, each call blocking until the slot's result is
 * there.
 */
#include "services/shared/pending_storage.h"

#include "core/app_error.h"
#include "platform/native_channel.h"

namespace {
const QString kSlot = QStringLiteral("command-pending");
}  // namespace

std::optional<QString> PendingStorage::read() {
    const QVariant stored = readProtectedSlot(m_channel, kSlot).result();
    // An answer that is not a string reads as nothing stored.
    if (stored.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return stored.toString();
}

void PendingStorage::write(const QString& text) {
    if (!writeProtectedSlot(m_channel, kSlot, text).result()) {
        throw AppError::state(QStringLiteral("نگهداری امن عملیات انجام نشد؛ چیزی ثبت نشد."));
    }
}
