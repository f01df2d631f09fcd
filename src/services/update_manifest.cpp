/*
 * Checks a release manifest and tells whether the version it offers is newer than the installed
 * one. checkedUpdate() tests the Windows entry field by field and throws at the first rule broken,
 * so a caller holding its result can read version, url, sha256 and bytes without testing them
 * again. newerVersion() takes the version text and compares it as three numbers. The helpers hold
 * no state between calls beyond constants.
 */
#include "services/update_manifest.h"

#include <QRegularExpression>
#include <QStringList>
#include <optional>
#include <array>

#include "core/app_error.h"

using namespace Qt::StringLiterals;

namespace UpdateManifest {
namespace {

// The closing slash counts: without it "/downloads/vyr2/a.exe" would pass the prefix test.
const QString releaseFolder = u"/downloads/vyr/"_s;

// At most four digits a part keeps each number within 9999, so toInt() cannot overflow. "1.2" and
// "v1.2.3" fail.
bool isVersion(const QString& text) {
    static const QRegularExpression pattern(uR"(^\d{1,4}\.\d{1,4}\.\d{1,4}$)"_s);
    return pattern.match(text).hasMatch();
}

// Call it on text of three dotted parts: at() does not tolerate a missing one. "1.10.2" gives {1,
// 10, 2}.
std::array<int, 3> versionNumbers(const QString& version) {
    const QStringList parts = version.split(u'.');
    return {parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt()};
}

// The text at key, or nothing when the value is not text.
std::optional<QString> textAt(const Json& entry, const char* key) {
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_string()) {
        return std::nullopt;
    }
    return toQString(found->get<std::string>());
}

int defaultPort(const QString& scheme) {
    return scheme == u"https"_s ? 443 : 80;
}

bool sameOrigin(const QUrl& url, const QUrl& origin) {
    return url.scheme() == origin.scheme() && url.host() == origin.host() &&
           url.port(defaultPort(url.scheme())) == origin.port(defaultPort(origin.scheme()));
}

// Only an installer file on the origin's own release folder: the browser is sent nowhere else.
bool isReleaseDownload(const QString& text, const QUrl& origin) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || !sameOrigin(url, origin) || !url.userInfo().isEmpty() ||
        text.contains(u'@') || url.hasQuery() || url.hasFragment()) {
        return false;
    }
    // Escaped dots count as dots: the browser would resolve them.
    for (const QUrl::ComponentFormattingOptions form : {QUrl::ComponentFormattingOptions(QUrl::FullyEncoded),
                                                        QUrl::ComponentFormattingOptions(QUrl::FullyDecoded)}) {
        const QString path = url.path(form);
        // "..%2Fa.exe" is one harmless-looking segment in the encoded form; decoded, it splits
        // into ".." and "a.exe" and is refused.
        if (!path.startsWith(releaseFolder) || !path.endsWith(u".exe"_s) || path.split(u'/').contains(u".."_s)) {
            return false;
        }
    }
    return true;
}

// The result points into object, which must outlive it.
const Json& objectAt(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_object()) {
        throw AppError::type(u"Release field %1 is not an object"_s.arg(QLatin1String(key)));
    }
    return *found;
}

}  // namespace

QString installedVersion() {
    return QStringLiteral(VYR_VERSION);
}

Json checkedUpdate(const Json& manifest, const QUrl& origin) {
    if (!manifest.is_object()) {
        throw AppError::type(u"Release manifest is not an object"_s);
    }
    const auto schema = manifest.find("schema");
    if (schema == manifest.end() || !schema->is_number() || *schema != 1) {
        throw AppError::format(u"Invalid release schema"_s);
    }
    const Json& entry = objectAt(objectAt(manifest, "platforms"), "windows");

    const std::optional<QString> version = textAt(entry, "version");
    if (!version || !isVersion(*version)) {
        throw AppError::format(u"Invalid release version"_s);
    }
    const std::optional<QString> url = textAt(entry, "url");
    if (!url || !isReleaseDownload(*url, origin)) {
        throw AppError::format(u"Invalid release download"_s);
    }
    // Lower-case hexadecimal only: the same digest in capitals is refused.
    static const QRegularExpression digest(u"^[a-f0-9]{64}$"_s);
    const std::optional<QString> sha256 = textAt(entry, "sha256");
    if (!sha256 || !digest.match(*sha256).hasMatch()) {
        throw AppError::format(u"Invalid release digest"_s);
    }
    // A real number is refused even when it is whole: only the integer form is a size.
    const auto bytes = entry.find("bytes");
    if (bytes == entry.end() || !bytes->is_number_integer() || *bytes <= 0) {
        throw AppError::format(u"Invalid release size"_s);
    }
    // Returned by value, so the result does not depend on manifest living on.
    return entry;
}

bool newerVersion(const QString& version) {
    if (!isVersion(version)) {
        throw AppError::format(u"Invalid release version"_s);
    }
    const std::array<int, 3> offered = versionNumbers(version);
    const std::array<int, 3> installed = versionNumbers(installedVersion());
    // Arrays compare from the first number on: 1.10.0 is above 1.9.9, and an equal version is not
    // newer.
    return offered > installed;
}

}  // namespace UpdateManifest
