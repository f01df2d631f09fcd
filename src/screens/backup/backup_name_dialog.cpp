/*
 * Asks for a backup's file name and returns it, or nothing when the dialog is cancelled. The
 * submit handler has backupFileName() check the typed text and keeps the result in m_chosen, which
 * ask() picks up once the dialog is accepted.
 */
#include "screens/backup/backup_name_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/backup_filename.h"
#include "ui/card_parts.h"
#include "ui/screen_tasks.h"

using namespace Qt::StringLiterals;

BackupNameDialog::BackupNameDialog(const QString& proposed, QWidget* parent)
    : FormDialog(u"نام فایل پشتیبان"_s, parent) {
    m_name = new QLineEdit(proposed, this);
    m_name->setObjectName(u"backupName"_s);
    addField(u"نام دلخواه"_s, m_name);
    body()->addWidget(textLabel(u"پسوند .db خودکار اضافه میشود."_s, this, "note"));
    setButtons(u"ساخت و ادامه"_s, u"انصراف"_s);
    setMinimumWidth(380);
    setSubmit([this]() -> QCoro::Task<bool> {
        try {
            m_chosen = backupFileName(m_name->text());
        } catch (const AppError& refusal) {
            // A refused name shows its reason and returns false, so the text can be corrected;
            // only AppError is handled here.
            setError(refusal.message());
            co_return false;
        }
        setError(QString());
        co_return true;
    });
    m_name->setFocus();
}

QCoro::Task<std::optional<QString>> BackupNameDialog::ask(QWidget* screen, const QString& proposed) {
    auto* dialog = new BackupNameDialog(proposed, screen);
    QPointer<BackupNameDialog> asked(dialog);
    QCoro::Task<bool> answering = ::accepted(screen, dialog);
    const bool named = co_await std::move(answering);
    // The dialog is checked as well as the answer, because chosenName() reads from it and it may
    // have been destroyed during the wait.
    if (!named || !asked) {
        co_return std::nullopt;
    }
    co_return asked->chosenName();
}
