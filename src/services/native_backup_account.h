#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QUrl>
#include <chrono>

#include "core/json.h"

class AppError;
class HttpClient;
struct HttpResponse;
class NativeChannel;

// The backup owner's account of local mode: the salon owner's mobile number, verified once by an SMS
// code at the backup service, and the bearer token the service issued for this installation. Kept as
// JSON {origin, token, phone} in the runner's protected slot "backup-account" and nowhere else.
// Sealed backups, the automatic backups' names and the salon's SMS panel need it; linking it needs a
// screen (screens/backup/backup_account_dialog.h).
class NativeBackupAccount {
public:
    static constexpr std::chrono::seconds timeLimit{45};
    static constexpr char slotName[] = "backup-account";

    // The backup service's base address: the installation's backup service origin with the path
    // "/native-backup/". The token travels to it, so only https is accepted.
    static QUrl endpoint();
    // Scheme, host and port of endpoint(), as sent in the "Origin" header.
    static QString origin();
    // endpoint() resolved with a relative path ("auth/session", "seal", "salon-sms/status").
    static QUrl endpointFor(const QString& relativePath);

    // The saved record; empty when there is none or it was written for another service origin. The
    // runner's keyring is asked off the calling thread.
    static QCoro::Task<Json> saved(NativeChannel& channel);
    // The saved token when it has the service's form, else the linking sentence as a state error.
    static QCoro::Task<QString> token(NativeChannel& channel);
    // The first 16 hexadecimal characters of SHA-256 over the saved phone; needs a usable token.
    static QCoro::Task<QString> ownerTag(NativeChannel& channel);
    static bool isWellFormedToken(const QString& token);
    // The owner tag of a phone number as the service wrote it.
    static QString tagOf(const QString& phone);

    // One account request: POST "auth/<action>" with body as JSON (bearer: the saved token or none).
    // Fails with the reply's message, or the default sentence, unless the status is 2xx and ok true.
    static QCoro::Task<Json> call(HttpClient& client, QString action, Json body, QString bearer = {});
    // Whether the saved account still works: a session request with its token. Never fails.
    static QCoro::Task<bool> isLinked(NativeChannel& channel, HttpClient& client);
    // Step one of linking: asks for an SMS code for phone (ASCII digits, "09" and nine more) and
    // answers the challenge id.
    static QCoro::Task<QString> requestCode(HttpClient& client, QString phone);
    // Step two: sends the typed code and keeps the account the service returns.
    static QCoro::Task<void> complete(NativeChannel& channel, HttpClient& client, QString challengeId,
                                      QString code);
    // A reply of the backup service as a JSON object; fails with unreadable when it is none, and
    // with the reply's message (else refusal) unless the status is 2xx and ok is true.
    static Json acceptedReply(const HttpResponse& response, const AppError& unreadable,
                              const QString& refusal);
    // Stores {origin, token, phone} of a "complete" reply; refuses a reply without a usable token. A
    // write the runner does not confirm (a failure of the keyring included) fails with notStoredSentence().
    static QCoro::Task<void> persist(NativeChannel& channel, Json reply);

    static QString notLinkedSentence();
    static QString phoneFormSentence();
    static QString refusedSentence();
    static QString notStoredSentence();
};
