#pragma once

#include <QHash>
#include <QList>
#include <functional>

#include "platform/balloon_sink.h"
#include "platform/channel_dispatcher.h"

// A channel for tests: records every call and answers from per-method handlers. Without a handler a call
// goes through the runner's own dispatcher (its checks, slot table and limits) over an in-memory back end:
// slots kept in storedSlots, balloons recorded and shown, a fixed machine identifier.
class FakeNativeChannel : public NativeChannel {
public:
    struct Call {
        QString method;
        QVariant arguments;
    };
    struct Balloon {
        QString title;
        QString body;
    };
    using Handler = std::function<QVariant(const QVariant& arguments)>;

    FakeNativeChannel() { m_dispatcher.setBalloonSink(&m_backend); }

    QVariant invokeMethod(const QString& method, const QVariant& arguments = {}) override;

    void setHandler(const QString& method, Handler handler) { m_handlers.insert(method, std::move(handler)); }
    // Every later call of method fails with the runner's error reply.
    void failMethod(const QString& method);
    // false: as before the runner's window exists ("notify" answers false).
    void setWindowReady(bool ready);

    const QList<Call>& calls() const { return m_calls; }
    QHash<QString, QString> storedSlots;  // protected slots by slot name
    QString machineId = QStringLiteral("8f1c2d3e-4a5b-6c7d-8e9f-0a1b2c3d4e5f");
    QList<Balloon> balloons;  // as handed to the notification area
    bool balloonsShown = true;

private:
    class Backend : public ChannelBackend, public BalloonSink {
    public:
        explicit Backend(FakeNativeChannel& channel) : m_channel(channel) {}
        QString machineId() override { return m_channel.machineId; }
        QFuture<std::optional<QByteArray>> readStored(const ProtectedSlot& slot) override;
        QFuture<void> writeStored(const ProtectedSlot& slot, const QByteArray& value) override;
        bool showBalloon(const QString& title, const QString& body) override;

    private:
        FakeNativeChannel& m_channel;
    };

    Backend m_backend{*this};
    ChannelDispatcher m_dispatcher{m_backend};
    QHash<QString, Handler> m_handlers;
    QList<Call> m_calls;
};
