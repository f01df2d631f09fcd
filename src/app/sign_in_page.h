#pragma once

#include <QWidget>

class MessageLabel;
class QLabel;
class QLineEdit;
class QPushButton;

// The shared account's sign-in column, in its two steps: the mobile number, then the SMS code with
// its resend countdown. It only shows; the gate decides what each button does.
class SignInPage : public QWidget {
    Q_OBJECT
public:
    explicit SignInPage(QWidget* parent = nullptr);

    QLineEdit* phoneField() const { return m_phone; }
    QLineEdit* codeField() const { return m_code; }

    // false: the number step; true: the code step.
    void showCodeStep(bool code);
    bool isCodeStep() const { return m_codeStep; }
    void setBusy(bool busy);
    // Seconds until the code may be sent again; 0: now.
    void setCountdown(int seconds);
    // Empty hides the line.
    void setMessage(const QString& text);
    QString message() const;

signals:
    void codeRequested();
    void codeEntered();
    void numberChangeAsked();

private:
    void showState();

    QLabel* m_title;
    QLabel* m_phoneCaption;
    QLabel* m_codeCaption;
    QLineEdit* m_phone;
    QLineEdit* m_code;
    QPushButton* m_request;
    QPushButton* m_enter;
    QPushButton* m_resend;
    QPushButton* m_changeNumber;
    MessageLabel* m_message;
    bool m_codeStep = false;
    bool m_busy = false;
    int m_countdown = 0;
};
