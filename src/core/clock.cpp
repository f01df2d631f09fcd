/*
 * Answers the current time from a replaceable source kept behind one mutex; an empty source means
 * the system clock.
 */
#include "core/clock.h"

#include <mutex>

namespace {
std::mutex& sourceMutex() {
    static std::mutex mutex;
    return mutex;
}
std::function<QDateTime()>& source() {
    static std::function<QDateTime()> current;
    return current;
}
}  // namespace

QDateTime Clock::now() {
    std::lock_guard lock(sourceMutex());
    // The source runs with the mutex held, so it must not call Clock itself.
    return source() ? source()() : QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime& moment) {
    setSource([moment] { return moment; });
}

void Clock::setSource(std::function<QDateTime()> newSource) {
    std::lock_guard lock(sourceMutex());
    source() = std::move(newSource);
}

void Clock::reset() {
    setSource({});
}
