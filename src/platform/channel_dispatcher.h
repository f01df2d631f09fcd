#pragma once

#include <QByteArray>
#include <optional>

#include "platform/native_channel.h"

class BalloonSink;

// One protected slot: the name the application asks for and the name its stored value has.
struct ProtectedSlot {
    QString name;
    QString valueName;
};

// What a system provides behind the channel. Any failure is thrown, or kept in the future
// (nativePlatformError()). A slot's future may finish on another thread.
class ChannelBackend {
public:
    virtual ~ChannelBackend() = default;
    virtual QString machineId() = 0;
    // The UTF-8 text last written to the slot; nullopt when nothing is stored.
    virtual QFuture<std::optional<QByteArray>> readStored(const ProtectedSlot& slot) = 0;
    virtual QFuture<void> writeStored(const ProtectedSlot& slot, const QByteArray& value) = 0;
};

// The runner's side of the channel: the method table, the argument checks, the slot table and the
// limits, in front of a system back end. Every failure becomes the one error reply.
class ChannelDispatcher : public NativeChannel {
public:
    static constexpr qsizetype kMaxWrittenBytes = 32000;
    static constexpr qsizetype kMaxStoredBytes = 65536;
    static constexpr qsizetype kMaxBalloonUnits = 9999;
    static constexpr qsizetype kShownTitleUnits = 63;
    static constexpr qsizetype kShownBodyUnits = 255;

    explicit ChannelDispatcher(ChannelBackend& backend) : m_backend(backend) {}

    // Waits for the back end on the calling thread: for callers off the window's thread.
    QVariant invokeMethod(const QString& method, const QVariant& arguments = {}) override;
    QFuture<QVariant> invokeAsync(const QString& method, const QVariant& arguments = {}) override;

    // Until a sink is set (the window does not exist yet) "notify" answers false.
    void setBalloonSink(BalloonSink* sink) { m_balloons = sink; }

    // The slot of that exact name; nullopt for any other name.
    static std::optional<ProtectedSlot> protectedSlot(const QString& name);

private:
    std::optional<QFuture<QVariant>> dispatch(const QString& method, const QVariant& arguments);

    ChannelBackend& m_backend;
    BalloonSink* m_balloons = nullptr;
};
