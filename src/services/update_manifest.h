#pragma once

#include <QString>
#include <QUrl>

#include "core/json.h"

// The release manifest's rules. Every refusal is AppError::format with a short English text (they
// never reach the user: a failed check says one fixed Persian sentence), or AppError::type where an
// object is missing.
namespace UpdateManifest {

// The version this program was built as (the project's version).
QString installedVersion();

// The manifest's Windows entry, unchanged, once every field has passed its rule in this order:
// schema 1, platforms and platforms.windows objects, version, url (on origin), sha256, bytes.
// origin: the product's web origin, whose scheme, host and port the url must have.
Json checkedUpdate(const Json& manifest, const QUrl& origin);

// True when version (three numbers of one to four digits) is greater, number by number, than the
// installed version; any other text is refused as an invalid version.
bool newerVersion(const QString& version);

}  // namespace UpdateManifest
