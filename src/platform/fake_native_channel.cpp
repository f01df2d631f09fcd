#include "platform/fake_native_channel.h"

#include <QVariantMap>

#include "core/app_error.h"

namespace {
QString textArgument(const QVariant& arguments, const QString& key) {
    const QVariantMap map = arguments.toMap();
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString) {
        throw nativePlatformError();
    }
    return value.toString();
}
}  // namespace

void FakeNativeChannel::failMethod(const QString& method) {
    setHandler(method, [](const QVariant&) -> QVariant { throw nativePlatformError(); });
}

QVariant FakeNativeChannel::invokeMethod(const QString& method, const QVariant& arguments) {
    m_calls.append({method, arguments});
    if (const auto handler = m_handlers.find(method); handler != m_handlers.end()) {
        return (*handler)(arguments);
    }
    if (method == QLatin1String("machineId")) {
        return machineId;
    }
    if (method == QLatin1String("notify")) {
        textArgument(arguments, QStringLiteral("title"));
        textArgument(arguments, QStringLiteral("body"));
        return true;
    }
    if (method == QLatin1String("read")) {
        const QString slot = textArgument(arguments, QStringLiteral("slot"));
        return storedSlots.contains(slot) ? QVariant(storedSlots.value(slot)) : QVariant();
    }
    if (method == QLatin1String("write")) {
        storedSlots.insert(textArgument(arguments, QStringLiteral("slot")),
                           textArgument(arguments, QStringLiteral("value")));
        return true;
    }
    throw nativeNotImplemented(method);
}
