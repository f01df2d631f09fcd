#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "services/shared/session_identity.h"

class DesktopShell;
class ModeContext;
class MessageLabel;
class QLabel;
class QPushButton;
class QStackedLayout;
class QTimer;
class SignInPage;
class WebSession;

// The home page of shared-account mode. It finds out whether this computer holds a signed-in
// session, signs in with a mobile number and an SMS code, opens the remote database, settles the
// outbox's kept command and only then shows the shell under the account bar. While the shell is
// shown it checks the session every 5 s and when the program comes back to the foreground: a new
// data revision refreshes the shown screens, a lost session returns to sign-in, and a changed
// server, database generation or device closes everything down to this page.
class WebAccountGate : public QWidget {
    Q_OBJECT
public:
    enum class Phase { Loading, Error, Login, Otp, Ready };
    Q_ENUM(Phase)
    static constexpr int kWatchIntervalMs = 5000;
    static constexpr int kResendSeconds = 60;

    explicit WebAccountGate(QWidget* parent = nullptr);
    ~WebAccountGate() override;

    Phase phase() const { return m_phase; }
    QString message() const { return m_message; }
    int resendCountdown() const { return m_countdown; }
    SignInPage* signInPage() const { return m_signIn; }
    DesktopShell* shell() const { return m_shell; }
    // Ticks every 5 s while the page lives (tests run the checks themselves).
    QTimer* watchTimer() const { return m_watchTimer; }

    // Reads the session and, when signed in, opens the account (phase "ready") or says why not.
    QCoro::Task<> refresh();
    QCoro::Task<> requestCode();
    QCoro::Task<> complete();
    // The watch: one check at a time, only in phase "ready"; a failed check changes nothing.
    QCoro::Task<> checkAccess();
    // Asks first; signs out and returns to sign-in.
    QCoro::Task<> logout();
    // One second of the resend countdown.
    void tickResend();

signals:
    void phaseChanged(WebAccountGate::Phase phase);

private:
    QWidget* buildLoadingPage();
    QWidget* buildErrorPage();
    QWidget* buildReadyPage();
    QWidget* buildBookingBanner(QWidget* parent);
    void showBookingNotice();
    void setPhase(Phase phase, const QString& message = {});
    void setMessage(const QString& message);
    void setBusy(bool busy);
    // Booking sync stopped, every page above this one closed, the shared database closed.
    QCoro::Task<> closeAccount();
    // The mode's session, held by the step that asks for it until that step ends.
    std::shared_ptr<WebSession> session() const;

    ModeContext& m_context;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_loadingPage = nullptr;
    QWidget* m_errorPage = nullptr;
    MessageLabel* m_errorText = nullptr;
    QPushButton* m_errorSignOut = nullptr;
    SignInPage* m_signIn = nullptr;
    QWidget* m_readyPage = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerTitle = nullptr;
    MessageLabel* m_bannerBody = nullptr;
    QPointer<DesktopShell> m_shell;
    QTimer* m_resendTimer = nullptr;
    QTimer* m_watchTimer = nullptr;

    Phase m_phase = Phase::Loading;
    QString m_message;
    QString m_challengeId;
    bool m_busy = false;
    bool m_checkRunning = false;
    int m_countdown = 0;
    SessionIdentity m_identity;
    qint64 m_dataRevision = 0;
};
