/*
 * Links this installation to the salon owner's phone at the backup service and serves the
 * resulting token to later requests. Linking takes two calls in order: requestCode answers a
 * challenge id, and complete sends it back with the typed code and has persist write the record to
 * the protected slot. token and ownerTag read that record through saved, which answers an empty
 * object for a record of another origin. Account requests go through call, and acceptedReply
 * judges their answers. The class holds no state of its own, so every read asks the slot again.
 */
#include "services/native_backup_account.h"

#include <qcoro/qcorofuture.h>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUuid>

#include "core/app_error.h"
#include "net/http_client.h"
#include "net/installation_settings.h"
#include "platform/native_channel.h"

using namespace Qt::StringLiterals;

namespace {

// A missing member and one of another type both read as a null QString, so callers can compare or
// match the result without a separate test.
QString textField(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? toQString(found->get<std::string>()) : QString();
}

}  // namespace

QString NativeBackupAccount::notLinkedSentence() {
    return u"ابتدا شمارهٔ صاحب سالن را در صفحهٔ پشتیبان با پیامک متصل کنید."_s;
}

QString NativeBackupAccount::phoneFormSentence() {
    return u"شماره را با ارقام انگلیسی وارد کنید."_s;
}

QString NativeBackupAccount::refusedSentence() {
    return u"تأیید شمارهٔ پشتیبان انجام نشد."_s;
}

QString NativeBackupAccount::notStoredSentence() {
    return u"ذخیرهٔ اتصال شماره انجام نشد."_s;
}

QUrl NativeBackupAccount::endpoint() {
    QUrl address = InstallationSettings::backupServiceOrigin();
    // origin() and endpointFor() come through here too, so a wrong setting stops a request before
    // it is built. An empty origin has no scheme and is refused the same way.
    if (address.scheme() != u"https"_s) {
        throw AppError::state(u"نشانی سرویس پشتیبان در تنظیمات نصب برنامه باید با https آغاز شود."_s);
    }
    // The closing slash matters to endpointFor(): resolving "auth/session" replaces whatever
    // follows the last slash, so without it "native-backup" would be dropped from the address.
    address.setPath(u"/native-backup/"_s);
    address.setQuery(QString());
    address.setFragment(QString());
    address.setUserInfo(QString());
    return address;
}

QString NativeBackupAccount::origin() {
    return endpoint().adjusted(QUrl::RemovePath).toString(QUrl::FullyEncoded);
}

QUrl NativeBackupAccount::endpointFor(const QString& relativePath) {
    // The path must be relative: "seal" gives /native-backup/seal, while "/seal" would replace the
    // whole path.
    return endpoint().resolved(QUrl(relativePath));
}

QCoro::Task<Json> NativeBackupAccount::saved(NativeChannel& channel) {
    QFuture<QVariant> reading = readProtectedSlot(channel, QString::fromLatin1(slotName));
    const QVariant stored = co_await std::move(reading);
    // Any answer that is not a string counts as no record rather than as an error.
    if (stored.typeId() != QMetaType::QString) {
        co_return Json::object();
    }
    const QByteArray text = stored.toString().toUtf8();
    // Parsing runs with exceptions off, so damaged text gives a discarded value, which the object
    // test below turns into "no record".
    Json record = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    // origin() is evaluated only once an object was read, so the https error of endpoint() can
    // come out of here when a record exists but the setting is wrong.
    if (!record.is_object() || textField(record, "origin") != origin()) {
        co_return Json::object();
    }
    co_return record;
}

bool NativeBackupAccount::isWellFormedToken(const QString& token) {
    static const QRegularExpression form(u"^[A-Za-z0-9_-]{43}$"_s);
    return form.match(token).hasMatch();
}

namespace {

// The record's token when it has the service's form, else the linking sentence.
QString usableToken(const Json& record) {
    const QString token = textField(record, "token");
    if (!NativeBackupAccount::isWellFormedToken(token)) {
        throw AppError::state(NativeBackupAccount::notLinkedSentence());
    }
    return token;
}

}  // namespace

QCoro::Task<QString> NativeBackupAccount::token(NativeChannel& channel) {
    QCoro::Task<Json> reading = saved(channel);
    const Json record = co_await std::move(reading);
    co_return usableToken(record);
}

