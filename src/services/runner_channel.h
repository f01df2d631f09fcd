#pragma once

class NativeChannel;

// The runner's method channel the application was started with, for the services that call the
// runner (notifications, the machine identifier). Tests put a fake in its place.
namespace RunnerChannel {

// nullptr: none (the program is ending, or a test runs without a runner).
void set(NativeChannel* channel);
// The channel set last; refuses with a platform error when there is none.
NativeChannel& get();

}  // namespace RunnerChannel

// Puts channel in place of the runner's for one scope and restores the previous one after it.
class ScopedRunnerChannel {
public:
    explicit ScopedRunnerChannel(NativeChannel& channel);
    ~ScopedRunnerChannel();
    ScopedRunnerChannel(const ScopedRunnerChannel&) = delete;
    ScopedRunnerChannel& operator=(const ScopedRunnerChannel&) = delete;

private:
    NativeChannel* m_previous;
};
