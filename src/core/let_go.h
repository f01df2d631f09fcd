#pragma once

#include <QThreadPool>
#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

// Frees value on the thread pool. Freeing many thousands of rows or cards takes milliseconds, which
// on the window's thread hold the window up. Its parts must be safe to free on another thread (Qt's
// implicitly shared data is).
template <class T>
void letGoElsewhere(T&& value) {
    static_assert(!std::is_lvalue_reference_v<T>, "moved in, so that this thread keeps no part of it");
    QThreadPool::globalInstance()->start([going = std::make_shared<T>(std::move(value))] {});
}

// A large value handed from worker to worker through the window's thread (a future's result, a
// coroutine's local) that this thread never copies or frees: copies of the parcel share one value, a
// worker takes it out, and whatever is left at the last copy is freed on the thread pool.
template <class T>
class Parcel {
public:
    Parcel() = default;
    explicit Parcel(T value)
        : m_value(new T(std::move(value)), [](T* held) { letGoElsewhere(std::unique_ptr<T>(held)); }) {}

    // Moves the value out, leaving the copies an emptied one; call it once. Moving costs nothing for
    // containers and JSON, so any thread may; copying and freeing are what stay off the window's.
    T take() { return std::move(*m_value); }

private:
    std::shared_ptr<T> m_value;
};

// A member that holds what grows with the salon (rows, a map of them, a model's list): what it held
// is freed on the thread pool when it is given a new value and when it is destroyed, so that a screen
// leaving, or a chip pressed, does not hold the window up. It is the value it derives from, so its
// readers stay as they are. Emptying it in place (clear(), reset()) still frees here: assign an empty
// value instead.
template <class T>
class FreedElsewhere : public T {
public:
    FreedElsewhere() = default;
    FreedElsewhere(T value) : T(std::move(value)) {}
    FreedElsewhere(const FreedElsewhere&) = default;
    FreedElsewhere(FreedElsewhere&&) = default;
    ~FreedElsewhere() { letGo(std::move(held())); }

    FreedElsewhere& operator=(T value) {
        letGo(std::exchange(held(), std::move(value)));
        return *this;
    }
    FreedElsewhere& operator=(const FreedElsewhere& other) { return *this = static_cast<const T&>(other); }
    FreedElsewhere& operator=(FreedElsewhere&& other) { return *this = static_cast<T&&>(other); }

private:
    T& held() { return *this; }
    static void letGo(T&& value) {
        // Nothing held, nothing to hand over.
        if constexpr (requires(const T& v) {
                          { v.empty() } -> std::convertible_to<bool>;
                      }) {
            if (value.empty()) {
                return;
            }
        } else if constexpr (requires(const T& v) {
                                 { v.has_value() } -> std::convertible_to<bool>;
                             }) {
            if (!value.has_value()) {
                return;
            }
        }
        letGoElsewhere(T(std::move(value)));
    }
};
