/*
 * Reads the installation's settings and hands them out only once they are usable. The address
 * getters share one check, which throws a state error built from the setting's title, while the
 * application key only has to be non-empty.
 */
#include "net/installation_settings.h"

#include <QSettings>

#include "core/app_error.h"

namespace InstallationSettings {
namespace {

// A missing key reads as an empty string, and trimming makes a value of spaces alone count as
// missing too.
QString storedText(const char* key) {
    const QSettings settings(QStringLiteral("Domvar"), QStringLiteral("Vyr"));
    return settings.value(QLatin1String(key)).toString().trimmed();
}

// An http or https address with a host; title names the setting in the error sentence.
QUrl address(const char* key, const QString& title) {
    const QString text = storedText(key);
    if (text.isEmpty()) {
        throw AppError::state(title + QStringLiteral(" در تنظیمات نصب برنامه تعیین نشده است."));
    }
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    // A bare "example.com" parses as a valid relative URL, so the host and scheme are tested as
    // well.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        throw AppError::state(title + QStringLiteral(" در تنظیمات نصب برنامه معتبر نیست."));
    }
    return url;
}

}  // namespace

QUrl webOrigin() {
    return address(webOriginKey, QStringLiteral("نشانی سرور برنامه"));
}

std::optional<QUrl> stagingOrigin() {
    // Tested first because address() throws on an empty value, which here just means no staging
    // server.
    if (storedText(stagingOriginKey).isEmpty()) {
        return std::nullopt;
    }
    return address(stagingOriginKey, QStringLiteral("نشانی سرور آزمایشی"));
}

QUrl backupServiceOrigin() {
    return address(backupServiceOriginKey, QStringLiteral("نشانی سرویس پشتیبان"));
}

QUrl aiEndpoint() {
    return address(aiEndpointKey, QStringLiteral("نشانی سرویس مشاور هوشمند"));
}

QString applicationKey() {
    const QString key = storedText(applicationKeyKey);
    if (key.isEmpty()) {
        throw AppError::state(QStringLiteral("کلید برنامه در تنظیمات نصب برنامه تعیین نشده است."));
    }
    return key;
}

}  // namespace InstallationSettings
