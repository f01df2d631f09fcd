#pragma once

#include <QStringList>
#include <memory>

class AppWindow;
class BalloonSink;
class NativeChannel;

// What the runner needs of the system it runs on. One implementation file per system; the build picks it.
class RunnerPlatform {
public:
    enum class Start { First, AlreadyRunning, Failed };

    // The command line's arguments without the program path (before QApplication takes its own out).
    static QStringList launchArguments(int argc, char** argv);
    // Writes into the console the program was started from, where the system has one.
    static void attachConsole();

    // Needs the application object.
    static std::unique_ptr<RunnerPlatform> create();
    virtual ~RunnerPlatform() = default;
    // First: this is the session's one instance. AlreadyRunning: the first instance's window was asked to
    // come to the front. Failed: the single-instance guard cannot be set up.
    virtual Start claimInstance() = 0;
    // The window exists: later starts bring it to the front, its title bar follows the user's theme.
    virtual void adoptWindow(AppWindow& window) = 0;
    // The application's channel to the runner; its balloons go to balloons.
    virtual std::unique_ptr<NativeChannel> createChannel(BalloonSink& balloons) = 0;
};
