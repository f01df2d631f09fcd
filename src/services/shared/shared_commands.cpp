/*
 * Sends commands to the server one at a time and keeps the unsettled one in storage, so that it
 * can be repeated under the same request id. send and flush queue jobs on a single-thread pool. A
 * send job first settles the account's kept entry, then stores the new command and sends it
 * through resolve, which erases the entry on a confirmed result or a final refusal and otherwise
 * leaves it. The store is a JSON object keyed by owner(), so entries of several accounts can stand
 * side by side. Record reads bypass the queue and go straight to the session.
 */
#include "services/shared/shared_commands.h"

#include <QCryptographicHash>
#include <QMetaObject>
#include <QUuid>

#include "core/app_error.h"
#include "data/run_on_pool.h"
#include "services/change_counter.h"
#include "services/shared/web_session.h"

namespace {

// A refusal with one of these codes drops the kept command; with another code it stays and is sent
// again. A code belongs here only if it means that the command was not applied, since the next
// attempt gets a new request id.
const QStringList kFinalCodes = {
    QStringLiteral("EDIT_CONFLICT"),     QStringLiteral("INVALID_ARGUMENT"),
    QStringLiteral("NOT_FOUND"),         QStringLiteral("REQUEST_REUSED"),
    QStringLiteral("DATABASE_REPLACED"), QStringLiteral("INSUFFICIENT_STOCK"),
    QStringLiteral("PAYMENT_CHANGED"),   QStringLiteral("BOOKING_CONFLICT"),
};

AppError keptAfterRefusal() {
    return AppError::state(
        QStringLiteral("نتیجهٔ ذخیره هنوز تأیید نشده است. عملیات محفوظ است و با همان شناسه بررسی میشود؛ آن را "
                       "دوباره بهعنوان پرداخت تازه ثبت نکنید."));
}

AppError keptUnreached() {
    return AppError::state(QStringLiteral(
        "نتیجهٔ ذخیره هنوز تأیید نشده است. پس از برقراری ارتباط، همان عملیات بررسی میشود؛ پرداخت "
        "تازه ثبت نکنید."));
}

// The data as compared with a kept command: without paid_at, so a payment typed again a moment
// later is the same payment.
std::string comparable(Json data) {
    if (data.is_object()) {
        data.erase("paid_at");
    }
    return data.dump();
}

}  // namespace

SharedCommands::SharedCommands(std::shared_ptr<WebSession> session, NativeChannel& channel,
                               ChangeCounter& revision)
    : SharedCommands(*session, channel, revision) {
    m_kept = std::move(session);
}

SharedCommands::SharedCommands(WebSession& session, NativeChannel& channel, ChangeCounter& revision)
    : m_session(session), m_storage(channel), m_revision(revision) {
    // Jobs read, change and write back the whole store. Two at once could overwrite each other's
    // entry, so the limit must stay at one.
    m_jobs.setMaxThreadCount(1);
}

SharedCommands::~SharedCommands() {
    // Queued jobs use this object, so they must end before its members go; the wait can last as
    // long as their requests.
    m_jobs.waitForDone();
}

bool SharedCommands::isFinalCode(const QString& code) {
    return kFinalCodes.contains(code);
}

bool SharedCommands::isUnconfirmed(const QString& errorText) {
    const QString message = withoutLeading(errorText, AppError::prefix(AppError::Kind::State));
    // Compared with the messages these two functions build, so their wording can change without
    // breaking the test.
    return message == keptAfterRefusal().message() || message == keptUnreached().message();
}

