#include "core/app_error.h"
#include "platform/fake_native_channel.h"
#include "support/test_main.h"

class TestNativeChannel : public QObject {
    Q_OBJECT

private slots:
    void repliesAsTheRunnerDoes() {
        FakeNativeChannel channel;
        QCOMPARE(channel.invokeMethod("read", QVariantMap{{"slot", "cloud"}}), QVariant());
        QCOMPARE(channel.invokeMethod("write", QVariantMap{{"slot", "cloud"}, {"value", "c=1"}}),
                 QVariant(true));
        QCOMPARE(channel.invokeMethod("read", QVariantMap{{"slot", "cloud"}}).toString(), QString("c=1"));
        QCOMPARE(channel.invokeMethod("machineId").toString(), channel.machineId);

        try {
            channel.invokeMethod("notify", QVariantMap{{"title", 1}, {"body", "x"}});
            QFAIL("a number as title must fail");
        } catch (const AppError& error) {
            QCOMPARE(error.kind(), AppError::Kind::Platform);
            QCOMPARE(error.code(), QString("WINDOWS_PLATFORM_ERROR"));
        }
        try {
            channel.invokeMethod("MachineId");
            QFAIL("unknown method must not answer");
        } catch (const AppError& error) {
            QCOMPARE(error.kind(), AppError::Kind::NotImplemented);
        }
        QCOMPARE(channel.calls().size(), 6);
    }

    void scriptedFailure() {
        FakeNativeChannel channel;
        channel.failMethod("machineId");
        QVERIFY_THROWS_EXCEPTION(AppError, channel.invokeMethod("machineId"));
    }
};

VYR_TEST_MAIN(TestNativeChannel)
#include "tst_native_channel.moc"
