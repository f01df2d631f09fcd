/*
 * Checks where the device identifier comes from and how a failure to get it is reported. Without a
 * session, DeviceIdentity asks the native channel for the machine identifier and returns a digest
 * of it; with a WebSession it returns the device named by the session. The cases run the call
 * through deviceIdOrError(), then look at the calls recorded by the channel or the requests
 * recorded by the fake server to see which source was used.
 */
#include <QCoro/QCoroTask>

#include "core/app_error.h"
#include "platform/fake_native_channel.h"
#include "services/device_identity.h"
#include "support/shared_account_fixture.h"
#include "support/test_main.h"

namespace {
// The identifier, or the text of the error the call ended with.
QString deviceIdOrError(const DeviceIdentity& identity) {
    QString outcome;
    // The lambda must stay in a named variable until waitFor returns: its captures live in the
    // closure object, not in the coroutine frame, so a temporary would leave them dangling after
    // the first suspension.
    auto run = [&]() -> QCoro::Task<void> {
        try {
            outcome = co_await identity.deviceId();
        } catch (const AppError& error) {
            outcome = error.text();
        }
    };
    QCoro::waitFor(run());
    return outcome;
}
}  // namespace

// Each case has its own channel or rig, so the recorded calls start from none.
class TestDeviceIdentity : public QObject {
    Q_OBJECT

private slots:
    // The three spellings differ in letter case and outer blanks and must all give one digest.
    // Changing this normalisation would give an existing machine a new identifier.
    void digestOfTheMachineIdentifier_data() {
        QTest::addColumn<QString>("machineId");
        QTest::newRow("as stored") << "4c4c4544-0042-3510-8058-b4c04f4e4b32";
        QTest::newRow("upper case") << "4C4C4544-0042-3510-8058-B4C04F4E4B32";
        QTest::newRow("surrounding blanks") << " \t4C4C4544-0042-3510-8058-b4c04f4e4b32\n";
    }

    void digestOfTheMachineIdentifier() {
        QFETCH(QString, machineId);
        FakeNativeChannel channel;
        channel.machineId = machineId;
        const DeviceIdentity identity(channel);
        const QString expected = "0c693838369cb4966d4b6002389b86377d6d2bcfe77c0982ee1b5586660b0fec";
        QCOMPARE(deviceIdOrError(identity), expected);
        QCOMPARE(deviceIdOrError(identity), expected);
        QCOMPARE(channel.calls().size(), 2);  // nothing is cached
        QCOMPARE(channel.calls()[0].method, QString("machineId"));
    }

    void refusals_data() {
        QTest::addColumn<QVariant>("answer");
        QTest::newRow("null") << QVariant();
        QTest::newRow("empty") << QVariant("");
        QTest::newRow("blank") << QVariant(" \t\n ");
    }

    void refusals() {
        QFETCH(QVariant, answer);
        FakeNativeChannel channel;
        // Replaces the channel's answer, so that null, empty and blank all reach the same refusal
        // instead of being digested.
        channel.setHandler("machineId", [answer](const QVariant&) { return answer; });
        QCOMPARE(deviceIdOrError(DeviceIdentity(channel)),
                 QString("Bad state: شناسه پایدار ویندوز دریافت نشد."));
    }

    void runnerErrorPassesUnchanged() {
        FakeNativeChannel channel;
        // The channel's own error must come through with its text intact, not be replaced by the
        // refusal used for a blank answer.
        channel.failMethod("machineId");
        QCOMPARE(deviceIdOrError(DeviceIdentity(channel)), nativePlatformError().text());
    }

    void sharedAccountTakesTheSessionsDevice() {
        SharedAccountFixture rig;
        const DeviceIdentity identity(
            rig.channel,
            std::make_shared<WebSession>(rig.api.origin(), QStringLiteral("cloud"), rig.channel));

        QCOMPARE(deviceIdOrError(identity), QString("Bad state: شناسه این دستگاه از حساب مشترک دریافت نشد."));
        // The refusal above must not be remembered: the next call asks the server again and finds
        // the device. The third call sends nothing, which is why two requests are expected for
        // three calls.
        rig.api.setSession(Json{{"device_id", "device-7"}});
        QCOMPARE(deviceIdOrError(identity), QString("device-7"));
        QCOMPARE(deviceIdOrError(identity), QString("device-7"));
        QCOMPARE(rig.api.requests("/session").size(), 2);  // the second answer came from the state
        QVERIFY(rig.channel.calls().size() <= 1);          // the cookie load; never the machine identifier
    }
};

VYR_TEST_MAIN(TestDeviceIdentity)
#include "tst_device_identity.moc"
