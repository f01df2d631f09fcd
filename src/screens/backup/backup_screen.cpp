/*
 * Builds the local backup page and runs its actions as coroutines. The constructor wires each
 * button to a task and starts one more that fills the latest-backup line. The automatic backup,
 * the manual backup and the restore go on only when ensureBackupAccount answers true; they hold
 * the page busy around the service call, keep an error as text and report it in a snack bar. The
 * page can be destroyed during a wait, so a coroutine that uses it afterwards checks a QPointer
 * first.
 */
#include "screens/backup/backup_screen.h"

#include <qcoro/qcorofuture.h>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "data/app_database.h"
#include "data/durable_files.h"
#include "screens/backup/backup_account_dialog.h"
#include "screens/backup/backup_name_dialog.h"
#include "screens/backup/backup_page_parts.h"
#include "screens/backup/shared_backup_screen.h"
#include "services/backup_service.h"
#include "ui/app_bar.h"
#include "ui/card_parts.h"
#include "ui/figure_cards.h"
#include "ui/file_chooser.h"
#include "ui/icons.h"
#include "ui/placeholder_view.h"
#include "ui/screen_tasks.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

// Opens the error texts of the automatic backup and the restore; the manual backup has its own
// wording.
const QString kBackupFailed = u"عملیات پشتیبان انجام نشد: "_s;
const QString kFileType = u"SQLite backup"_s;

// The created backup put at the place the user chose, replacing a file that is there.
void copyTo(const QString& created, const QString& chosen) {
    // Both paths are made absolute first, so a relative and a full spelling of one file match.
    // Without this return the file would be written over itself.
    if (QFileInfo(created).absoluteFilePath() == QFileInfo(chosen).absoluteFilePath()) {
        return;
    }
    // The source is opened before anything is written, so a backup that can't be opened leaves the
    // file at the chosen place untouched.
    QFile source(created);
    if (!source.open(QIODevice::ReadOnly)) {
        throw AppError::state(u"فایل پشتیبان خوانده نشد: "_s + source.errorString());
    }
    writeFileDurably(chosen, source.readAll());
}

}  // namespace

BackupScreen::BackupScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* page = addPageFrame(this, u"پشتیبانگیری و بازیابی"_s);
    QVBoxLayout* column = nullptr;
    page->addWidget(scrollingColumn(this, &column, 12));

    m_owner = backupActionButton(u"اتصال یا تغییر شمارهٔ صاحب پشتیبان"_s, AppIconName::Verified, "text",
                                 "ownerButton", this);
    column->addWidget(m_owner, 0, Qt::AlignLeading);

    QVBoxLayout* card = nullptr;
    column->addWidget(makeCard(this, &card));
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    auto* shield = new QLabel(this);
    shield->setPixmap(
        appIconPixmap(AppIconName::Shield, AppTheme::current().primary, 24, devicePixelRatioF()));
    heading->addWidget(shield);
    heading->addWidget(boldLabel(u"محافظت خودکار از اطلاعات"_s, this), 1);
    card->addLayout(heading);
    card->addWidget(
        textLabel(u"برنامه روزی یک نسخه پشتیبان محلی میسازد و ۷ نسخه آخر را نگه میدارد. برای خرابی یا "
                  u"تعویض کامپیوتر، فایل دستی را هم در جای امن خارج از کامپیوتر ذخیره کنید."_s,
                  this));
    // Starts with the sentence for no automatic backup, so the line isn't blank while loadLatest
    // waits.
    m_latest = textLabel(backupTimeLine(std::nullopt), this, "note");
    m_latest->setObjectName(u"latestBackup"_s);
    card->addWidget(m_latest);

    m_manual = backupActionButton(u"ساخت و ذخیره فایل پشتیبان خارج از کامپیوتر"_s, AppIconName::Share,
                                  nullptr, "manualButton", this);
    m_restore = backupActionButton(u"بازیابی از فایل پشتیبان"_s, AppIconName::Restore, "outlined",
                                   "restoreButton", this);
    m_automatic = backupActionButton(u"بررسی پشتیبان خودکار امروز"_s, AppIconName::Backup, "text",
                                     "automaticButton", this);
    for (QPushButton* button : {m_manual, m_restore, m_automatic}) {
        column->addWidget(button);
    }
    m_progress = new BusyIndicator(this);
    m_progress->hide();
    column->addWidget(m_progress, 0, Qt::AlignHCenter);
    column->addStretch();

    connect(m_owner, &QPushButton::clicked, this, [this] { startTask(this, changeOwner()); });
    connect(m_automatic, &QPushButton::clicked, this, [this] { startTask(this, makeAutoNow()); });
    connect(m_manual, &QPushButton::clicked, this, [this] { startTask(this, backup()); });
    connect(m_restore, &QPushButton::clicked, this, [this] { startTask(this, restore()); });
    // Comes last because a QCoro task runs at once up to its first wait, and the label it writes
    // must exist by then.
    startTask(this, loadLatest());
}

