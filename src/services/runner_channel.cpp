#include "services/runner_channel.h"

#include "core/app_error.h"
#include "platform/native_channel.h"

namespace {
// Set on the UI thread at the start; read on the UI thread, which is where the runner answers.
NativeChannel* g_channel = nullptr;
}  // namespace

namespace RunnerChannel {

void set(NativeChannel* channel) {
    g_channel = channel;
}

NativeChannel& get() {
    if (!g_channel) {
        throw nativePlatformError();
    }
    return *g_channel;
}

}  // namespace RunnerChannel

ScopedRunnerChannel::ScopedRunnerChannel(NativeChannel& channel) : m_previous(g_channel) {
    g_channel = &channel;
}

ScopedRunnerChannel::~ScopedRunnerChannel() {
    g_channel = m_previous;
}
