#pragma once

#include <condition_variable>
#include <mutex>

// Lets many operations through at once, or one alone. One that wants to go alone waits for those
// running to end and keeps new ones out meanwhile, so a steady stream of operations cannot keep it
// waiting for ever. Not re-entrant: an operation must not wait for another one to start.
class OperationGate {
public:
    void enterShared() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_alone && m_waitingAlone == 0; });
        ++m_shared;
    }
    void leaveShared() {
        std::lock_guard lock(m_mutex);
        if (--m_shared == 0) {
            m_changed.notify_all();
        }
    }
    void enterAlone() {
        std::unique_lock lock(m_mutex);
        ++m_waitingAlone;
        m_changed.wait(lock, [this] { return !m_alone && m_shared == 0; });
        --m_waitingAlone;
        m_alone = true;
    }
    void leaveAlone() {
        std::lock_guard lock(m_mutex);
        m_alone = false;
        m_changed.notify_all();
    }

    // Holds the gate for one scope.
    class Shared {
    public:
        explicit Shared(OperationGate& gate) : m_gate(gate) { m_gate.enterShared(); }
        ~Shared() { m_gate.leaveShared(); }
        Shared(const Shared&) = delete;
        Shared& operator=(const Shared&) = delete;

    private:
        OperationGate& m_gate;
    };
    class Alone {
    public:
        explicit Alone(OperationGate& gate) : m_gate(gate) { m_gate.enterAlone(); }
        ~Alone() { m_gate.leaveAlone(); }
        Alone(const Alone&) = delete;
        Alone& operator=(const Alone&) = delete;

    private:
        OperationGate& m_gate;
    };

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_shared = 0;
    int m_waitingAlone = 0;
    bool m_alone = false;
};
