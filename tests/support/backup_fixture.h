#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <optional>
#include <type_traits>

#include "core/app_error.h"
#include "fakes/fake_backup_service.h"
#include "fakes/test_certificates.h"
#include "net/http_client.h"
#include "net/installation_settings.h"
#include "platform/fake_native_channel.h"
#include "services/device_identity.h"
#include "services/native_backup_account.h"
#include "support/scoped_installation_settings.h"

// The fake backup service over HTTPS with the installation setting pointing at it, a runner channel
// holding the protected slots and an HTTP client; link() saves an owner the service knows.
class BackupFixture {
public:
    BackupFixture() {
        settings.set(InstallationSettings::backupServiceOriginKey, service.origin().toString());
        NativeChannel::setRunning(&channel);
    }
    ~BackupFixture() { NativeChannel::setRunning(nullptr); }

    // Saves an account of phone as a completed linking would.
    void link(const QString& phone = QStringLiteral("09121234567")) {
        resultOf(
            NativeBackupAccount::persist(channel, Json{{"ok", true},
                                                       {"token", service.issueToken(phone).toStdString()},
                                                       {"phone", phone.toStdString()}}));
    }

    // The task's result; its error is thrown here (QCoro::waitFor would wait for ever on it).
    template <class T>
    static T resultOf(QCoro::Task<T> task) {
        std::exception_ptr failure;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
        auto run = [&]() -> QCoro::Task<void> {
            try {
                if constexpr (std::is_void_v<T>) {
                    co_await std::move(task);
                } else {
                    result = co_await std::move(task);
                }
            } catch (...) {
                failure = std::current_exception();
            }
        };
        QCoro::waitFor(run());
        if (failure) {
            std::rethrow_exception(failure);
        }
        if constexpr (!std::is_void_v<T>) {
            return std::move(*result);
        }
    }

    // The task's error text, or nothing when it succeeded.
    template <class T>
    static std::optional<QString> failureOf(QCoro::Task<T> task) {
        try {
            resultOf(std::move(task));
        } catch (const std::exception& error) {
            return errorText(error);
        }
        return std::nullopt;
    }

    QString deviceId() const { return DeviceIdentity::localDeviceId(channel.machineId); }

    TrustedTestRoot trust;
    ScopedInstallationSettings settings;
    FakeBackupService service;
    FakeNativeChannel channel;
    HttpClient client;
};
