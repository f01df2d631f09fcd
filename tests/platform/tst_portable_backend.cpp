#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>

#include "core/app_error.h"
#include "platform/channel_dispatcher.h"
#include "platform/portable/portable_channel_backend.h"
#include "screens/backup/backup_account_dialog.h"
#include "support/backup_fixture.h"
#include "support/screen_driver.h"
#include "support/test_main.h"

using namespace std::chrono_literals;

namespace {
QString outcome(NativeChannel& channel, const QString& method, const QVariant& arguments = {}) {
    try {
        return "value " + channel.invokeMethod(method, arguments).toString();
    } catch (const AppError& error) {
        return error.code();
    }
}

// The portable channel over a keyring service that takes every job and never answers one: the jobs
// are held back instead of started. The time limit is short, so that the silence ends in a test.
class SilentKeyring {
public:
    SilentKeyring()
        : backend({.keyringTimeout = 2s, .startKeyringJob = [this](QKeychain::Job*) { ++held; }}) {}

    std::atomic<int> held = 0;  // jobs handed to the keyring
    PortableChannelBackend backend;
    ChannelDispatcher channel{backend};
};
}  // namespace

class TestPortableBackend : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // No keyring service answers here, whatever the machine has.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vyr-test-bus");
    }

    void machineIdFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("systemd file")
            << QByteArray("0123456789abcdef0123456789abcdef\n") << "value 0123456789abcdef0123456789abcdef";
        QTest::newRow("as stored") << QByteArray(" AbC ") << "value  AbC ";
        QTest::newRow("empty") << QByteArray("\n") << "WINDOWS_PLATFORM_ERROR";
        QTest::newRow("longest") << QByteArray(255, 'f') << "value " + QString(255, 'f');
        QTest::newRow("too long") << QByteArray(256, 'f') << "WINDOWS_PLATFORM_ERROR";
    }

    void machineIdFile() {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        QFile file(folder.filePath("machine-id"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        PortableChannelBackend backend({.machineIdPath = file.fileName()});
        ChannelDispatcher channel(backend);
        QCOMPARE(outcome(channel, "machineId"), expected);
    }

    void missingMachineIdFile() {
        PortableChannelBackend backend({.machineIdPath = "/nonexistent/machine-id"});
        ChannelDispatcher channel(backend);
        QCOMPARE(outcome(channel, "machineId"), QString("WINDOWS_PLATFORM_ERROR"));
    }

    void slotsWithoutAKeyring_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::newRow("write") << "write" << QVariantMap{{"slot", "cloud"}, {"value", "x"}};
        QTest::newRow("read") << "read" << QVariantMap{{"slot", "cloud"}};
        QTest::newRow("write unknown slot") << "write" << QVariantMap{{"slot", "Cloud"}, {"value", "x"}};
        QTest::newRow("write too long")
            << "write" << QVariantMap{{"slot", "cloud"}, {"value", QString(32001, 'a')}};
    }

    void slotsWithoutAKeyring() {
        QFETCH(QString, method);
        QFETCH(QVariantMap, arguments);
        PortableChannelBackend backend;
        ChannelDispatcher channel(backend);
        QCOMPARE(outcome(channel, method, arguments), QString("WINDOWS_PLATFORM_ERROR"));
    }

    // A keyring that never answers fails the call with the one error reply once the time limit has passed.
    void silentKeyring_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::newRow("read") << "read" << QVariantMap{{"slot", "backup-account"}};
        QTest::newRow("write") << "write" << QVariantMap{{"slot", "backup-account"}, {"value", "x"}};
    }

    void silentKeyring() {
        QFETCH(QString, method);
        QFETCH(QVariantMap, arguments);
        SilentKeyring keyring;
        QFuture<QVariant> reply = keyring.channel.invokeAsync(method, arguments);
        QTRY_COMPARE(keyring.held.load(), 1);
        QTRY_VERIFY(reply.isFinished());
        try {
            reply.result();
            QFAIL("answered");
        } catch (const AppError& error) {
            QCOMPARE(error.code(), QString("WINDOWS_PLATFORM_ERROR"));
        }
    }

    // Linking the backup owner while the keyring never answers: the window's thread keeps turning
    // while the number is being stored, and the dialog then shows the runner's error, as for any
    // other keyring failure.
    void linkingWhileTheKeyringIsSilent() {
        BackupFixture fixture;
        SilentKeyring keyring;
        QWidget window;
        window.show();
        auto* dialog = new BackupAccountDialog(keyring.channel, fixture.client, &window);
        dialog->open();
        typeText(dialog->phoneField(), "09121234567");
        dialog->acceptButton()->click();
        QTRY_VERIFY(dialog->isCodeStep());
        typeText(dialog->codeField(), QString::fromLatin1(FakeBackupService::kCode));

        // Turns of the window's thread taken while the keyring holds the write and the dialog waits.
        int turnsWhileAsked = 0;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            turnsWhileAsked += keyring.held.load() == 1 && dialog->error().isEmpty() ? 1 : 0;
        });
        probe.start(0);
        dialog->acceptButton()->click();
        QTRY_VERIFY(!dialog->error().isEmpty());
        QCOMPARE(dialog->error(), nativePlatformError().text());
        QVERIFY(turnsWhileAsked > 0);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isCodeStep());
        QVERIFY(dialog->acceptButton()->isEnabled());
    }
};

VYR_TEST_MAIN(TestPortableBackend)
#include "tst_portable_backend.moc"
