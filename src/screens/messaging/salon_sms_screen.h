#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/json.h"

class MessageLabel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// Decides whether the SMS panel may be used: in local mode the backup owner's account must be
// linked (the gate may ask the user to link it); true lets the panel run.
using SmsPanelGate = std::function<QCoro::Task<bool>(QWidget* screen)>;

// The gate of the running mode: shared-account mode always passes; local mode passes once the
// owner's account has a usable token, and otherwise tells the user to link it first.
SmsPanelGate defaultSmsPanelGate();

// The salon's own SMS panel, opened with the recipients and the message to start with (the
// reminders list passes a customer's number and the reminder; the settings page passes nothing).
QWidget* salonSmsScreen(const QString& recipients = {}, const QString& message = {});

// The panel of the salon's own account at the SMS web service: link it (username, web-service
// password, sending line), see its credit, unlink it, and send one text to a few numbers after a
// preview and an explicit consent, with the history of earlier requests. The password lives only in
// its hidden field until a successful link clears it.
class SalonSmsScreen : public QWidget {
    Q_OBJECT
public:
    SalonSmsScreen(const QString& recipients, const QString& message,
                   SmsPanelGate gate = defaultSmsPanelGate(), QWidget* parent = nullptr);

    bool isReady() const { return m_ready; }
    bool isBusy() const { return m_busy; }
    QString info() const;
    bool isConnected() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> openGate();
    // One action: the reply, or nothing when it did not run or failed (its text in the info line).
    QCoro::Task<std::optional<Json>> run(QString action, Json fields);
    QCoro::Task<> connectPanel();
    QCoro::Task<> unlink();
    QCoro::Task<> preview();
    void setBusy(bool busy);
    void setInfo(const QString& text);
    void showStatus();
    QLineEdit* addLine(QVBoxLayout* column, const QString& name, const QString& label, bool leftToRight);

    SmsPanelGate m_gate;
    bool m_gateAsked = false;
    bool m_ready = false;
    bool m_busy = false;
    std::optional<Json> m_lastStatus;
    QLineEdit* m_username;
    QLineEdit* m_password;
    QLineEdit* m_sender;
    QPlainTextEdit* m_recipients;
    QPlainTextEdit* m_message;
    QLabel* m_counter;
    QProgressBar* m_progress;
    MessageLabel* m_info;
    QWidget* m_sendSection;
    QVBoxLayout* m_logs;
    QList<QPushButton*> m_buttons;
};
