/*
 * Links a phone number in two steps within one dialog. m_challengeId decides the step: empty means
 * the phone, filled means the code, and showStep(), setWorking() and submit() all go by it.
 * ensureBackupAccount() opens the dialog only when no usable account is found or a change is asked
 * for.
 */
#include "screens/backup/backup_account_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "net/http_client.h"
#include "platform/native_channel.h"
#include "services/native_backup_account.h"
#include "ui/right_to_left.h"
#include "ui/screen_tasks.h"

using namespace Qt::StringLiterals;

namespace {
const QString kSendCode = u"ارسال کد"_s;
const QString kConfirm = u"تأیید شماره"_s;
}  // namespace

BackupAccountDialog::BackupAccountDialog(NativeChannel& channel, HttpClient& client, QWidget* parent)
    : FormDialog(u"شمارهٔ صاحب پشتیبان"_s, parent), m_channel(channel), m_client(client) {
    auto* explanation = new QLabel(
        u"این شماره برای مالکیت پشتیبان و اتصال پنل شخصی سالن تأیید میشود. اتصال "
        u"شماره، اطلاعات محلی سالن را جابهجا نمیکند."_s,
        this);
    explanation->setTextFormat(Qt::PlainText);
    explanation->setWordWrap(true);
    body()->addWidget(explanation);

    m_phone = new QLineEdit(this);
    m_phone->setObjectName(u"backupOwnerPhone"_s);
    m_phone->setLayoutDirection(Qt::LeftToRight);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // The caption's name must be the field's name plus "Label", since showStep() finds it that way
    // to hide it with its field.
    addField(u"شماره موبایل"_s, m_phone)->setObjectName(u"backupOwnerPhoneLabel"_s);
    m_code = new QLineEdit(this);
    m_code->setObjectName(u"backupOwnerCode"_s);
    m_code->setLayoutDirection(Qt::LeftToRight);
    m_code->setInputMethodHints(Qt::ImhDigitsOnly);
    addField(u"کد پیامک"_s, m_code)->setObjectName(u"backupOwnerCodeLabel"_s);

    setButtons(kSendCode, u"انصراف"_s);
    m_editPhone = addButton(u"اصلاح شماره"_s);
    connect(m_editPhone, &QPushButton::clicked, this, &BackupAccountDialog::backToPhone);
    setSubmit([this] { return submit(); });
    setMinimumWidth(420);
    showStep();
}

void BackupAccountDialog::showStep() {
    const bool code = isCodeStep();
    for (QWidget* field : {static_cast<QWidget*>(m_phone), static_cast<QWidget*>(m_code)}) {
        // True for the one field of the current step: on the phone step code is false, so m_phone
        // gives false == false and shows, while m_code is hidden.
        const bool shown = (field == m_code) == code;
        field->setVisible(shown);
        if (auto* caption = findChild<QLabel*>(field->objectName() + u"Label"_s)) {
            caption->setVisible(shown);
        }
    }
    m_editPhone->setVisible(code);
    acceptButton()->setText(code ? kConfirm : kSendCode);
    (code ? m_code : m_phone)->setFocus();
}

void BackupAccountDialog::setWorking(bool working) {
    m_phone->setEnabled(!working);
    m_code->setEnabled(!working);
    m_editPhone->setEnabled(!working);
    acceptButton()->setText(working ? u"در حال بررسی…"_s : (isCodeStep() ? kConfirm : kSendCode));
    if (!working) {
        // Disabled while the step ran, the step's field could not take the keyboard before.
        (isCodeStep() ? m_code : m_phone)->setFocus();
    }
}

void BackupAccountDialog::backToPhone() {
    // Emptying the challenge is what returns to the phone step, so it has to come before
    // showStep(). The number stays in its field to be corrected.
    m_challengeId.clear();
    m_code->clear();
    setError(QString());
    showStep();
}

QCoro::Task<bool> BackupAccountDialog::submit() {
    // The dialog may be destroyed while a request is awaited. The pointer tells whether members
    // may still be used afterwards, and the channel and client are held apart from the dialog.
    QPointer<BackupAccountDialog> self(this);
    NativeChannel& channel = m_channel;
    HttpClient& client = m_client;
    setWorking(true);
    // Put the buttons back whatever the step's outcome; the frame shows a failure in the error line.
    const auto restore = qScopeGuard([self] {
        // Runs when the coroutine ends, by return or by exception, and by then the dialog may be
        // gone.
        if (self) {
            self->setWorking(false);
        }
    });
    if (m_challengeId.isEmpty()) {
        QCoro::Task<QString> asking = NativeBackupAccount::requestCode(client, m_phone->text());
        const QString challenge = co_await std::move(asking);
        if (self) {
            m_challengeId = challenge;
            showStep();
        }
        // A sent code is only half the work, so the dialog is not accepted yet; the next submit
        // finds the challenge and takes the branch below.
        co_return false;
    }
    QCoro::Task<void> completing =
        NativeBackupAccount::complete(channel, client, m_challengeId, m_code->text());
    co_await std::move(completing);
    // No member is used after this await, so the dialog need not be checked again.
    co_return true;
}

QCoro::Task<bool> ensureBackupAccount(QWidget* screen, bool change) {
    return ensureBackupAccount(screen, change, NativeChannel::running(), HttpClient::instance());
}

QCoro::Task<bool> ensureBackupAccount(QWidget* screen, bool change, NativeChannel& channel,
                                      HttpClient& client) {
    QPointer<QWidget> guard(screen);
    // With change set, the saved account is not even checked, so the owner gets the dialog
    // although the link still works.
    if (!change) {
        QCoro::Task<bool> checking = NativeBackupAccount::isLinked(channel, client);
        if (co_await std::move(checking)) {
            co_return true;
        }
    }
    // The check above may have taken a while; a screen closed or hidden meanwhile gets no dialog,
    // and the answer is false.
    if (!guard || !guard->isVisible()) {
        co_return false;
    }
    auto* dialog = new BackupAccountDialog(channel, client, guard);
    QCoro::Task<bool> asking = accepted(guard, dialog);
    co_return co_await std::move(asking);
}