QString SharedCommands::owner() const {
    const QString phone = m_session.stateText("phone");
    if (phone.isEmpty()) {
        throw AppError::state(QStringLiteral("ابتدا وارد حساب سالن شوید."));
    }
    const QString account =
        ProtectedSessionClient::originText(m_session.apiBase()) + QLatin1Char('|') + phone;
    return QString::fromLatin1(
        QCryptographicHash::hash(account.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QFuture<Json> SharedCommands::send(const QString& operation, Json data, std::optional<QString> epoch,
                                   std::function<void()> check) {
    // The account and the default epoch are read when the job runs, not when it is queued.
    return runOnPool(m_jobs, [this, operation, data = std::move(data), epoch = std::move(epoch),
                              check = std::move(check)] { return sendNow(operation, data, epoch, check); });
}

QFuture<void> SharedCommands::flush() {
    return runOnPool(m_jobs, [this] { flushNow(); });
}

QFuture<Json> SharedCommands::customer(qint64 id) {
    return record(QStringLiteral("/commands/customer"), id);
}

QFuture<Json> SharedCommands::invoice(qint64 id) {
    return record(QStringLiteral("/commands/invoice"), id);
}

QFuture<Json> SharedCommands::record(const QString& path, qint64 id) {
    // A failed call skips the continuation, and its error passes on to the returned future.
    return m_session.call(path, Json{{"id", id}}).then([](const Json& reply) {
        if (!reply.contains("result") || !reply["result"].is_object()) {
            throw AppError::type(QStringLiteral("پاسخ سرور سابقه را نیاورده است."));
        }
        return reply["result"];
    });
}

Json SharedCommands::readStore() {
    const std::optional<QString> text = m_storage.read();
    if (!text || text->isEmpty()) {
        return Json::object();
    }
    const QByteArray bytes = text->toUtf8();
    const Json store = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    // Unreadable text is an error, not an empty store: starting afresh would overwrite a command
    // that may still be unsettled.
    if (store.is_discarded()) {
        throw AppError::format(QStringLiteral("سابقه عملیات خوانا نیست."));
    }
    if (!store.is_object()) {
        throw AppError::state(QStringLiteral(
            "سابقه عملیات نیازمند بررسی است؛ برای جلوگیری از ثبت دوباره، عملیات تازه ارسال نشد."));
    }
    return store;
}

void SharedCommands::writeStore(const Json& store) {
    m_storage.write(toQString(store.dump()));
}

Json SharedCommands::sendNow(const QString& operation, const Json& data, const std::optional<QString>& epoch,
                             const std::function<void()>& check) {
    Json store = readStore();
    const std::string key = toStd(owner());
    if (store.contains(key) && store[key].is_object()) {
        // A copy, because resolve erases the entry from store while this command is still needed
        // for the comparison below.
        const Json pending = store[key];
        // If the kept command stays unsettled or is finally refused, this throws and the new
        // command is neither kept nor sent. After a final refusal the entry is gone, so the next
        // send can go ahead.
        Json result = resolve(store, pending, key);
        if (pending.value("operation", Json()) == toStd(operation) &&
            comparable(pending.value("data", Json())) == comparable(data)) {
            return result;  // the same command, sent again after a lost answer: already applied
        }
    }
    const QString usedEpoch = epoch.value_or(m_session.stateText("storage_epoch"));
    // A session without a storage_epoch gives empty text and stops here, before anything is kept.
    if (usedEpoch.size() != 32) {
        throw AppError::state(QStringLiteral("اطلاعات حساب را دوباره دریافت کنید."));
    }
    if (check) {
        check();
    }
    // The request id is fixed here and stored with the command, so later resends carry the same
    // one.
    const Json command = {{"epoch", toStd(usedEpoch)},
                          {"request_id", toStd(QUuid::createUuid().toString(QUuid::WithoutBraces))},
                          {"operation", toStd(operation)},
                          {"data", data}};
    store[key] = command;
    writeStore(store);  // kept before it is sent: a failed write sends nothing
    return resolve(store, command, key);
}

void SharedCommands::flushNow() {
    Json store = readStore();
    const std::string key = toStd(owner());
    if (store.contains(key) && store[key].is_object()) {
        // The command refers into store here, which works because resolve has finished reading it
        // before it erases the entry.
        resolve(store, store[key], key);
    }
}

Json SharedCommands::resolve(Json& store, const Json& command, const std::string& key) {
    Json result;
    try {
        const Json reply = m_session.callBlocking(QStringLiteral("/commands"), command);
        if (!reply.contains("result") || !reply["result"].is_object()) {
            // Such a reply proves neither success nor refusal. The throw lands in the catch below,
            // where its kind leads to the same message and the entry stays.
            throw keptUnreached();
        }
        result = reply["result"];
    } catch (const AppError& error) {
        if (error.kind() != AppError::Kind::WebApi) {
            throw keptUnreached();
        }
        if (!isFinalCode(error.code())) {
            throw keptAfterRefusal();
        }
        // Erased before the refusal is passed on; otherwise the refused command would be sent
        // again ahead of the next one.
        store.erase(key);
        writeStore(store);
        throw;
    }
    store.erase(key);
    try {
        writeStore(store);
    } catch (const AppError&) {
        // Confirmed, but still kept: the next send or flush asks again with the same request id.
        throw keptUnreached();
    }
    // Queued because this runs on a pool thread and the counter must be raised on its own.
    // Refusals and a failed erase do not reach this point.
    QMetaObject::invokeMethod(&m_revision, &ChangeCounter::publish, Qt::QueuedConnection);
    return result;
}
