#include "platform/native_channel.h"

#include "core/app_error.h"

AppError nativePlatformError() {
    return {AppError::Kind::Platform, QStringLiteral("The Windows operation failed."),
            QString::fromLatin1(NativeChannel::kErrorCode)};
}

AppError nativeNotImplemented(const QString& method) {
    return {AppError::Kind::NotImplemented,
            QStringLiteral("No implementation found for method %1 on channel %2")
                .arg(method, QString::fromLatin1(NativeChannel::kName))};
}
