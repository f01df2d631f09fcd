#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <memory>
#include <optional>

// A value that arrives once, awaited by at most one coroutine. The waiter is resumed from the event
// loop, never from inside the code that delivers the value (which may be a destructor or a slot of
// a widget that is going away).
template <class T>
class OneShot {
public:
    OneShot() : m_state(std::make_shared<State>()) {}

    // Delivers the value; later calls are ignored.
    void deliver(T value) const {
        if (m_state->value) {
            return;
        }
        m_state->value.emplace(std::move(value));
        if (auto waiter = std::exchange(m_state->waiter, nullptr)) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        }
    }
    bool isDelivered() const { return m_state->value.has_value(); }

    auto operator co_await() const {
        struct Awaiter {
            std::shared_ptr<typename OneShot::State> state;
            bool await_ready() const noexcept { return state->value.has_value(); }
            void await_suspend(std::coroutine_handle<> waiter) noexcept { state->waiter = waiter; }
            T await_resume() { return std::move(*state->value); }
        };
        return Awaiter{m_state};
    }

private:
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> m_state;
};
