/*
 * Sends one action to the SMS panel by a route chosen from the current mode at each call. The
 * shared account goes through the signed-in session; otherwise callLocal reads the owner's token,
 * checks the endpoint, posts the fields and accepts only a confirmed reply. The owner account and
 * the client sit in process-wide slots that are read during the call, so a setter acts on later
 * reads.
 */
#include "services/salon_sms.h"

#include <qcoro/qcorofuture.h>

#include "core/app_error.h"
#include "net/http_client.h"
#include "platform/native_channel.h"
#include "services/mode_context.h"
#include "services/native_backup_account.h"
#include "services/shared/web_session.h"

using namespace Qt::StringLiterals;

namespace {

// The backup owner's account kept in the runner's protected slot.
class BackupOwnerAccount : public SmsOwnerAccount {
public:
    QUrl endpoint() const override { return NativeBackupAccount::endpoint(); }
    QCoro::Task<QString> token() const override {
        return NativeBackupAccount::token(NativeChannel::running());
    }
};

// Hands out a reference to the slot, so that setOwnerAccount can exchange the pointer in place.
std::shared_ptr<SmsOwnerAccount>& ownerAccountSlot() {
    static std::shared_ptr<SmsOwnerAccount> account = std::make_shared<BackupOwnerAccount>();
    return account;
}

HttpClient*& clientSlot() {
    static HttpClient* client = nullptr;
    return client;
}

// A message that is not text is shown as its JSON: {"message": 42} gives "42". A missing or null
// one gives the fixed sentence.
QString refusalOf(const Json& reply) {
    const auto message = reply.find("message");
    if (message != reply.end() && !message->is_null()) {
        return message->is_string() ? toQString(message->get<std::string>()) : toQString(message->dump());
    }
    return u"اتصال پنل شخصی انجام نشد."_s;
}

}  // namespace

QString SmsOwnerAccount::linkingSentence() {
    return NativeBackupAccount::notLinkedSentence();
}

// Null puts the backup owner's account back, so the slot is never empty and ownerAccount() can
// dereference it unchecked.
void SalonSms::setOwnerAccount(std::shared_ptr<SmsOwnerAccount> account) {
    ownerAccountSlot() = account ? std::move(account) : std::make_shared<BackupOwnerAccount>();
}

SmsOwnerAccount& SalonSms::ownerAccount() {
    return *ownerAccountSlot();
}

void SalonSms::setHttpClient(HttpClient* client) {
    clientSlot() = client;
}

QCoro::Task<Json> SalonSms::call(QString action, Json fields) {
    if (ModeContext::current().mode() == AppMode::SharedAccount) {
        // Held by this step until the answer.
        const std::shared_ptr<WebSession> session = ModeContext::current().heldWebSession();
        // The session's answer is passed on as it comes; the "ok" test and refusalOf serve the
        // local route only.
        QFuture<Json> calling = session->call(u"/salon-sms/"_s + action, fields);
        co_return co_await std::move(calling);
    }
    QCoro::Task<Json> calling = callLocal(std::move(action), std::move(fields));
    co_return co_await std::move(calling);
}

QCoro::Task<Json> SalonSms::callLocal(QString action, Json fields) {
    // The token first: without it nothing is sent.
    QCoro::Task<QString> reading = ownerAccount().token();
    const QString token = co_await std::move(reading);
    const QUrl base = ownerAccount().endpoint();
    // The bearer token and the web-service password travel only encrypted.
    if (base.scheme() != u"https"_s || base.host().isEmpty()) {
        throw AppError::state(u"نشانی سرویس پنل پیامک امن نیست."_s);
    }
    // Resolving keeps the base path only up to its last slash: "/native-backup/" and "status" give
    // "/native-backup/salon-sms/status".
    const QUrl address = base.resolved(QUrl(u"salon-sms/"_s + action));
    QUrl origin;
    origin.setScheme(base.scheme());
    origin.setHost(base.host());
    origin.setPort(base.port());
    HttpRequest request = HttpRequest::post(address, QByteArray::fromStdString(fields.dump()), kTimeLimit);
    request.addHeader("Origin", origin.toString().toUtf8())
        .addHeader("Content-Type", "application/json")
        .addHeader("Authorization", "Bearer " + token.toUtf8());
    HttpClient& client = clientSlot() ? *clientSlot() : HttpClient::instance();
    QFuture<HttpResponse> sending = client.send(std::move(request));
    const HttpResponse response = co_await std::move(sending);
    Json reply;
    try {
        // Parsed before the status is looked at, so that a refusal with a JSON body can still
        // supply its message.
        reply = Json::parse(response.body.toStdString());
    } catch (const Json::parse_error& error) {
        throw AppError::format(QString::fromUtf8(error.what()));
    }
    if (!reply.is_object()) {
        throw AppError::format(u"پاسخ پنل پیامک معتبر نیست."_s);
    }
    const auto ok = reply.find("ok");
    // Both must hold: a 200 with ok false is refused, and so is a 500 with ok true. Only the JSON
    // value true passes, not 1 or "true".
    if (!response.isSuccess() || ok == reply.end() || *ok != true) {
        throw AppError::state(refusalOf(reply));
    }
    co_return reply;
}
