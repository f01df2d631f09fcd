/*
 * Plays the backup web service for tests by registering handlers on m_web. A client asks for a
 * challenge with its phone, completes it with kCode and receives a token, which it then sends as a
 * Bearer header to check its session or to seal and open files. The handlers and the public
 * setters share one State, guarded by its mutex, so a test can change the replies while the
 * service is running.
 */
#include "fakes/fake_backup_service.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRandomGenerator>
#include <mutex>

// Held through a shared_ptr that the handlers copy, so it lives as long as any handler does.
struct FakeBackupService::State {
    mutable std::mutex mutex;
    QHash<QString, QString> challenges;  // challenge id -> phone
    QHash<QString, QString> tokens;      // token -> phone
    QString returnedPhone;
    QString issuedToken;
    int nextChallenge = 1;
};

namespace {

// 17 MiB, applied to the decoded bytes and not to the longer base64 text.
constexpr qint64 kSizeLimit = 17'825'792;
// The literal macro keeps the trailing NUL, making 7 bytes; a QByteArray built from the plain C
// string would stop before it.
const QByteArray kHeader = QByteArrayLiteral("VYRBK1\0");

// A body that isn't a JSON object, a missing key and a value that isn't a string all give an empty
// string, so handlers need just one check.
QString field(const FakeRequest& request, const char* key) {
    if (!request.json || !request.json->is_object() || !request.json->contains(key) ||
        !request.json->at(key).is_string()) {
        return {};
    }
    return QString::fromStdString(request.json->at(key).get<std::string>());
}

FakeReply refusal(const QString& message, int status) {
    return FakeReply::json(Json{{"ok", false}, {"message", message.toStdString()}}, status);
}

// 32 random bytes are filled as 8 quint32 values and become 43 characters of URL-style base64
// without padding.
QString newToken() {
    QByteArray random(32, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    return QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The device's key stream byte at offset: the development seal only has to tie a file to a device.
QByteArray keyOf(const QString& deviceId) {
    return QCryptographicHash::hash(deviceId.toUtf8(), QCryptographicHash::Sha256);
}

// XOR with a repeating key, so a second pass with the same key restores the input. With a 32-byte
// key, byte 40 uses key[8]. The key must not be empty, because its size is the divisor.
QByteArray xored(const QByteArray& bytes, const QByteArray& key) {
    QByteArray out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out[i] = char(bytes[i] ^ key[i % key.size()]);
    }
    return out;
}

}  // namespace

// The layout is 7 header bytes, the first 8 bytes of the device's key, then the XORed content.
// Opening compares the first 15 bytes to recognise the device.
QByteArray FakeBackupService::seal(const QByteArray& plain, const QString& deviceId) {
    const QByteArray key = keyOf(deviceId);
    return kHeader + key.left(8) + xored(plain, key);
}

FakeBackupService::FakeBackupService() : m_state(std::make_shared<State>()) {
    const std::shared_ptr<State> state = m_state;
    m_web.on("POST", "/native-backup/auth/request", [state](const FakeRequest& request) {
        const QString phone = field(request, "phone");
        if (phone.isEmpty() || field(request, "request_id").size() != 36) {
            return refusal("شماره پذیرفته نشد.", 400);
        }
        std::lock_guard lock(state->mutex);
        const QString challenge = QStringLiteral("challenge-%1").arg(state->nextChallenge++);
        state->challenges.insert(challenge, phone);
        return FakeReply::json(Json{{"ok", true}, {"challenge_id", challenge.toStdString()}});
    });
    m_web.on("POST", "/native-backup/auth/complete", [state](const FakeRequest& request) {
        std::lock_guard lock(state->mutex);
        // An unknown challenge id gives an empty phone and is refused like a wrong code. The
        // challenge stays in place after a refusal, so the client can try again.
        const QString phone = state->challenges.value(field(request, "challenge_id"));
        if (phone.isEmpty() || field(request, "code") != QLatin1String(kCode)) {
            return refusal("کد پیامک درست نیست.", 400);
        }
        // A phone or token set by the test takes precedence over the normal one, and the token is
        // stored with the phone that was returned.
        const QString returned = state->returnedPhone.isEmpty() ? phone : state->returnedPhone;
        const QString token = state->issuedToken.isEmpty() ? newToken() : state->issuedToken;
        state->tokens.insert(token, returned);
        return FakeReply::json(Json{{"ok", true}, {"token", token.toStdString()}, {"phone", returned.toStdString()}});
    });
    // Takes the mutex itself, so a handler must not hold it when calling this: std::mutex is not
    // recursive. mid(7) skips "Bearer ".
    const auto authorised = [state](const FakeRequest& request) {
        const QByteArray header = request.header("Authorization");
        std::lock_guard lock(state->mutex);
        return header.startsWith("Bearer ") && state->tokens.contains(QString::fromLatin1(header.mid(7)));
    };
    m_web.on("POST", "/native-backup/auth/session", [authorised](const FakeRequest& request) {
        return authorised(request) ? FakeReply::json(Json{{"ok", true}}) : refusal("نشست معتبر نیست.", 401);
    });
    // Both routes share the checks for token, device and size, in that order; opening is captured
    // by value to tell them apart.
    for (const bool opening : {false, true}) {
        m_web.on("POST", opening ? "/native-backup/open" : "/native-backup/seal",
                 [authorised, opening](const FakeRequest& request) {
                     if (!authorised(request)) {
                         return refusal("نشست معتبر نیست.", 401);
                     }
                     const QString device = field(request, "device_id");
                     // The device id must be the same in the JSON body and in the X-Vyr-Device
                     // header.
                     if (device.isEmpty() || request.header("X-Vyr-Device") != device.toUtf8()) {
                         return refusal("دستگاه شناخته نشد.", 403);
                     }
                     const auto decoded = QByteArray::fromBase64Encoding(field(request, "file").toLatin1(),
                                                                         QByteArray::AbortOnBase64DecodingErrors);
                     // Invalid base64 becomes an empty file and gets the same 413 reply as an
                     // empty or oversized one.
                     const QByteArray file = decoded ? *decoded : QByteArray();
                     if (file.isEmpty() || file.size() > kSizeLimit) {
                         return refusal("فایل پذیرفته نشد.", 413);
                     }
                     QByteArray result;
                     if (opening) {
                         const QByteArray key = keyOf(device);
                         // A file sealed for another device has different key bytes after the
                         // header and is refused before decoding.
                         if (!file.startsWith(kHeader + key.left(8))) {
                             return refusal("این پشتیبان برای این دستگاه نیست.", 403);
                         }
                         result = xored(file.mid(kHeader.size() + 8), key);
                     } else {
                         result = seal(file, device);
                     }
                     return FakeReply::json(Json{{"ok", true}, {"file", result.toBase64().toStdString()}});
                 });
    }
}

// Gives a test a valid token at once, without going through the challenge and the code.
QString FakeBackupService::issueToken(const QString& phone) {
    const QString token = newToken();
    std::lock_guard lock(m_state->mutex);
    m_state->tokens.insert(token, phone);
    return token;
}

// Affects sign-ins completed from now on; tokens already issued keep their phone.
void FakeBackupService::setReturnedPhone(const QString& phone) {
    std::lock_guard lock(m_state->mutex);
    m_state->returnedPhone = phone;
}

void FakeBackupService::setIssuedToken(const QString& token) {
    std::lock_guard lock(m_state->mutex);
    m_state->issuedToken = token;
}
