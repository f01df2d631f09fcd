#pragma once

#include <QFuture>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

#include "core/json.h"
#include "services/shared/pending_storage.h"

class ChangeCounter;
class NativeChannel;
class WebSession;

// The outbox of the writes the server checks and applies once (a new appointment, a status, an
// invoice settlement, a payment, a package sale, a customer edit). One command at a time: it is kept
// in protected storage before it is sent and until an answer settles it, and a kept command is sent
// again, with its own request id and data, before anything new, so a lost answer never makes a
// second payment.
class SharedCommands {
public:
    static constexpr char kCreateAppointment[] = "appointment.create";
    static constexpr char kAppointmentStatus[] = "appointment.status";
    static constexpr char kSettleInvoice[] = "invoice.settle";
    static constexpr char kAddPayment[] = "payment.add";
    static constexpr char kSellPackage[] = "package.sell";
    static constexpr char kUpdateCustomer[] = "customer.update";

    // revision: raised after every confirmed command (on the thread that owns it). The outbox keeps
    // its session while it lives.
    SharedCommands(std::shared_ptr<WebSession> session, NativeChannel& channel, ChangeCounter& revision);
    // Over a session its caller keeps alive longer than the outbox.
    SharedCommands(WebSession& session, NativeChannel& channel, ChangeCounter& revision);
    ~SharedCommands();
    SharedCommands(const SharedCommands&) = delete;
    SharedCommands& operator=(const SharedCommands&) = delete;

    // The server's result; runs after every earlier outbox job has ended. epoch: the data's epoch the
    // command was prepared against (default: the session's storage_epoch). check, when given, runs on
    // the job just before this command is kept and sent, once a kept earlier one is settled; what it
    // throws ends the job with nothing sent. A repeat of the kept command is settled unchecked.
    QFuture<Json> send(const QString& operation, Json data, std::optional<QString> epoch = std::nullopt,
                       std::function<void()> check = {});
    // Settles the signed-in account's kept command, if any.
    QFuture<void> flush();
    // The current record with its etag and epoch (not outbox jobs).
    QFuture<Json> customer(qint64 id);
    QFuture<Json> invoice(qint64 id);

    // The key of the signed-in account's entry: SHA-256 of the API origin, "|" and the phone.
    QString owner() const;
    // Whether the server's code settles a command as refused.
    static bool isFinalCode(const QString& code);
    // Whether an error's text (its "Bad state: " lead or not) is the word that a command is kept
    // because its result is not yet confirmed: it may have been applied, so it is no failure to save.
    static bool isUnconfirmed(const QString& errorText);

private:
    Json sendNow(const QString& operation, const Json& data, const std::optional<QString>& epoch,
                 const std::function<void()>& check);
    void flushNow();
    Json readStore();
    void writeStore(const Json& store);
    Json resolve(Json& store, const Json& command, const std::string& key);
    QFuture<Json> record(const QString& path, qint64 id);

    std::shared_ptr<WebSession> m_kept;
    WebSession& m_session;
    PendingStorage m_storage;
    ChangeCounter& m_revision;
    // One thread: jobs run strictly one after another, a failed one never stops the next.
    QThreadPool m_jobs;
};
