#pragma once

#include <QDateTime>
#include <functional>

// The one source of "now" (local time) for data, services and screens; tests pin it.
class Clock {
public:
    static QDateTime now();

    // Tests: every later now() answers this moment (or what the source returns).
    static void setFixed(const QDateTime& moment);
    static void setSource(std::function<QDateTime()> source);
    static void reset();
};

// Pins the clock for one scope and restores the system clock after it.
class PinnedClock {
public:
    explicit PinnedClock(const QDateTime& moment) { Clock::setFixed(moment); }
    ~PinnedClock() { Clock::reset(); }
    PinnedClock(const PinnedClock&) = delete;
    PinnedClock& operator=(const PinnedClock&) = delete;
};
