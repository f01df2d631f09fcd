/*
 * Tests two backup pages: one seals the salon's data into a file for its linked owner, the other
 * restores and downloads through the shared account's server. A rig class for each page sets up
 * fake services, a fixed date and a file chooser that returns choose and records the request in
 * asked. A test sets choose and the server's replies, opens the page, presses its buttons and
 * answers the dialogs, then checks messages, requests and files. The home directory is temporary
 * and emptied before each test, so backups do not carry over.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "screens/backup/backup_account_dialog.h"
#include "screens/backup/backup_name_dialog.h"
#include "screens/backup/backup_screen.h"
#include "screens/backup/shared_backup_screen.h"
#include "services/backup_service.h"
#include "services/device_backup_transport.h"
#include "support/backup_fixture.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/shared_account_fixture.h"
#include "support/test_main.h"
#include "ui/file_chooser.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

using namespace Qt::StringLiterals;

// Lets a FakeReply travel in a QVariant, which addColumn and QFETCH need. The macro has to stand
// outside any namespace and ahead of those uses.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// A missing or unreadable file gives the same empty result as an empty one. Two such files compare
// equal, so a test comparing contents should first show that one of them holds something.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY returns from this helper only: a file that cannot be opened marks the test as failed,
// but the caller carries on. The bytes are flushed when file goes out of scope, so the content is
// complete on return.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList customerNames(AppDatabase& store) {
    QStringList names;
    // Ordered by id, so the list has a fixed order and can be compared as a whole.
    for (const Row& row : store.database()->rawQuery("SELECT name FROM customers ORDER BY id")) {
        names << rowText(row, u"name");
    }
    return names;
}

// The backup page on a fresh salon with the fake backup service; file dialogs answered by choose.
class BackupPage {
public:
    // This day is 1404-01-01 in the Persian calendar, which the proposed name of a manual backup
    // uses, while the automatic backup's file name has 2025-03-21.
    BackupPage() : screen(QDateTime(QDate(2025, 3, 21), QTime(10, 0))) {
        screen.seed().customer(u"Sara Ahmadi"_s, u"09120000000"_s);
        // Runs in place of a file dialog. It captures this, so the rig must not be moved or
        // copied, and it reads choose when the request comes, so a test may set it at any time
        // before the button press. An empty choose means a cancelled dialog.
        FileChooser::setAnswer([this](const FileRequest& request) {
            asked.append(request);
            return choose;
        });
    }
    // Takes the answer away before the members go, since the function holds a pointer to this rig.
    ~BackupPage() { FileChooser::setAnswer({}); }

    // Gives null when the page could not be shown, so a test has to check the result before using
    // it.
    BackupScreen* open() {
        page = new BackupScreen;
        return screen.show(page, 1180) ? page : nullptr;
    }
    // Gives the path only if there is exactly one export folder with exactly one file in it, and
    // an empty string otherwise. A test that reads the export thus also checks that nothing was
    // exported twice.
    QString exportedFile() const {
        const QDir manual(QDir::home().filePath("Documents/manual_backups"));
        const QStringList folders = manual.entryList({"export_*"}, QDir::Dirs);
        if (folders.size() != 1) {
            return {};
        }
        const QDir folder(manual.filePath(folders.first()));
        const QStringList files = folder.entryList(QDir::Files);
        return files.size() == 1 ? folder.filePath(files.first()) : QString();
    }

    // Members are destroyed from the bottom up, so the fake service outlasts the screen that uses
    // it.
    BackupFixture fixture;
    SeededScreen screen;
    BackupScreen* page = nullptr;
    QString choose;
    QList<FileRequest> asked;
};

// The shared account's backup page against the fake shared-account API; file dialogs answered by
// choose.
class SharedBackupPage {
public:
    SharedBackupPage() : clock(QDateTime(QDate(2025, 3, 21), QTime(10, 0))) {
        // Signing in comes before open, where makeBackupPage is expected to give the shared page;
        // open casts to that type.
        rig.signIn(
            Json{{"authenticated", true}, {"phone", "09121234567"}, {"storage_epoch", std::string(32, 'e')}});
        FileChooser::setAnswer([this](const FileRequest& request) {
            asked.append(request);
            return choose;
        });
    }
    // The page goes first, while choose and asked still exist. Left to the members' own order,
    // those two would be destroyed ahead of the navigator, as they are declared after it.
    ~SharedBackupPage() {
        navigator.reset();
        FileChooser::setAnswer({});
    }

    SharedBackupScreen* open() {
        page = qobject_cast<SharedBackupScreen*>(makeBackupPage());
        navigator = std::make_unique<Navigator>();
        navigator->replaceAll(page);
        navigator->resize(1180, 700);
        navigator->show();
        return page && QTest::qWaitForWindowExposed(navigator.get(), kWaitMs) ? page : nullptr;
    }
    FakeSharedAccountApi& api() { return rig.account.api; }
    // How often the shared store has opened its database on the server.
    qsizetype openings() const {
        // Database requests share one path, so an opening is recognised by the method named in the
        // body. Requests without a JSON body are passed over, and a body without a method does not
        // count.
        qsizetype count = 0;
        for (const FakeRequest& request : rig.account.api.requests("/database")) {
            if (request.json && request.json->value("method", "") == "openDatabase") {
                ++count;
            }
        }
        return count;
    }
    // A backup file of size bytes to choose.
    void chooseFileOf(qsizetype size) {
        // The header is 16 bytes long with its closing zero, so its length is given explicitly.
        // Filler makes up the rest: a size of 4096 is 16 plus 4080. The size must be at least 16.
        choose = folder.filePath("salon.sqlite");
        writeFile(choose, QByteArray("SQLite format 3\0", 16) + QByteArray(size - 16, 'x'));
    }

    SharedModeRig rig;
    PinnedClock clock;
    QTemporaryDir folder;
    std::unique_ptr<Navigator> navigator;
    SharedBackupScreen* page = nullptr;
    QString choose;
    QList<FileRequest> asked;
};

// Compares whole label texts, so a sentence has to match to the last character, its numbers
// included.
bool showsText(QWidget* root, const QString& text) {
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text() == text) {
            return true;
        }
    }
    return false;
}

}  // namespace

class TestBackupScreen : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase() {
        // Set before a test first asks for the home directory, so that backups and settings land
        // under m_home and not in the real home. encodeName gives the path in the bytes the file
        // system uses.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(".config")));
    }

    void init() {
        // removeRecursively deletes the directory itself too, hence the mkpath. An export left
        // from an earlier test would make exportedFile find two folders and give an empty path.
        QDir(m_home.path()).removeRecursively();
        QDir().mkpath(m_home.path());
    }

    // Without a linked owner each action asks for the number first; cancelling ends it silently.
    void actionsAskForTheOwnerFirst_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("manual") << u"manualButton"_s;
        QTest::newRow("restore") << u"restoreButton"_s;
        QTest::newRow("today's automatic") << u"automaticButton"_s;
    }

    void actionsAskForTheOwnerFirst() {
        QFETCH(QString, button);
        BackupPage rig;
        BackupScreen* page = rig.open();
        QVERIFY(page);
        QCOMPARE(page->latestBackupLine(), u"هنوز پشتیبان خودکار ساخته نشده است"_s);
        page->findChild<QPushButton*>(button)->click();
        // A QPointer, because the dialog may be deleted once it closes. The wait further down
        // accepts a deleted dialog as well as a hidden one.
        QPointer<BackupAccountDialog> dialog = waitForDialog<BackupAccountDialog>(page);
        QVERIFY(dialog);
        dialog->rejectButton()->click();
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QVERIFY(!page->isBusy());
        QVERIFY(currentSnackBarText(page).isEmpty());
        QVERIFY(rig.asked.isEmpty());
        // Together with the checks above this shows that the number is asked for ahead of all
        // else: no file dialog was opened and nothing was sent for sealing.
        QVERIFY(rig.fixture.service.requests(u"seal"_s).isEmpty());
    }

    // The two steps of the owner's dialog, its refusals in the error line, and the account kept.
    void linksTheOwnersNumber() {
        BackupPage rig;
        BackupScreen* page = rig.open();
        QVERIFY(page);
        page->ownerButton()->click();
        QPointer<BackupAccountDialog> dialog = waitForDialog<BackupAccountDialog>(page);
        QVERIFY(dialog);
        QCOMPARE(dialog->acceptButton()->text(), u"ارسال کد"_s);
        QVERIFY(!dialog->editPhoneButton()->isVisible());

        // A number in Persian digits is refused before anything is sent: the error appears and the
        // service has received no request at all.
        typeText(dialog->phoneField(), u"۰۹۱۲۱۲۳۴۵۶۷"_s);
        dialog->acceptButton()->click();
        QTRY_COMPARE(dialog->error(), u"Bad state: شماره را با ارقام انگلیسی وارد کنید."_s);
        QVERIFY(rig.fixture.service.web().requests().isEmpty());

        retype(dialog->phoneField(), u"09121234567"_s);
        dialog->acceptButton()->click();
        QTRY_VERIFY(dialog->codeField()->isVisible());
        // The keyboard moves on to the code once the field takes it again.
        QTRY_COMPARE(dialog->focusWidget(), static_cast<QWidget*>(dialog->codeField()));
        QCOMPARE(dialog->acceptButton()->text(), u"تأیید شماره"_s);
        QVERIFY(dialog->editPhoneButton()->isVisible());
        QVERIFY(!dialog->phoneField()->isVisible());

        typeText(dialog->codeField(), u"000000"_s);
        dialog->acceptButton()->click();
        QTRY_COMPARE(dialog->error(), u"Bad state: کد پیامک درست نیست."_s);
        QVERIFY(dialog->isVisible());

        // Back to the number: the code and the error line go, the number stays.
        dialog->editPhoneButton()->click();
        QVERIFY(dialog->phoneField()->isVisible());
        QCOMPARE(dialog->phoneField()->text(), u"09121234567"_s);
        QVERIFY(dialog->error().isEmpty());
        // The number goes out again unchanged. The code field has to come back empty, without the
        // refused 000000.
        dialog->acceptButton()->click();
        QTRY_VERIFY(dialog->codeField()->isVisible());
        QVERIFY(dialog->codeField()->text().isEmpty());
        typeText(dialog->codeField(), QString::fromLatin1(FakeBackupService::kCode));
        dialog->acceptButton()->click();
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        // The owner is kept as a tag. The tag worked out from the typed number has to equal the
        // one read back through the channel, which shows that this number was linked.
        QCOMPARE(NativeBackupAccount::tagOf(u"09121234567"_s),
                 BackupFixture::resultOf(NativeBackupAccount::ownerTag(rig.fixture.channel)));
        // One request from the first sending and one after going back to the number. The refused
        // Persian digits added none.
        QCOMPARE(rig.fixture.service.requests(u"auth/request"_s).size(), 2);
    }

    // The name dialog refuses what backupFileName refuses; the sealed file then replaces the chosen one.
    void manualBackupOverwritesTheChosenFile() {
        BackupPage rig;
        // With an owner linked beforehand the page goes straight to the name dialog without asking
        // for the number.
        rig.fixture.link();
        BackupScreen* page = rig.open();
        QVERIFY(page);
        QTemporaryDir outside;
        rig.choose = outside.filePath("salon.db");
        writeFile(rig.choose, "an older file");

        page->manualButton()->click();
        auto* dialog = waitForDialog<BackupNameDialog>(page);
        QVERIFY(dialog);
        QCOMPARE(dialog->nameField()->text(), u"پشتیبان ژوک 1404-01-01"_s);
        // The page is busy from the moment it asks for the name, not only while the file is
        // written.
        QVERIFY(page->isBusy());
        // con is a reserved device name on Windows, with an extension as well, so the dialog has
        // to refuse it and stay open.
        retype(dialog->nameField(), u"con.db"_s);
        dialog->acceptButton()->click();
        QTRY_COMPARE(dialog->error(), u"لطفاً نام دیگری برای فایل انتخاب کنید."_s);
        QVERIFY(dialog->isVisible());
        retype(dialog->nameField(), u"Salon March"_s);
        // Return in the field works like the accept button. The typed name has no extension, and
        // one is added: Salon March is proposed as Salon March.db.
        QTest::keyClick(dialog->nameField(), Qt::Key_Return);

        QTRY_COMPARE(currentSnackBarText(page), u"فایل پشتیبان ذخیره شد."_s);
        QVERIFY(!page->isBusy());
        QCOMPARE(rig.asked.size(), 1);
        QCOMPARE(rig.asked.first().kind, FileRequest::Kind::Save);
        QCOMPARE(rig.asked.first().typeLabel, u"SQLite backup"_s);
        QCOMPARE(rig.asked.first().extensions, QStringList{u"db"_s});
        QCOMPARE(rig.asked.first().proposedName, u"Salon March.db"_s);
        // Checked ahead of the comparison, because two unreadable files would compare equal too.
        // The older plain text is not sealed, so this also proves that it was replaced.
        QVERIFY(DeviceBackupTransport::isSealed(contentOf(rig.choose)));
        QCOMPARE(contentOf(rig.choose), contentOf(rig.exportedFile()));
        QVERIFY(rig.exportedFile().endsWith(u"/Salon March.db"_s));
    }

    void cancelledSaveKeepsTheExport() {
        BackupPage rig;
        rig.fixture.link();
        BackupScreen* page = rig.open();
        QVERIFY(page);
        // choose was left empty, so the save dialog that follows the name counts as cancelled.
        page->manualButton()->click();
        auto* dialog = waitForDialog<BackupNameDialog>(page);
        QVERIFY(dialog);
        dialog->acceptButton()->click();
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(rig.asked.size(), 1);
        QVERIFY(currentSnackBarText(page).isEmpty());
        // The sealed export under the home directory stays although no copy was saved elsewhere,
        // and the user gets neither an error nor a success message.
        QVERIFY(DeviceBackupTransport::isSealed(contentOf(rig.exportedFile())));
    }

    // Today's automatic backup, then a restore of it after the data changed.
    void automaticBackupThenRestore() {
        BackupPage rig;
        rig.fixture.link();
        BackupScreen* page = rig.open();
        QVERIFY(page);
        page->automaticButton()->click();
        QTRY_COMPARE(currentSnackBarText(page), u"پشتیبان خودکار امروز آماده است."_s);
        QTRY_VERIFY(page->latestBackupLine().startsWith(u"آخرین پشتیبان خودکار: "_s));
        // The name is made of the owner's tag and the Gregorian day, so one owner has one file
        // name per day.
        const QString automatic = QDir::home().filePath(
            "Documents/automatic_backups/sealed_auto_" +
            BackupFixture::resultOf(NativeBackupAccount::ownerTag(rig.fixture.channel)) + "_2025-03-21.db");
        QVERIFY(QFile::exists(automatic));

        // Added after the backup, so this customer has to be missing once the restore is done.
        rig.screen.seed().customer(u"Later"_s, u"09121111111"_s);
        rig.choose = automatic;
        page->restoreButton()->click();
        auto* confirm = waitForDialog<FormDialog>(page);
        QVERIFY(confirm);
        // Unlike the manual backup, which is busy while its name dialog is open, the restore is
        // not busy while it waits for the yes.
        QVERIFY(!page->isBusy());
        QVERIFY(clickButton(confirm, u"بازیابی"_s));
        QTRY_COMPARE(currentSnackBarText(page),
                     u"بازیابی انجام شد. برنامه را یکبار ببندید و دوباره باز کنید."_s);
        // The first recorded request is already the restore's, so the automatic backup before it
        // asked for no file.
        QCOMPARE(rig.asked.first().kind, FileRequest::Kind::Open);
        QCOMPARE(customerNames(rig.screen.store()), QStringList{u"Sara Ahmadi"_s});
    }

    void failedRestoreSaysWhy() {
        BackupPage rig;
        rig.fixture.link();
        BackupScreen* page = rig.open();
        QVERIFY(page);
        QTemporaryDir outside;
        rig.choose = outside.filePath("plain.db");
        // A plain SQLite header followed by 100 bytes of filler: the file starts like a database
        // but is not sealed, which is the reason given in the refusal.
        writeFile(rig.choose, QByteArray("SQLite format 3\0", 16) + QByteArray(100, 'x'));
        page->restoreButton()->click();
        auto* confirm = waitForDialog<FormDialog>(page);
        QVERIFY(confirm);
        QVERIFY(clickButton(confirm, u"بازیابی"_s));
        // The message has two layers: the page's own opening words and then the error as it
        // renders itself, beginning with Bad state.
        QTRY_COMPARE(currentSnackBarText(page),
                     u"عملیات پشتیبان انجام نشد: Bad state: این پشتیبان قدیمی یا بدون قفل دستگاه است؛ انتقال "
                     u"آن فقط با "
                     u"تأیید پشتیبانی انجام میشود."_s);
        QCOMPARE(customerNames(rig.screen.store()), QStringList{u"Sara Ahmadi"_s});
    }
    // The server's preview makes the question; yes restores the same file with the preview's
    // revision as the server gave it, and the store opens the restored data afresh.
    void sharedRestoreAfterThePreview() {
        SharedBackupPage rig;
        SharedBackupScreen* page = rig.open();
        QVERIFY(page);
        // The three counts reappear in the question's sentence. The revision is text here and a
        // number in the next restore test, so the page has to accept both.
        rig.api().answerPost(
            "/backup/preview",
            Json{{"counts", {{"customers", 12}, {"appointments", 340}, {"staff", 3}}}, {"revision", "r-77"}});
        rig.api().answerPost("/backup/restore", Json::object());
        rig.chooseFileOf(4096);
        // Opens the store before the restore, so that the count starts at 1 and a second opening
        // at the end can be put down to the restore.
        AppDatabase::instance().database();
        QCOMPARE(rig.openings(), 1);

        page->restoreButton()->click();
        auto* confirm = waitForDialog<FormDialog>(page);
        QVERIFY(confirm);
        QCOMPARE(rig.asked.size(), 1);
        QCOMPARE(rig.asked.first().kind, FileRequest::Kind::Open);
        QCOMPARE(rig.asked.first().typeLabel, u"پشتیبان ژوک"_s);
        QCOMPARE(rig.asked.first().extensions, QStringList({u"db"_s, u"sqlite"_s}));
        QCOMPARE(confirm->windowTitle(), u"جایگزینی اطلاعات مشترک سالن"_s);
        QVERIFY(showsText(
            confirm,
            u"این فایل 12 مشتری، 340 نوبت و 3 پرسنل دارد. اطلاعات فعلی این حساب در همه دستگاهها با فایل انتخابی جایگزین میشود. سرور پیش از جایگزینی یک پشتیبان میگیرد. ادامه میدهید؟"_s));
        QVERIFY(buttonWithText(confirm, u"انصراف"_s));
        // Busy while the question is open: a second press of either button starts nothing.
        QVERIFY(page->isBusy());
        QVERIFY(!page->restoreButton()->isEnabled());
        QVERIFY(!page->downloadButton()->isEnabled());
        // click does nothing on a disabled button, so neither press may lead to another file
        // request.
        page->downloadButton()->click();
        page->restoreButton()->click();
        QCOMPARE(rig.asked.size(), 1);

        QVERIFY(clickButton(confirm, u"بازیابی اطلاعات"_s));
        QTRY_COMPARE(page->message(),
                     u"بازیابی انجام شد. برای نمایش اطلاعات تازه، برنامه را ببندید و دوباره باز کنید."_s);
        QVERIFY(!page->isBusy());
        QVERIFY(page->restoreButton()->isEnabled());
        // Both requests carry the whole file as base64 text. The expected value is worked out from
        // the file on disk, which shows that the restore sends what was previewed.
        const QByteArray file = contentOf(rig.choose).toBase64();
        const QList<FakeRequest> previews = rig.api().requests("/backup/preview");
        QCOMPARE(previews.size(), 1);
        QCOMPARE(previews.first().json->dump(),
                 Json({{"file", file.toStdString()}, {"sync_protocol", 2}}).dump());
        const QList<FakeRequest> restores = rig.api().requests("/backup/restore");
        QCOMPARE(restores.size(), 1);
        // Comparing the dumped text checks types as well as values: r-77 has to stay in quotes,
        // while the 2 has none.
        QCOMPARE(restores.first().json->dump(),
                 Json({{"file", file.toStdString()}, {"revision", "r-77"}, {"sync_protocol", 2}}).dump());
        // The store has to go to the server again for this call. If it still served the opening
        // from before the restore, the count would stay at 1.
        AppDatabase::instance().database();
        QCOMPARE(rig.openings(), 2);
    }

    // Without a yes, or when the file, the preview or the restore is refused, nothing is closed; a
    // refusal is shown as its error renders itself.
    void sharedRestoreStopsShortOfTheServer_data() {
        // previews and restores are the numbers of requests the server must have received, so they
        // tell how far a run got: 0 and 0 stops at the file, 1 and 0 at the preview or the
        // question, 1 and 1 at the restore.
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<FakeReply>("preview");
        QTest::addColumn<QString>("answer");  // the question's button pressed; empty: no question
        QTest::addColumn<int>("previews");
        QTest::addColumn<int>("restores");
        QTest::addColumn<QString>("message");
        const FakeReply counted =
            FakeReply::json(Json{{"ok", true},
                                 {"counts", {{"customers", 1}, {"appointments", 2}, {"staff", 1}}},
                                 {"revision", 5}});
        QTest::newRow("answered no") << qsizetype(4096) << counted << u"انصراف"_s << 1 << 0 << QString();
        QTest::newRow("restore refused") << qsizetype(4096) << counted << u"بازیابی اطلاعات"_s << 1 << 1
                                         << u"نسخهٔ اطلاعات تغییر کرده است."_s;
        // A file of exactly sizeLimit bytes still goes to the server, hence the one preview, and
        // it is the 422 that ends the run. The next row is one byte longer and is refused with no
        // request sent.
        QTest::newRow("largest restorable, refused by the server")
            << qsizetype(DeviceBackupTransport::sizeLimit)
            << FakeReply::json(Json{{"ok", false},
                                    {"message", "این فایل پشتیبان سالن نیست."},
                                    {"error", "INVALID_BACKUP"}},
                               422)
            << QString() << 1 << 0 << u"این فایل پشتیبان سالن نیست."_s;
        QTest::newRow("too large") << qsizetype(DeviceBackupTransport::sizeLimit + 1) << counted << QString()
                                   << 0 << 0 << u"Bad state: حجم پشتیبان باید حداکثر ۱۷ مگابایت باشد."_s;
        // The reply says ok but has no counts to put into the question, so it is treated as an
        // invalid answer and no dialog opens.
        QTest::newRow("preview without its counts")
            << qsizetype(4096) << FakeReply::json(Json{{"ok", true}, {"revision", 5}}) << QString() << 1 << 0
            << u"پاسخ سرور معتبر نیست؛ دوباره تلاش کنید."_s;
    }

    void sharedRestoreStopsShortOfTheServer() {
        QFETCH(qsizetype, size);
        QFETCH(FakeReply, preview);
        QFETCH(QString, answer);
        QFETCH(int, previews);
        QFETCH(int, restores);
        QFETCH(QString, message);
        SharedBackupPage rig;
        SharedBackupScreen* page = rig.open();
        QVERIFY(page);
        // The restore would be refused with 409 in each row, but only the row that says yes to a
        // good preview gets that far.
        rig.api().web().on("POST", FakeSharedAccountApi::path("/backup/preview"), preview);
        rig.api().web().on("POST", FakeSharedAccountApi::path("/backup/restore"),
                           FakeReply::json(Json{{"ok", false},
                                                {"message", "نسخهٔ اطلاعات تغییر کرده است."},
                                                {"error", "REVISION_CHANGED"}},
                                           409));
        rig.chooseFileOf(size);
        AppDatabase::instance().database();

        page->restoreButton()->click();
        // Rows without an answer expect no question: the button press alone has to run through to
        // the refusal.
        if (!answer.isEmpty()) {
            auto* confirm = waitForDialog<FormDialog>(page);
            QVERIFY(confirm);
            QVERIFY(clickButton(confirm, answer));
        }
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(page->message(), message);
        QCOMPARE(rig.api().requests("/backup/preview").size(), previews);
        QCOMPARE(rig.api().requests("/backup/restore").size(), restores);
        // This would open the database a second time had the store been closed. The count staying
        // at 1 shows that the first opening is still in use.
        AppDatabase::instance().database();
        QCOMPARE(rig.openings(), 1);
        QVERIFY(page->restoreButton()->isEnabled());
    }

    // The save dialog proposes the day's name; the message says the download began, also after a
    // cancelled dialog, which sends nothing; a refusal replaces it with the error.
    void sharedDownload_data() {
        QTest::addColumn<bool>("choose");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("saved");  // empty: the chosen file is left as it was
        QTest::newRow("saved") << true
                               << FakeReply::text("SQLite format 3 and more", 200, "application/octet-stream")
                               << u"دانلود فایل پشتیبان آغاز شد. فایل را در جای امن نگه دارید."_s
                               << QByteArray("SQLite format 3 and more");
        QTest::newRow("cancelled") << false << FakeReply::text("unused")
                                   << u"دانلود فایل پشتیبان آغاز شد. فایل را در جای امن نگه دارید."_s
                                   << QByteArray();
        // The reply has no message of its own, so a general sentence is expected in place of the
        // server's words.
        QTest::newRow("refused") << true << FakeReply::json(Json{{"ok", false}}, 404)
                                 << u"Bad state: دریافت پشتیبان انجام نشد؛ دوباره تلاش کنید."_s
                                 << QByteArray();
    }

    void sharedDownload() {
        QFETCH(bool, choose);
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        QFETCH(QByteArray, saved);
        SharedBackupPage rig;
        SharedBackupScreen* page = rig.open();
        QVERIFY(page);
        rig.api().web().on("GET", FakeSharedAccountApi::path("/backup/download"), reply);
        const QString target = rig.folder.filePath("kept.db");
        // The target exists beforehand in all three rows, which makes it visible that a cancelled
        // or refused download leaves the older bytes alone.
        writeFile(target, "an older file");
        rig.choose = choose ? target : QString();

        page->downloadButton()->click();
        QTRY_COMPARE(page->message(), message);
        // The message may appear before the download has ended, so requests and files are looked
        // at only when the page is no longer busy.
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(rig.asked.size(), 1);
        QCOMPARE(rig.asked.first().kind, FileRequest::Kind::Save);
        QCOMPARE(rig.asked.first().typeLabel, u"پشتیبان ژوک"_s);
        QCOMPARE(rig.asked.first().extensions, QStringList{u"db"_s});
        // The day comes from the pinned clock and is written in the Gregorian calendar, unlike the
        // name proposed for a manual backup of the device.
        QCOMPARE(rig.asked.first().proposedName, u"Vyr-Shared-Backup-2025-03-21.db"_s);
        QCOMPARE(rig.api().requests("/backup/download").size(), choose ? 1 : 0);
        QCOMPARE(contentOf(target), saved.isEmpty() ? QByteArray("an older file") : saved);
        // The target has to be the only file in its folder, so no partial or temporary file may
        // remain there, whether the download succeeds or is refused.
        QCOMPARE(QDir(rig.folder.path()).entryList(QDir::Files), QStringList{u"kept.db"_s});
    }
};

VYR_TEST_MAIN(TestBackupScreen)
#include "tst_backup_screen.moc"
