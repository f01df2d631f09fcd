#pragma once

#include <exception>
#include <stop_token>

// A request whose answer only its latest asker wants (a search per keystroke, a report's period, a
// chip) can be stopped once a newer one starts or its screen goes: the store work it started and
// has not begun never begins, and a read under way stops. A write, once begun, always ends, and so
// does the rest of the work that began it.
class RequestStop {
public:
    // While it stands, store work started on this thread belongs to token's request.
    class Scope {
    public:
        explicit Scope(std::stop_token token);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::stop_token m_previous;
    };

    // The request that work on this thread belongs to; one that never stops where there is none.
    static std::stop_token current();
    // Throws RequestStopped where the current request has been stopped.
    static void throwIfStopped();
    // The work on this thread begins a write: nothing of it stops from here on, till its scope ends.
    static void keepToEnd();
};

// What the store work of a stopped request throws. Its asker no longer wants the answer, so no
// screen shows it.
class RequestStopped : public std::exception {
public:
    const char* what() const noexcept override;
};
