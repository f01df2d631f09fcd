/*
 * Keeps one stop token for each thread: a Scope swaps its own in and its destructor puts the
 * earlier one back, so scopes can nest.
 */
#include "core/request_stop.h"

#include <utility>

namespace {

thread_local std::stop_token t_current;

}  // namespace

RequestStop::Scope::Scope(std::stop_token token) : m_previous(std::exchange(t_current, std::move(token))) {}

RequestStop::Scope::~Scope() {
    t_current = std::move(m_previous);
}

std::stop_token RequestStop::current() {
    return t_current;
}

void RequestStop::throwIfStopped() {
    if (t_current.stop_requested()) {
        throw RequestStopped();
    }
}

void RequestStop::keepToEnd() {
    // An empty token never reports a stop; the enclosing Scope still restores the earlier one.
    t_current = {};
}

const char* RequestStopped::what() const noexcept {
    return "request stopped";
}
