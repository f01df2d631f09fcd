#include <QTemporaryDir>

#include "core/app_error.h"
#include "platform/channel_dispatcher.h"
#include "platform/portable/portable_channel_backend.h"
#include "support/test_main.h"

namespace {
QString outcome(NativeChannel& channel, const QString& method, const QVariant& arguments = {}) {
    try {
        return "value " + channel.invokeMethod(method, arguments).toString();
    } catch (const AppError& error) {
        return error.code();
    }
}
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
};

VYR_TEST_MAIN(TestPortableBackend)
#include "tst_portable_backend.moc"
