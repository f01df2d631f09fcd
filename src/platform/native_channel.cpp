#include "platform/native_channel.h"

#include "core/app_error.h"

namespace {
NativeChannel* g_running = nullptr;
}  // namespace

NativeChannel& NativeChannel::running() {
    if (!g_running) {
        // Every start path sets the channel before any screen shows.
        throw AppError::state(QStringLiteral("ارتباط با برنامه ویندوز هنوز آماده نشده است."));
    }
    return *g_running;
}

bool NativeChannel::isRunning() {
    return g_running != nullptr;
}

void NativeChannel::setRunning(NativeChannel* channel) {
    g_running = channel;
}

AppError nativePlatformError() {
    return {AppError::Kind::Platform, QStringLiteral("The Windows operation failed."),
            QString::fromLatin1(NativeChannel::kErrorCode)};
}

AppError nativeNotImplemented(const QString& method) {
    return {AppError::Kind::NotImplemented,
            QStringLiteral("No implementation found for method %1 on channel %2")
                .arg(method, QString::fromLatin1(NativeChannel::kName))};
}
