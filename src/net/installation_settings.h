#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The addresses of the product's services and the application key, set when the program is installed
// (QSettings "Domvar"/"Vyr": the registry on Windows, an INI file elsewhere). Nothing here has a
// default: a missing or unusable value fails with AppError::state and a sentence naming the setting.
// Values are read on every call, so a changed setting applies to the next request.
namespace InstallationSettings {

inline constexpr char webOriginKey[] = "web_origin";
inline constexpr char stagingOriginKey[] = "staging_origin";
inline constexpr char backupServiceOriginKey[] = "backup_service_origin";
inline constexpr char aiEndpointKey[] = "ai_endpoint";
inline constexpr char applicationKeyKey[] = "application_key";

// The product's web origin: booking service, shared-account API, release downloads.
QUrl webOrigin();
// The staging server's origin when the installation names one; it only tells the staging host apart,
// so an absent value is no failure (a value set but unusable is).
std::optional<QUrl> stagingOrigin();
QUrl backupServiceOrigin();
QUrl aiEndpoint();
// A secret: never log it or put it in an error text.
QString applicationKey();

}  // namespace InstallationSettings
