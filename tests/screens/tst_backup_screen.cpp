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
#include "services/backup_service.h"
#include "services/device_backup_transport.h"
#include "support/backup_fixture.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/test_main.h"
#include "ui/file_chooser.h"
#include "ui/snack_bar.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList customerNames(AppDatabase& store) {
    QStringList names;
    for (const Row& row : store.database()->rawQuery("SELECT name FROM customers ORDER BY id")) {
        names << rowText(row, u"name");
    }
    return names;
}

// The backup page on a fresh salon with the fake backup service; file dialogs answered by choose.
class BackupPage {
public:
    BackupPage() : screen(QDateTime(QDate(2025, 3, 21), QTime(10, 0))) {
        screen.seed().customer(u"Sara Ahmadi"_s, u"09120000000"_s);
        FileChooser::setAnswer([this](const FileRequest& request) {
            asked.append(request);
            return choose;
        });
    }
    ~BackupPage() { FileChooser::setAnswer({}); }

    BackupScreen* open() {
        page = new BackupScreen;
        return screen.show(page, 1180) ? page : nullptr;
    }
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

    BackupFixture fixture;
    SeededScreen screen;
    BackupScreen* page = nullptr;
    QString choose;
    QList<FileRequest> asked;
};

}  // namespace

class TestBackupScreen : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase() {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(".config")));
    }

    void init() { QDir(m_home.path()).removeRecursively(); QDir().mkpath(m_home.path()); }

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
        QPointer<BackupAccountDialog> dialog = waitForDialog<BackupAccountDialog>(page);
        QVERIFY(dialog);
        dialog->rejectButton()->click();
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QVERIFY(!page->isBusy());
        QVERIFY(currentSnackBarText(page).isEmpty());
        QVERIFY(rig.asked.isEmpty());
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

        typeText(dialog->phoneField(), u"۰۹۱۲۱۲۳۴۵۶۷"_s);
        dialog->acceptButton()->click();
        QTRY_COMPARE(dialog->error(), u"Bad state: شماره را با ارقام انگلیسی وارد کنید."_s);
        QVERIFY(rig.fixture.service.web().requests().isEmpty());

        retype(dialog->phoneField(), u"09121234567"_s);
        dialog->acceptButton()->click();
        QTRY_VERIFY(dialog->codeField()->isVisible());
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
        dialog->acceptButton()->click();
        QTRY_VERIFY(dialog->codeField()->isVisible());
        QVERIFY(dialog->codeField()->text().isEmpty());
        typeText(dialog->codeField(), QString::fromLatin1(FakeBackupService::kCode));
        dialog->acceptButton()->click();
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QCOMPARE(NativeBackupAccount::tagOf(u"09121234567"_s), NativeBackupAccount::ownerTag(rig.fixture.channel));
        QCOMPARE(rig.fixture.service.requests(u"auth/request"_s).size(), 2);
    }

    // The name dialog refuses what backupFileName refuses; the sealed file then replaces the chosen one.
    void manualBackupOverwritesTheChosenFile() {
        BackupPage rig;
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
        QVERIFY(page->isBusy());
        retype(dialog->nameField(), u"con.db"_s);
        dialog->acceptButton()->click();
        QTRY_COMPARE(dialog->error(), u"لطفاً نام دیگری برای فایل انتخاب کنید."_s);
        QVERIFY(dialog->isVisible());
        retype(dialog->nameField(), u"Salon March"_s);
        QTest::keyClick(dialog->nameField(), Qt::Key_Return);

        QTRY_COMPARE(currentSnackBarText(page), u"فایل پشتیبان ذخیره شد."_s);
        QVERIFY(!page->isBusy());
        QCOMPARE(rig.asked.size(), 1);
        QCOMPARE(rig.asked.first().kind, FileRequest::Kind::Save);
        QCOMPARE(rig.asked.first().typeLabel, u"SQLite backup"_s);
        QCOMPARE(rig.asked.first().extensions, QStringList{u"db"_s});
        QCOMPARE(rig.asked.first().proposedName, u"Salon March.db"_s);
        QVERIFY(DeviceBackupTransport::isSealed(contentOf(rig.choose)));
        QCOMPARE(contentOf(rig.choose), contentOf(rig.exportedFile()));
        QVERIFY(rig.exportedFile().endsWith(u"/Salon March.db"_s));
    }

    void cancelledSaveKeepsTheExport() {
        BackupPage rig;
        rig.fixture.link();
        BackupScreen* page = rig.open();
        QVERIFY(page);
        page->manualButton()->click();
        auto* dialog = waitForDialog<BackupNameDialog>(page);
        QVERIFY(dialog);
        dialog->acceptButton()->click();
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(rig.asked.size(), 1);
        QVERIFY(currentSnackBarText(page).isEmpty());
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
        const QString automatic = QDir::home().filePath(
            "Documents/automatic_backups/sealed_auto_" + NativeBackupAccount::ownerTag(rig.fixture.channel) +
            "_2025-03-21.db");
        QVERIFY(QFile::exists(automatic));

        rig.screen.seed().customer(u"Later"_s, u"09121111111"_s);
        rig.choose = automatic;
        page->restoreButton()->click();
        auto* confirm = waitForDialog<FormDialog>(page);
        QVERIFY(confirm);
        QVERIFY(!page->isBusy());
        QVERIFY(clickButton(confirm, u"بازیابی"_s));
        QTRY_COMPARE(currentSnackBarText(page), u"بازیابی انجام شد. برنامه را یکبار ببندید و دوباره باز کنید."_s);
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
        writeFile(rig.choose, QByteArray("SQLite format 3\0", 16) + QByteArray(100, 'x'));
        page->restoreButton()->click();
        auto* confirm = waitForDialog<FormDialog>(page);
        QVERIFY(confirm);
        QVERIFY(clickButton(confirm, u"بازیابی"_s));
        QTRY_COMPARE(currentSnackBarText(page),
                     u"عملیات پشتیبان انجام نشد: Bad state: این پشتیبان قدیمی یا بدون قفل دستگاه است؛ انتقال آن فقط با "
                     u"تأیید پشتیبانی انجام میشود."_s);
        QCOMPARE(customerNames(rig.screen.store()), QStringList{u"Sara Ahmadi"_s});
    }
};

VYR_TEST_MAIN(TestBackupScreen)
#include "tst_backup_screen.moc"
