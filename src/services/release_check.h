#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QUrl>
#include <chrono>

#include "core/json.h"

class HttpClient;

// The release check's work away from the screen: the throttle file that spaces automatic checks,
// and the manifest request. Nothing is ever downloaded but the manifest.
namespace ReleaseCheck {

inline constexpr std::chrono::seconds timeLimit{8};
// The next automatic check moves this far ahead before every request and after a valid manifest.
inline constexpr qint64 retryDelayMs = 60 * 60 * 1000;
inline constexpr qint64 nextDayDelayMs = 24 * 60 * 60 * 1000;

// "vyr-update-check.json" in the per-user application-support folder.
QString throttleFilePath();
// False only when file holds {"next": an integer} later than nowMs: a missing or unreadable file
// counts as due.
bool isDue(const QString& file, qint64 nowMs);
// Overwrites file with {"next": nextMs}, creating its folder; fails with AppError when it cannot.
void holdOffUntil(const QString& file, qint64 nextMs);

// GETs the manifest from origin's release folder and answers its checked Windows entry. Fails with
// the refusal of UpdateManifest::checkedUpdate, a format error for a status other than 200 or a body
// that is not JSON, or the client's timeout or network error.
QCoro::Task<Json> fetchRelease(QUrl origin, HttpClient& client, std::chrono::milliseconds limit = timeLimit);

}  // namespace ReleaseCheck
