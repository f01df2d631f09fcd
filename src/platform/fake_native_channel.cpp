/*
 * A call is recorded, then answered by the handler set for its method or, without one, by the
 * dispatcher. The dispatcher calls into Backend, which works directly on the channel's public
 * fields, so a test can fill them before a call and inspect them afterwards. Backend's futures are
 * already finished when returned.
 */
#include "platform/fake_native_channel.h"

#include "core/app_error.h"

void FakeNativeChannel::failMethod(const QString& method) {
    setHandler(method, [](const QVariant&) -> QVariant { throw nativePlatformError(); });
}

void FakeNativeChannel::setWindowReady(bool ready) {
    m_dispatcher.setBalloonSink(ready ? &m_backend : nullptr);
}

QVariant FakeNativeChannel::invokeMethod(const QString& method, const QVariant& arguments) {
    // Recorded before anything can throw, so failed calls appear in calls() too.
    m_calls.append({method, arguments});
    if (const auto handler = m_handlers.find(method); handler != m_handlers.end()) {
        return (*handler)(arguments);
    }
    return m_dispatcher.invokeMethod(method, arguments);
}

QFuture<std::optional<QByteArray>> FakeNativeChannel::Backend::readStored(const ProtectedSlot& slot) {
    // Keyed by the name callers use ("cloud"), not by valueName ("Cloud").
    const auto found = m_channel.storedSlots.constFind(slot.name);
    return QtFuture::makeReadyFuture(found == m_channel.storedSlots.constEnd()
                                         ? std::optional<QByteArray>()
                                         : std::optional<QByteArray>(found->toUtf8()));
}

QFuture<void> FakeNativeChannel::Backend::writeStored(const ProtectedSlot& slot, const QByteArray& value) {
    m_channel.storedSlots.insert(slot.name, QString::fromUtf8(value));
    return QtFuture::makeReadyFuture();
}

bool FakeNativeChannel::Backend::showBalloon(const QString& title, const QString& body) {
    m_channel.balloons.append({title, body});
    return m_channel.balloonsShown;
}
