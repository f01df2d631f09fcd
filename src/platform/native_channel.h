#pragma once

#include <QFuture>
#include <QString>
#include <QVariant>

// The runner's method channel as the application sees it: one method name and one argument value in,
// one reply out. An error reply is thrown as AppError (kind Platform, code kErrorCode); a method the
// runner does not know is thrown as AppError of kind NotImplemented.
class NativeChannel {
public:
    static constexpr const char* kName = "ir.domvar.beautysalon/windows";
    static constexpr const char* kErrorCode = "WINDOWS_PLATFORM_ERROR";

    virtual ~NativeChannel() = default;
    virtual QVariant invokeMethod(const QString& method, const QVariant& arguments = {}) = 0;
    // The same call with its reply (or error) in a future, for callers on the window's thread: a
    // runner whose system may keep it waiting (a keyring service) answers later, never holding the
    // caller. By default the call is made at once and the future is finished.
    virtual QFuture<QVariant> invokeAsync(const QString& method, const QVariant& arguments = {});

    // The channel to the runner of this process: runApp puts it in place, tests put a fake. Services
    // that need the runner (device identity, notifications, protected slots) reach it here.
    static NativeChannel& running();
    static bool isRunning();
    static void setRunning(NativeChannel* channel);
};

// The runner's protected slots, asked without holding the caller. "read" answers the stored text, or
// null when nothing is stored. A write answers whether the runner confirmed it (only true does); a
// failed call (a keyring that never answered among them) fails with the runner's error, as any
// method of the runner does.
QFuture<QVariant> readProtectedSlot(NativeChannel& channel, const QString& slot);
QFuture<bool> writeProtectedSlot(NativeChannel& channel, const QString& slot, const QString& value);

// The error reply every failed method gives.
class AppError;
AppError nativePlatformError();
// The reply for a method name the runner does not serve.
AppError nativeNotImplemented(const QString& method);