QString BackupScreen::latestBackupLine() const {
    return m_latest->text();
}

// The moment is the file's modification time, not anything read from its name or content. A file
// modified at 14:05 gives its Jalali date followed by 14:05.
QString BackupScreen::backupTimeLine(const std::optional<QFileInfo>& latest) {
    if (!latest) {
        return u"هنوز پشتیبان خودکار ساخته نشده است"_s;
    }
    const QDateTime modified = latest->lastModified();
    return u"آخرین پشتیبان خودکار: "_s + jalaliDate(modified) + u"، "_s + modified.toString(u"HH:mm"_s);
}

// A plain flag, not a count: one setBusy(false) enables the four buttons again. Each action that
// sets it must therefore clear it on every path that leaves the page alive.
void BackupScreen::setBusy(bool busy) {
    m_busy = busy;
    for (QPushButton* button : {m_owner, m_manual, m_restore, m_automatic}) {
        button->setEnabled(!busy);
    }
    m_progress->setVisible(busy);
}

QCoro::Task<> BackupScreen::loadLatest() {
    QPointer<BackupScreen> self(this);
    std::optional<QFileInfo> latest;
    try {
        // The service and the task are locals of the coroutine, so they live until the wait has
        // ended.
        BackupService service = BackupService::running();
        QCoro::Task<std::optional<QFileInfo>> finding = service.latestAutomaticBackup();
        latest = co_await std::move(finding);
    } catch (const std::exception&) {
        // The line then says no automatic backup exists yet.
    }
    // The page may have been closed during the wait, and its label deleted with it.
    if (self) {
        m_latest->setText(backupTimeLine(latest));
    }
}

// The answer is dropped because nothing follows it, and with no use of the page after the wait no
// QPointer is needed.
QCoro::Task<> BackupScreen::changeOwner() {
    QCoro::Task<bool> linking = ensureBackupAccount(this, true);
    co_await std::move(linking);
}

QCoro::Task<> BackupScreen::makeAutoNow() {
    QPointer<BackupScreen> self(this);
    QCoro::Task<bool> linking = ensureBackupAccount(this);
    // The order of the tests matters: self comes before isVisible(), which must not be called on a
    // deleted page. A page hidden during the account step starts nothing either.
    if (!co_await std::move(linking) || !self || !isVisible()) {
        co_return;
    }
    setBusy(true);
    BackupService service = BackupService::running();
    std::optional<QString> failure;
    try {
        QCoro::Task<QString> making = service.createAutomaticBackupIfNeeded();
        co_await std::move(making);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        showSnackBar(this, kBackupFailed + *failure);
    } else {
        // The call may have made a new file, so the line is read again. This is a task of its own,
        // and the snack bar doesn't wait for it.
        startTask(this, loadLatest());
        showSnackBar(this, u"پشتیبان خودکار امروز آماده است."_s);
    }
    setBusy(false);
}

