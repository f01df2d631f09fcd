#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QWidget>

#include "services/ai_advisor_service.h"

class BusyIndicator;
class ChoiceChips;
class MessageLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// A chat with the AI advisor about the salon's business, with the figures of a chosen period. The
// conversation lives only while the screen is open. In shared-account mode nothing can be sent.
class AdvisorScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdvisorScreen(QWidget* parent = nullptr);

    static QString defaultQuestion();

    bool isBusy() const { return m_busy; }
    const QList<AdvisorMessage>& messages() const { return m_messages; }
    QString periodKey() const { return m_periodKey; }

private:
    QCoro::Task<> ask();
    void newConversation();
    void setBusy(bool busy);
    void showMessages();
    void showError(const QString& text);
    void fitInputHeight();

    bool m_sharedMode;
    QString m_periodKey;
    QList<AdvisorMessage> m_messages;
    bool m_busy = false;

    QToolButton* m_newConversation;
    ChoiceChips* m_chips;
    QVBoxLayout* m_messageCards;
    QWidget* m_errorCard;
    MessageLabel* m_errorText;
    QPlainTextEdit* m_input;
    QList<QPushButton*> m_promptButtons;
    QPushButton* m_send;
    BusyIndicator* m_sending;
};
