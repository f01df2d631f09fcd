/*
 * Spaces release checks by a time kept in a small JSON file and fetches the release manifest over
 * HTTP. isDue reads the "next" time that holdOffUntil writes, so both sides must count in the same
 * milliseconds. fetchRelease touches no file: moving the time ahead is left to its caller.
 */
#include "services/release_check.h"

#include <qcoro/qcorofuture.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/app_error.h"
#include "net/http_client.h"
#include "services/update_manifest.h"

using namespace Qt::StringLiterals;

namespace ReleaseCheck {

QString throttleFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/vyr-update-check.json"_s;
}

bool isDue(const QString& file, qint64 nowMs) {
    QFile stored(file);
    if (!stored.open(QIODevice::ReadOnly)) {
        return true;
    }
    // With exceptions off, damaged text becomes a discarded value, which is no object and so
    // counts as due.
    const Json content = Json::parse(stored.readAll().toStdString(), nullptr, false);
    if (!content.is_object()) {
        return true;
    }
    const auto next = content.find("next");
    if (next == content.end() || !next->is_number_integer()) {
        return true;
    }
    // The stored moment itself is due: with next 5000, 4999 gives false and 5000 gives true.
    return nowMs >= next->get<qint64>();
}

void holdOffUntil(const QString& file, qint64 nextMs) {
    const QString folder = QFileInfo(file).absolutePath();
    QFile stored(file);
    // write() may only fill the buffer, so a full disk can show first at flush().
    if (!QDir().mkpath(folder) || !stored.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        stored.write(QByteArray::fromStdString(Json{{"next", nextMs}}.dump())) < 0 || !stored.flush()) {
        throw AppError::state(u"Release check file not writable"_s);
    }
}

QCoro::Task<Json> fetchRelease(QUrl origin, HttpClient& client, std::chrono::milliseconds limit) {
    QUrl address = origin;
    // Replaces whatever path the origin carries.
    address.setPath(u"/downloads/vyr/latest.json"_s);
    address.setQuery(QString());
    address.setFragment(QString());
    QFuture<HttpResponse> sending = client.send(HttpRequest::get(address, limit));
    const HttpResponse response = co_await std::move(sending);
    if (response.status != 200) {
        throw AppError::format(u"Release unavailable"_s);
    }
    const Json manifest = Json::parse(response.body.toStdString(), nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object()) {
        throw AppError::format(u"Release manifest is not an object"_s);
    }
    co_return UpdateManifest::checkedUpdate(manifest, origin);
}

}  // namespace ReleaseCheck
