#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <memory>

#include "fakes/fake_web_service.h"

// The backup service over HTTPS under "/native-backup/": the owner's account (an SMS code, always
// kCode, for a number; a bearer token of the service's form for a right code) and a development
// seal bound to the device that honours the header, the size limit and the reply fields. A sealed
// file opens only for the device that sealed it and only with a known token. Any path may be
// scripted through web().on() to answer otherwise.
class FakeBackupService {
public:
    static constexpr char kCode[] = "123456";

    FakeBackupService();

    QUrl origin() const { return m_web.origin(); }
    FakeWebService& web() { return m_web; }

    // A token the service accepts from now on, for phone (as issued by a complete request).
    QString issueToken(const QString& phone);
    // The phone the service writes back for a typed one (by default the same).
    void setReturnedPhone(const QString& phone);
    // From now on the complete request answers this token instead of a well-formed one.
    void setIssuedToken(const QString& token);

    QList<FakeRequest> requests(const QString& action) const {
        return m_web.requests("POST", QStringLiteral("/native-backup/") + action);
    }
    // The seal's own content of plain for device, as seal would answer it.
    static QByteArray seal(const QByteArray& plain, const QString& deviceId);

    struct State;

private:
    FakeWebService m_web{FakeWebService::Transport::Https};
    std::shared_ptr<State> m_state;
};
