#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include "ui/dialogs.h"

class HttpClient;
class NativeChannel;
class QLineEdit;
class QPushButton;

// Links the backup owner's number: the phone step asks the backup service for an SMS code, the code
// step sends it and keeps the account. Accepted once linked, rejected when cancelled.
class BackupAccountDialog : public FormDialog {
    Q_OBJECT
public:
    BackupAccountDialog(NativeChannel& channel, HttpClient& client, QWidget* parent);

    QLineEdit* phoneField() const { return m_phone; }
    QLineEdit* codeField() const { return m_code; }
    QPushButton* editPhoneButton() const { return m_editPhone; }
    bool isCodeStep() const { return !m_challengeId.isEmpty(); }

private:
    QCoro::Task<bool> submit();
    void showStep();
    void setWorking(bool working);
    void backToPhone();

    NativeChannel& m_channel;
    HttpClient& m_client;
    QLineEdit* m_phone;
    QLineEdit* m_code;
    QPushButton* m_editPhone;
    QString m_challengeId;
};

// True once a usable backup owner's account exists: the saved one when the service still accepts
// it (unless change), otherwise the one the owner links in the dialog; false when the dialog is
// cancelled or screen has gone. Every local backup action and the SMS panel ask it first.
QCoro::Task<bool> ensureBackupAccount(QWidget* screen, bool change = false);
QCoro::Task<bool> ensureBackupAccount(QWidget* screen, bool change, NativeChannel& channel, HttpClient& client);
