#pragma once

#include <QHash>
#include <QList>
#include <functional>

#include "platform/native_channel.h"

// A channel for tests: records every call and answers from per-method handlers. Without a handler
// the four methods behave like a working runner (slots kept in memory, notify shown, a fixed machine
// identifier) and any other name gets the not-implemented reply.
class FakeNativeChannel : public NativeChannel {
public:
    struct Call {
        QString method;
        QVariant arguments;
    };
    using Handler = std::function<QVariant(const QVariant& arguments)>;

    QVariant invokeMethod(const QString& method, const QVariant& arguments = {}) override;

    void setHandler(const QString& method, Handler handler) { m_handlers.insert(method, std::move(handler)); }
    // Every later call of method fails with the runner's error reply.
    void failMethod(const QString& method);

    const QList<Call>& calls() const { return m_calls; }
    QHash<QString, QString> storedSlots;  // protected slots by slot name
    QString machineId = QStringLiteral("8f1c2d3e-4a5b-6c7d-8e9f-0a1b2c3d4e5f");

private:
    QHash<QString, Handler> m_handlers;
    QList<Call> m_calls;
};
