/*
 * Builds the shared account's backup page and runs its two actions against the backup service. An
 * action returns at once when one is already running; otherwise it sets the busy flag, opens a
 * file dialog, awaits the server and reports in the message line. A restore makes two server calls
 * with a question between them, and the preview the user agreed to is the very object handed to
 * the second call. After a dialog or a wait, a QPointer is checked before the page is used again.
 */
#include "screens/backup/shared_backup_screen.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <optional>

#include "core/app_error.h"
#include "core/clock.h"
#include "data/app_database.h"
#include "screens/backup/backup_page_parts.h"
#include "services/shared/shared_backup_service.h"
#include "ui/app_bar.h"
#include "ui/card_parts.h"
#include "ui/dialogs.h"
#include "ui/figure_cards.h"
#include "ui/file_chooser.h"
#include "ui/message_label.h"
#include "ui/screen_tasks.h"

using namespace Qt::StringLiterals;

namespace {

const QString kFileType = u"پشتیبان ژوک"_s;

}  // namespace

SharedBackupScreen::SharedBackupScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* page = addPageFrame(this, u"پشتیبان اطلاعات سالن"_s);
    QVBoxLayout* column = nullptr;
    page->addWidget(scrollingColumn(this, &column, 12));
    column->addWidget(textLabel(
        u"اطلاعات این حساب بین دستگاههای واردشده مشترک است. نسخهای از اطلاعات را برای خودتان دانلود و در جای امن نگهداری کنید."_s,
        this));
    m_download =
        backupActionButton(u"دانلود پشتیبان"_s, AppIconName::Download, nullptr, "downloadButton", this);
    m_restore =
        backupActionButton(u"بازیابی از پشتیبان"_s, AppIconName::Restore, "outlined", "restoreButton", this);
    column->addWidget(m_download);
    column->addWidget(m_restore);
    m_message = new MessageLabel(this);
    m_message->setObjectName(u"backupMessage"_s);
    m_message->hide();
    column->addWidget(m_message);
    column->addStretch();

    connect(m_download, &QPushButton::clicked, this, [this] { startTask(this, backup()); });
    connect(m_restore, &QPushButton::clicked, this, [this] { startTask(this, restore()); });
}

// Read from the label itself, so there is no second copy to keep in step with setMessage.
QString SharedBackupScreen::message() const {
    return m_message->message();
}

// Built from the preview alone, so it needs neither a page nor a server. A preview with 120
// customers, 450 appointments and 4 staff puts those numbers in that order, which lets the user
// notice a wrong file before the data is replaced.
QString SharedBackupScreen::confirmationText(const ServerBackupPreview& preview) {
    return u"این فایل "_s + QString::number(preview.customers) + u" مشتری، "_s +
           QString::number(preview.appointments) + u" نوبت و "_s + QString::number(preview.staff) +
           u" پرسنل دارد. اطلاعات فعلی این حساب در همه دستگاهها با فایل انتخابی جایگزین میشود. سرور پیش از جایگزینی یک پشتیبان میگیرد. ادامه میدهید؟"_s;
}

// Both actions test m_busy on entry, so a path that left it set on a living page would block them
// for as long as the page exists.
void SharedBackupScreen::setBusy(bool busy) {
    m_busy = busy;
    m_download->setEnabled(!busy);
    m_restore->setEnabled(!busy);
}

// The label's visibility follows its text, so setting an empty message hides the line.
void SharedBackupScreen::setMessage(const QString& text) {
    m_message->setMessage(text);
    m_message->setVisible(!text.isEmpty());
}

// The page becomes busy before the save dialog opens, so a second start while the dialog is up
// ends at the m_busy test.
QCoro::Task<> SharedBackupScreen::backup() {
    if (m_busy) {
        co_return;
    }
    QPointer<SharedBackupScreen> self(this);
    setBusy(true);
    const QString target =
        FileChooser::chooseFile(this, {FileRequest::Kind::Save,
                                       kFileType,
                                       {u"db"_s},
                                       SharedBackupService::proposedDownloadName(Clock::now().date())});
    if (!self) {
        co_return;
    }
    std::optional<QString> failure;
    // An empty path means that the dialog was cancelled; the server is then not asked.
    if (!target.isEmpty()) {
        try {
            SharedBackupService server = SharedBackupService::running();
            QCoro::Task<void> downloading = server.download(target);
            co_await std::move(downloading);
        } catch (const std::exception& error) {
            failure = errorText(error);
        }
    }
    // The page may have been closed during the download, and then there is no message line to
    // write to and no button to enable.
    if (!self) {
        co_return;
    }
    // Also when the save dialog was cancelled.
    setMessage(failure.value_or(u"دانلود فایل پشتیبان آغاز شد. فایل را در جای امن نگه دارید."_s));
    setBusy(false);
}

// Goes from the file to the server's preview, then the user's confirmation, then the replacement.
// Cancelling the dialog releases the buttons and leaves an earlier message standing.
QCoro::Task<> SharedBackupScreen::restore() {
    if (m_busy) {
        co_return;
    }
    QPointer<SharedBackupScreen> self(this);
    setBusy(true);
    const QString file =
        FileChooser::chooseFile(this, {FileRequest::Kind::Open, kFileType, {u"db"_s, u"sqlite"_s}, {}});
    if (!self) {
        co_return;
    }
    if (file.isEmpty()) {
        setBusy(false);
        co_return;
    }
    std::optional<QString> failure;
    bool restored = false;
    // One try covers both the preview and the restore. An error from the preview skips the
    // question, so no replacement is asked of the server, and its text goes to the message line.
    try {
        SharedBackupService server = SharedBackupService::running();
        QCoro::Task<ServerBackupPreview> previewing = server.preview(file);
        const ServerBackupPreview preview = co_await std::move(previewing);
        if (self) {
            QCoro::Task<bool> confirming =
                confirmAction(this, u"جایگزینی اطلاعات مشترک سالن"_s, confirmationText(preview),
                              u"بازیابی اطلاعات"_s, u"انصراف"_s, Consequence::Irreversible);
            // From here to the next test of self the page isn't used, as it may be closed while
            // the server replaces the data.
            if (co_await std::move(confirming)) {
                QCoro::Task<void> restoring = server.restore(preview, AppDatabase::instance());
                co_await std::move(restoring);
                restored = true;
            }
        }
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self) {
        co_return;
    }
    // Neither is set when the user declined the question; the message line then stays as it was.
    if (failure || restored) {
        setMessage(failure.value_or(
            u"بازیابی انجام شد. برای نمایش اطلاعات تازه، برنامه را ببندید و دوباره باز کنید."_s));
    }
    setBusy(false);
}
