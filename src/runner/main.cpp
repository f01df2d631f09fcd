#include <QApplication>

#include "app/run_app.h"
#include "core/memory_reuse.h"
#include "platform/native_channel.h"
#include "runner/app_window.h"
#include "runner/runner_platform.h"
#include "runner/tray.h"

int main(int argc, char** argv) {
    keepFreedMemoryForReuse();
    const QStringList arguments = RunnerPlatform::launchArguments(argc, argv);
    RunnerPlatform::attachConsole();
    QApplication application(argc, argv);
    // Names the per-user folders (application support, settings) the way the installation does.
    QCoreApplication::setOrganizationName(QStringLiteral("Domvar"));
    QCoreApplication::setApplicationName(QStringLiteral("Vyr"));
    const std::unique_ptr<RunnerPlatform> platform = RunnerPlatform::create();
    switch (platform->claimInstance()) {
        case RunnerPlatform::Start::First:
            break;
        case RunnerPlatform::Start::AlreadyRunning:
            return 0;
        case RunnerPlatform::Start::Failed:
            return 1;
    }

    // The window hides to the tray; only its real close (or the tray's exit) ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    AppWindow window;
    QObject::connect(&window, &AppWindow::closed, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    Tray tray(window, createSystemTrayIcon());
    platform->adoptWindow(window);
    const std::unique_ptr<NativeChannel> channel = platform->createChannel(tray);

    runApp(arguments, *channel, &window);
    window.show();
    return QApplication::exec();
}
