#include "platform/fake_native_channel.h"

#include "core/app_error.h"

void FakeNativeChannel::failMethod(const QString& method) {
    setHandler(method, [](const QVariant&) -> QVariant { throw nativePlatformError(); });
}

void FakeNativeChannel::setWindowReady(bool ready) {
    m_dispatcher.setBalloonSink(ready ? &m_backend : nullptr);
}

QVariant FakeNativeChannel::invokeMethod(const QString& method, const QVariant& arguments) {
    m_calls.append({method, arguments});
    if (const auto handler = m_handlers.find(method); handler != m_handlers.end()) {
        return (*handler)(arguments);
    }
    return m_dispatcher.invokeMethod(method, arguments);
}

std::optional<QByteArray> FakeNativeChannel::Backend::readStored(const ProtectedSlot& slot) {
    const auto found = m_channel.storedSlots.constFind(slot.name);
    if (found == m_channel.storedSlots.constEnd()) {
        return std::nullopt;
    }
    return found->toUtf8();
}

void FakeNativeChannel::Backend::writeStored(const ProtectedSlot& slot, const QByteArray& value) {
    m_channel.storedSlots.insert(slot.name, QString::fromUtf8(value));
}

bool FakeNativeChannel::Backend::showBalloon(const QString& title, const QString& body) {
    m_channel.balloons.append({title, body});
    return m_channel.balloonsShown;
}
