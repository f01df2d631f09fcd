/*
 * Implements the runner's platform interface on top of the portable back end. Channel calls pass
 * straight through to a dispatcher, and the single-instance guard both decides whether this start
 * may go on and signals when the window should come forward. The guard is a member, so it lasts as
 * long as the platform object.
 */
#include <memory>
#include <optional>

#include "platform/channel_dispatcher.h"
#include "platform/portable/portable_channel_backend.h"
#include "platform/portable/single_instance_guard.h"
#include "runner/app_window.h"
#include "runner/runner_platform.h"

namespace {

// The dispatcher over the keyring back end, owning both.
class PortableChannel : public NativeChannel {
public:
    // Only the address of the sink is handed over; main creates the tray before the channel, so
    // the tray is destroyed after it.
    explicit PortableChannel(BalloonSink& balloons) { m_dispatcher.setBalloonSink(&balloons); }
    QVariant invokeMethod(const QString& method, const QVariant& arguments) override {
        return m_dispatcher.invokeMethod(method, arguments);
    }
    QFuture<QVariant> invokeAsync(const QString& method, const QVariant& arguments) override {
        return m_dispatcher.invokeAsync(method, arguments);
    }

private:
    // Declared before the dispatcher, which is built from it and is destroyed first.
    PortableChannelBackend m_backend;
    ChannelDispatcher m_dispatcher{m_backend};
};

class PortableRunnerPlatform : public RunnerPlatform {
public:
    Start claimInstance() override {
        switch (m_guard.claim()) {
            case SingleInstanceGuard::Claim::Owner:
                return Start::First;
            case SingleInstanceGuard::Claim::AlreadyRunning:
                return Start::AlreadyRunning;
            case SingleInstanceGuard::Claim::Failed:
                // Leaves the switch for the return below, which also gives the function a result
                // on every path.
                break;
        }
        return Start::Failed;
    }

    // The window manager draws the title bar in the desktop's own theme.
    void adoptWindow(AppWindow& window) override {
        // The window is the receiver, so Qt drops the connection when the window is destroyed.
        QObject::connect(&m_guard, &SingleInstanceGuard::activationRequested, &window,
                         &AppWindow::bringToFront);
    }

    std::unique_ptr<NativeChannel> createChannel(BalloonSink& balloons) override {
        return std::make_unique<PortableChannel>(balloons);
    }

private:
    SingleInstanceGuard m_guard;
};

}  // namespace

QStringList RunnerPlatform::launchArguments(int argc, char** argv) {
    QStringList arguments;
    // Entry 0 is the program path and is skipped; the rest are decoded in the system's local
    // encoding.
    for (int i = 1; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

// Output already goes to the terminal the program was started from.
void RunnerPlatform::attachConsole() {}

std::unique_ptr<RunnerPlatform> RunnerPlatform::create() {
    return std::make_unique<PortableRunnerPlatform>();
}