// Asks for a name, has the service make the backup under it, then asks for a place and copies the
// file there. Cancelling the name ends the action before anything is made. Cancelling the place
// leaves both failure and saved unset, so no snack bar appears, and the created backup stays where
// the service put it.
QCoro::Task<> BackupScreen::backup() {
    QPointer<BackupScreen> self(this);
    QCoro::Task<bool> linking = ensureBackupAccount(this);
    // m_busy is tested after the wait because another action may have begun meanwhile; the
    // setBusy(false) below would release the buttons while that one still runs.
    if (!co_await std::move(linking) || !self || !isVisible() || m_busy) {
        co_return;
    }
    setBusy(true);
    // A slash would split the file name into folders, so a date written 1403/05/12 becomes
    // 1403-05-12.
    const QString proposed = u"پشتیبان ژوک "_s + jalaliDate(Clock::now()).replace(u'/', u'-');
    QCoro::Task<std::optional<QString>> naming = BackupNameDialog::ask(this, proposed);
    const std::optional<QString> name = co_await std::move(naming);
    if (!self) {
        co_return;
    }
    // The page has been busy since before the name was asked, so a cancelled name has to release
    // it here.
    if (!name) {
        setBusy(false);
        co_return;
    }
    BackupService service = BackupService::running();
    std::optional<QString> failure;
    bool saved = false;
    try {
        QCoro::Task<QString> making = service.createBackup(*name);
        const QString created = co_await std::move(making);
        // If the page went away while the backup was being made, there is no parent for the
        // dialog; the empty path then skips the copy.
        const QString chosen =
            self ? FileChooser::chooseFile(this, {FileRequest::Kind::Save, kFileType, {u"db"_s}, *name})
                 : QString();
        if (!chosen.isEmpty()) {
            // Copying runs on a worker thread, so a large file doesn't freeze the window. The
            // paths are captured by value and don't depend on this coroutine's locals.
            QFuture<void> copying = QtConcurrent::run([created, chosen] { copyTo(created, chosen); });
            co_await std::move(copying);
            saved = true;
        }
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        showSnackBar(this, u"ساخت یا اشتراکگذاری پشتیبان انجام نشد: "_s + *failure);
    } else if (saved) {
        showSnackBar(this, u"فایل پشتیبان ذخیره شد."_s);
    }
    setBusy(false);
}

// The file is chosen and the replacement confirmed before setBusy(true), so the early returns have
// no busy state to undo.
QCoro::Task<> BackupScreen::restore() {
    QPointer<BackupScreen> self(this);
    QCoro::Task<bool> linking = ensureBackupAccount(this);
    if (!co_await std::move(linking) || !self || !isVisible()) {
        co_return;
    }
    const QString file = FileChooser::chooseFile(this, {FileRequest::Kind::Open, kFileType, {u"db"_s}, {}});
    // self is tested again because events handled while the dialog is open can delete the page.
    if (file.isEmpty() || !self) {
        co_return;
    }
    QCoro::Task<bool> confirming = confirmAction(
        this, u"بازیابی اطلاعات"_s,
        u"اطلاعات فعلی با فایل پشتیبان جایگزین میشود. بهتر است قبل از ادامه یک پشتیبان تازه بسازید. "
        u"ادامه میدهید؟"_s,
        u"بازیابی"_s, u"انصراف"_s, Consequence::Irreversible);
    if (!co_await std::move(confirming) || !self) {
        co_return;
    }
    setBusy(true);
    BackupService service = BackupService::running();
    std::optional<QString> failure;
    try {
        QCoro::Task<void> restoring = service.restore(file);
        co_await std::move(restoring);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self) {
        co_return;
    }
    // Nothing on the page is read again after a restore; the success text asks the user to close
    // and reopen the program instead.
    showSnackBar(this, failure ? kBackupFailed + *failure
                               : u"بازیابی انجام شد. برنامه را یکبار ببندید و دوباره باز کنید."_s);
    setBusy(false);
}

// The mode is read once, when the page is made, so an existing page doesn't follow a later change
// of mode. The parent owns the page; without one the caller does.
QWidget* makeBackupPage(QWidget* parent) {
    if (AppDatabase::instance().mode() == AppMode::SharedAccount) {
        return new SharedBackupScreen(parent);
    }
    return new BackupScreen(parent);
}
