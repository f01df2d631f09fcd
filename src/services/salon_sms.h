#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>

#include "core/json.h"

class HttpClient;

// The backup owner's account as the SMS panel needs it in local mode: the backup service's base
// address (ending "/native-backup/") and the owner's bearer token.
class SmsOwnerAccount {
public:
    virtual ~SmsOwnerAccount() = default;
    virtual QUrl endpoint() const = 0;
    // The saved token; without a usable one, AppError::state with linkingSentence().
    virtual QCoro::Task<QString> token() const = 0;

    static QString linkingSentence();
};

// The salon's own account at the SMS web service, through the product's SMS-panel service: one
// request per action ("status", "connect", "credit", "disconnect", "prepare", "send"). Local mode
// posts to the backup service with the owner's bearer token, over https only; shared-account mode
// goes through the signed-in session. The fields are sent as they are and never logged: "connect"
// carries the web-service password.
class SalonSms {
public:
    static constexpr std::chrono::seconds kTimeLimit{30};

    // The reply as a JSON object; fails with the reply's message (or a fixed sentence) when refused.
    static QCoro::Task<Json> call(QString action, Json fields);
    // Shared-account mode: the signed-in salon account is all the panel needs, so this answers true.
    // (Local mode's panel asks for the backup owner's account instead.)
    static bool ensure() { return true; }

    // The owner's account used from now on (the backup owner's account unless one is set; tests).
    static void setOwnerAccount(std::shared_ptr<SmsOwnerAccount> account);
    static SmsOwnerAccount& ownerAccount();
    // The client used from now on (the program's own when null; tests).
    static void setHttpClient(HttpClient* client);

private:
    static QCoro::Task<Json> callLocal(QString action, Json fields);
};