QString NativeBackupAccount::tagOf(const QString& phone) {
    // The phone is hashed exactly as passed, without trimming or normalising, so the same number
    // written differently gets a different tag. Sixteen hexadecimal characters are the first 8 of
    // the hash's 32 bytes.
    return QString::fromLatin1(
        QCryptographicHash::hash(phone.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

QCoro::Task<QString> NativeBackupAccount::ownerTag(NativeChannel& channel) {
    QCoro::Task<Json> reading = saved(channel);
    const Json record = co_await std::move(reading);
    // Called only for its exception: a record without a usable token gives no tag, even if it has
    // a phone.
    usableToken(record);
    const auto phone = record.find("phone");
    if (phone == record.end() || !phone->is_string()) {
        throw AppError::state(notLinkedSentence());
    }
    co_return tagOf(toQString(phone->get<std::string>()));
}

QCoro::Task<Json> NativeBackupAccount::call(HttpClient& client, QString action, Json body, QString bearer) {
    HttpRequest request = HttpRequest::post(endpointFor(u"auth/"_s + action),
                                            QByteArray::fromStdString(body.dump()), timeLimit);
    request.addHeader("Origin", origin().toUtf8());
    request.addHeader("Content-Type", "application/json");
    // The linking requests run before a token exists and leave the header out.
    if (!bearer.isEmpty()) {
        request.addHeader("Authorization", "Bearer " + bearer.toUtf8());
    }
    QFuture<HttpResponse> sending = client.send(std::move(request));
    const HttpResponse response = co_await std::move(sending);
    const Json reply =
        acceptedReply(response, AppError::format(u"پاسخ سرویس پشتیبان خوانا نیست."_s), refusedSentence());
    co_return reply;
}

QCoro::Task<bool> NativeBackupAccount::isLinked(NativeChannel& channel, HttpClient& client) {
    bool linked = false;
    try {
        QCoro::Task<QString> reading = token(channel);
        const QString saved = co_await std::move(reading);
        // A missing or malformed token has already thrown above, so no request is sent for it. The
        // reply's contents are dropped; returning without an exception is the proof.
        QCoro::Task<Json> checking = call(client, u"session"_s, Json::object(), saved);
        co_await std::move(checking);
        linked = true;
    } catch (const std::exception&) {
        // No record, a malformed token, a refusal or no connection: the owner links again.
    }
    co_return linked;
}

QCoro::Task<QString> NativeBackupAccount::requestCode(HttpClient& client, QString phone) {
    static const QRegularExpression form(u"^09[0-9]{9}$"_s);
    const QString typed = phone.trimmed();
    // Surrounding blanks are forgiven, the form is not: 09123456789 passes, while 9123456789 and a
    // number in Persian digits are refused before anything is sent.
    if (!form.match(typed).hasMatch()) {
        throw AppError::state(phoneFormSentence());
    }
    Json body = Json::object();
    body["phone"] = toStd(typed);
    body["request_id"] = toStd(QUuid::createUuid().toString(QUuid::WithoutBraces));
    QCoro::Task<Json> asking = call(client, u"request"_s, std::move(body));
    const Json reply = co_await std::move(asking);
    const auto challenge = reply.find("challenge_id");
    if (challenge == reply.end() || !challenge->is_string()) {
        throw AppError::state(refusedSentence());
    }
    co_return toQString(challenge->get<std::string>());
}

QCoro::Task<void> NativeBackupAccount::complete(NativeChannel& channel, HttpClient& client,
                                                QString challengeId, QString code) {
    Json body = Json::object();
    body["challenge_id"] = toStd(challengeId);
    body["code"] = toStd(code.trimmed());
    QCoro::Task<Json> completing = call(client, u"complete"_s, std::move(body));
    const Json reply = co_await std::move(completing);
    QCoro::Task<void> storing = persist(channel, reply);
    co_await std::move(storing);
}

Json NativeBackupAccount::acceptedReply(const HttpResponse& response, const AppError& unreadable,
                                        const QString& refusal) {
    Json reply = Json::parse(response.body.constData(), response.body.constData() + response.body.size(),
                             nullptr, false);
    // Readability is judged before the status, so an HTML error page sent with status 502 gives
    // the unreadable error, not the refusal.
    if (!reply.is_object()) {
        throw unreadable;
    }
    const auto ok = reply.find("ok");
    // Only the JSON value true counts; 1 or "true" is a refusal. The test for a missing member
    // comes first because the iterator must not be read at the end.
    if (!response.isSuccess() || ok == reply.end() || *ok != true) {
        const auto message = reply.find("message");
        if (message != reply.end() && !message->is_null()) {
            // A message that is not a string is shown as its JSON text; a null or absent one falls
            // through to the refusal.
            throw AppError::state(message->is_string() ? toQString(message->get<std::string>())
                                                       : toQString(message->dump()));
        }
        throw AppError::state(refusal);
    }
    return reply;
}

QCoro::Task<void> NativeBackupAccount::persist(NativeChannel& channel, Json reply) {
    // A link whose token every later request would refuse is no link: the dialog stays open.
    const QString token = textField(reply, "token");
    const auto phone = reply.find("phone");
    if (!isWellFormedToken(token) || phone == reply.end() || !phone->is_string()) {
        throw AppError::state(refusedSentence());
    }
    Json record = Json::object();
    // saved() compares this with the origin configured at that time, which is what ties the token
    // to the service that issued it.
    record["origin"] = toStd(origin());
    record["token"] = toStd(token);
    // Kept as the service wrote it, because ownerTag() hashes this very text.
    record["phone"] = *phone;
    QFuture<bool> storing =
        writeProtectedSlot(channel, QString::fromLatin1(slotName), QString::fromStdString(record.dump()));
    if (!co_await std::move(storing)) {
        throw AppError::state(notStoredSentence());
    }
}
