/*
 * Holds the pointer to the process's channel and offers calls on it as futures. The default
 * invokeAsync runs invokeMethod on the spot and keeps a thrown error in the future; the slot
 * helpers use whichever invokeAsync the given channel has.
 */
#include "platform/native_channel.h"

#include <QVariantMap>

#include "core/app_error.h"

namespace {
// Not owned and not locked: setRunning only stores the pointer, so the channel must outlive its
// use here or be taken out with nullptr.
NativeChannel* g_running = nullptr;
}  // namespace

NativeChannel& NativeChannel::running() {
    if (!g_running) {
        // Every start path sets the channel before any screen shows.
        throw AppError::state(QStringLiteral("ارتباط با برنامه ویندوز هنوز آماده نشده است."));
    }
    return *g_running;
}

QFuture<QVariant> NativeChannel::invokeAsync(const QString& method, const QVariant& arguments) {
    try {
        return QtFuture::makeReadyFuture(invokeMethod(method, arguments));
    } catch (...) {
        return QtFuture::makeExceptionalFuture<QVariant>(std::current_exception());
    }
}

bool NativeChannel::isRunning() {
    return g_running != nullptr;
}

void NativeChannel::setRunning(NativeChannel* channel) {
    g_running = channel;
}

QFuture<QVariant> readProtectedSlot(NativeChannel& channel, const QString& slot) {
    return channel.invokeAsync(QStringLiteral("read"), QVariantMap{{QStringLiteral("slot"), slot}});
}

// The last step runs only if the call succeeded, so an error passes on to the returned future. A
// reply that is not a bool, such as null or the text "true", counts as not confirmed.
QFuture<bool> writeProtectedSlot(NativeChannel& channel, const QString& slot, const QString& value) {
    return channel
        .invokeAsync(QStringLiteral("write"),
                     QVariantMap{{QStringLiteral("slot"), slot}, {QStringLiteral("value"), value}})
        .then([](QVariant answer) { return answer.typeId() == QMetaType::Bool && answer.toBool(); });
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
