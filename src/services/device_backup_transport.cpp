/*
 * Sends a backup to the backup service to be sealed or opened and accepts the answer only if it
 * looks like the kind of file asked for. transfer() refuses unsuitable input first, then obtains
 * the device identifier and the token, builds the request body on a pool thread, posts it and has
 * returnedFile() decode and check the reply on a pool thread as well. An error thrown there
 * reaches transfer()'s caller through the awaited future.
 */
#include "services/device_backup_transport.h"

#include <qcoro/qcorofuture.h>

#include "core/app_error.h"
#include "core/json.h"
#include "data/run_on_pool.h"
#include "net/http_client.h"
#include "services/device_identity.h"
#include "services/native_backup_account.h"

using namespace Qt::StringLiterals;

// The literal macro takes its size from the array, so the zero byte counts and the header is 7
// bytes long; building it from a plain C string would stop at the zero.
const QByteArray DeviceBackupTransport::header = QByteArrayLiteral("VYRBK1\0");

namespace {

// A plain database image starts with SQLite's header text.
constexpr QByteArrayView kSqliteStart = "SQLite format 3";
constexpr qsizetype kMinimumImage = 17;

}  // namespace

QByteArray DeviceBackupTransport::returnedFile(const HttpResponse& response, bool open) {
    const Json reply = NativeBackupAccount::acceptedReply(
        response, AppError::state(u"بررسی پشتیبان در سرور ایران انجام نشد؛ اتصال را بررسی کنید."_s),
        u"مجوز بازیابی این پشتیبان تأیید نشد."_s);
    const auto file = reply.find("file");
    // A missing or non-text file becomes an empty array, which fails either check below, so it
    // needs no error of its own.
    const QByteArray encoded = file != reply.end() && file->is_string()
                                   ? QByteArray::fromStdString(file->get<std::string>())
                                   : QByteArray();
    // Strict decoding: a stray character makes the whole result empty instead of being skipped,
    // which would yield a silently altered file.
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray result = decoded ? *decoded : QByteArray();
    if (open) {
        if (result.size() < kMinimumImage || !QByteArrayView(result).startsWith(kSqliteStart)) {
            throw AppError::state(u"پاسخ پشتیبان معتبر نیست."_s);
        }
    } else if (!isSealed(result)) {
        throw AppError::state(u"پشتیبان امن تولید نشد."_s);
    }
    return result;
}

bool DeviceBackupTransport::isSealed(const QByteArray& bytes) {
    // Strictly longer than the header, so the 7 header bytes alone do not count as sealed. Only
    // the start is compared; the content after it is not examined.
    return bytes.size() > header.size() && bytes.startsWith(header);
}

QCoro::Task<QByteArray> DeviceBackupTransport::transfer(NativeChannel& channel, HttpClient& client,
                                                        QByteArray bytes, bool open) {
    if (open && !isSealed(bytes)) {
        throw AppError::state(
            u"این پشتیبان قدیمی یا بدون قفل دستگاه است؛ انتقال آن فقط با تأیید پشتیبانی انجام میشود."_s);
    }
    // Measured on the raw bytes, and a file of exactly the limit passes; base64 then makes it a
    // third larger, up to 23,767,724 characters.
    if (bytes.size() > sizeLimit) {
        throw AppError::state(u"حجم پشتیبان بیش از حد مجاز است."_s);
    }
    // No session is passed, so the identifier is derived from the machine identifier. The same
    // value goes into the body and the X-Vyr-Device header.
    QCoro::Task<QString> identifying = DeviceIdentity(channel).deviceId();
    const QString deviceId = co_await std::move(identifying);
    QCoro::Task<QString> reading = NativeBackupAccount::token(channel);
    const QString token = co_await std::move(reading);

    // The image is the salon's whole database: encoding it and reading the answer run on workers.
    QFuture<QByteArray> encoding =
        runOnPool(*QThreadPool::globalInstance(), [deviceId, bytes = std::move(bytes)]() mutable {
            // The lambda is mutable so that it can release its own copy of the image before dump()
            // creates yet another large buffer.
            Json body = Json::object();
            body["device_id"] = toStd(deviceId);
            body["file"] = bytes.toBase64().toStdString();
            bytes = QByteArray();  // the base64 copy is the one still needed
            return QByteArray::fromStdString(body.dump());
        });
    QByteArray body = co_await std::move(encoding);
    HttpRequest request = HttpRequest::post(NativeBackupAccount::endpointFor(open ? u"open"_s : u"seal"_s),
                                            std::move(body), timeLimit);
    request.addHeader("Content-Type", "application/json");
    request.addHeader("Origin", NativeBackupAccount::origin().toUtf8());
    request.addHeader("Authorization", "Bearer " + token.toUtf8());
    request.addHeader("X-Vyr-Device", deviceId.toUtf8());
    QFuture<HttpResponse> sending = client.send(std::move(request));
    HttpResponse response = co_await std::move(sending);
    QFuture<QByteArray> decoding =
        runOnPool(*QThreadPool::globalInstance(),
                  [response = std::move(response), open] { return returnedFile(response, open); });
    co_return co_await std::move(decoding);
}
