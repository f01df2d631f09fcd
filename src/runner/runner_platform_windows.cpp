/*
 * Connects the Qt runner to the Win32 code. A channel call has its QVariant arguments turned into
 * codec values, runs through handleWindowsMethodCall, and comes back as a QVariant or an
 * exception. The platform object claims the session's mutex first. Once the window exists, it sets
 * the title bar's theme and installs a filter on native messages, which reapplies the theme on a
 * change and brings the window back when another process has shown it.
 */
#include <windows.h>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QVariantMap>
#include <optional>

#include "core/app_error.h"
#include "platform/balloon_sink.h"
#include "platform/native_channel.h"
#include "platform/windows/channel_dispatcher.h"
#include "platform/windows/desktop_setup.h"
#include "platform/windows/protected_slots.h"
#include "platform/windows/registry.h"
#include "platform/windows/single_instance.h"
#include "platform/windows/wide_text.h"
#include "runner/app_window.h"
#include "runner/runner_platform.h"

namespace {

win32::ChannelValue toChannelValue(const QVariant& value) {
    switch (value.typeId()) {
        // An invalid QVariant and a null pointer both count as no value.
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            return std::monostate{};
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            // The integer types become one: an int 7 and an unsigned 7 both arrive as a 64-bit 7,
            // so the methods have a single integer type to test.
            return static_cast<std::int64_t>(value.toLongLong());
        case QMetaType::Double:
            return value.toDouble();
        case QMetaType::QString:
            return value.toString().toStdString();
        default:
            return win32::OtherValue{};
    }
}

// Arguments that are not a map give nullopt, which stays distinct from an empty map.
win32::ChannelArguments toChannelArguments(const QVariant& arguments) {
    if (arguments.typeId() != QMetaType::QVariantMap && arguments.typeId() != QMetaType::QVariantHash) {
        return std::nullopt;
    }
    std::map<std::string, win32::ChannelValue> map;
    const QVariantMap values = arguments.toMap();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        map.emplace(it.key().toStdString(), toChannelValue(it.value()));
    }
    return map;
}

// Text and flags are carried back; any other value, the empty one included, becomes an invalid
// QVariant.
QVariant toVariant(const win32::ChannelValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return QString::fromStdString(*text);
    }
    if (const auto* flag = std::get_if<bool>(&value)) {
        return *flag;
    }
    return {};
}

// The Win32 dispatcher behind the application's channel: slots in the per-user registry, protected
// for the current user; balloons from the tray.
class WindowsChannel : public NativeChannel, private win32::BalloonTarget {
public:
    explicit WindowsChannel(BalloonSink& balloons) : m_balloons(balloons) {}

    QVariant invokeMethod(const QString& method, const QVariant& arguments) override {
        // The context is built for each call and refers to this object's members. The machine
        // identifier goes in as a function, so nothing is read from the registry until a method
        // calls it.
        const win32::WindowsChannelContext context{m_slots, &win32::readMachineId, this};
        const win32::ChannelReply reply =
            win32::handleWindowsMethodCall(method.toStdString(), toChannelArguments(arguments), context);
        switch (reply.status) {
            case win32::ChannelReply::Status::Success:
                return toVariant(reply.value);
            case win32::ChannelReply::Status::NotImplemented:
                throw nativeNotImplemented(method);
            case win32::ChannelReply::Status::Error:
                break;
        }
        // Reached for the error status. The reply has no text of its own, so every failure looks
        // the same to the caller.
        throw nativePlatformError();
    }

private:
    bool showTrayNotification(const wchar_t* title, const wchar_t* body) override {
        // Without a length, both texts are read up to their terminators, so they must be
        // zero-terminated.
        return m_balloons.showBalloon(QString::fromWCharArray(title), QString::fromWCharArray(body));
    }

    BalloonSink& m_balloons;
    win32::ProtectedSlotStore m_slots;
};

// Follows the user's theme when it changes, and keeps Qt's idea of the window's visibility right when a
// second start restores the window from outside.
class WindowMessages : public QAbstractNativeEventFilter {
public:
    // winId() makes Qt create the native window if there is none yet, so a handle exists even
    // before the window is first shown.
    explicit WindowMessages(AppWindow& window)
        : m_window(window), m_handle(reinterpret_cast<HWND>(window.winId())) {}

    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
        const MSG* msg = static_cast<const MSG*>(message);
        // The filter is installed for the whole application, so it also sees messages meant for
        // other windows.
        if (msg->hwnd != m_handle) {
            return false;
        }
        if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED) {
            win32::applyTitleBarTheme(m_handle);
        } else if (msg->message == WM_SHOWWINDOW && msg->wParam != 0 && !m_window.isVisible()) {
            // A nonzero wParam means the window is being shown. If Qt still holds it as hidden,
            // the show came from outside, as when a second start calls ShowWindow on a window
            // hidden to the tray. The call is queued so that it runs after this message has been
            // handled.
            QMetaObject::invokeMethod(&m_window, &AppWindow::bringToFront, Qt::QueuedConnection);
        }
        // False passes the message on to Qt's normal handling, also after the filter has acted on
        // it.
        return false;
    }

private:
    AppWindow& m_window;
    HWND m_handle;
};

class WindowsRunnerPlatform : public RunnerPlatform {
public:
    // main creates the application object before the platform, so it still exists here. The filter
    // is taken out before its owner deletes it.
    ~WindowsRunnerPlatform() override {
        if (m_messages) {
            QCoreApplication::instance()->removeNativeEventFilter(m_messages.get());
        }
    }

    Start claimInstance() override {
        // The mutex is created here and not with the platform object, so the name is claimed only
        // when main asks.
        m_mutex.emplace();
        switch (m_mutex->claim()) {
            case win32::SingleInstanceMutex::Claim::Owner:
                return Start::First;
            case win32::SingleInstanceMutex::Claim::AlreadyRunning:
                // The text must equal the title AppWindow sets, or the running window is not
                // found. The result is ignored: this start ends either way.
                win32::activateWindowTitled(L"vyr");
                // Closes this process's handle at once, so it no longer helps to keep the name
                // taken.
                m_mutex.reset();
                return Start::AlreadyRunning;
            case win32::SingleInstanceMutex::Claim::Failed:
                break;
        }
        return Start::Failed;
    }

    void adoptWindow(AppWindow& window) override {
        // Sets the theme once for the start; later changes come through the filter.
        win32::applyTitleBarTheme(reinterpret_cast<HWND>(window.winId()));
        m_messages = std::make_unique<WindowMessages>(window);
        QCoreApplication::instance()->installNativeEventFilter(m_messages.get());
    }

    std::unique_ptr<NativeChannel> createChannel(BalloonSink& balloons) override {
        return std::make_unique<WindowsChannel>(balloons);
    }

private:
    std::optional<win32::SingleInstanceMutex> m_mutex;  // held until the program ends
    std::unique_ptr<WindowMessages> m_messages;
};

}  // namespace

// The command line is read and split by the system's rule; the parameters of main are not used.
QStringList RunnerPlatform::launchArguments(int, char**) {
    QStringList arguments;
    // The program path is already left out, so every entry is taken.
    for (const std::string& argument : win32::collectLaunchArguments()) {
        arguments.append(QString::fromStdString(argument));
    }
    return arguments;
}

void RunnerPlatform::attachConsole() {
    win32::attachConsole();
}

std::unique_ptr<RunnerPlatform> RunnerPlatform::create() {
    return std::make_unique<WindowsRunnerPlatform>();
}
