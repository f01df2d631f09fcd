/*
 * Checks the native channel's contract on a FakeNativeChannel: which method and argument pairs are
 * answered, which fail with the platform error and which count as not implemented. call() turns
 * the exceptions of invokeMethod() into a Reply, so that a table row can state an outcome as plain
 * text. Further tests cover the protected slots, the size limits on writing and reading, the
 * shortening of balloon texts, and handlers that replace the fake's own answers. A test or table
 * row makes its own channel, so stored slots and recorded calls don't carry over.
 */
#include "core/app_error.h"
#include "platform/fake_native_channel.h"
#include "support/test_main.h"

namespace {
// What a call answered: the value, or "error" / "not implemented".
struct Reply {
    QString outcome;
    QVariant value;
};

// Invokes the method and reports the result as text, so that failures can be compared like values.
// A failure leaves the value invalid.
Reply call(NativeChannel& channel, const QString& method, const QVariant& arguments) {
    try {
        return {"value", channel.invokeMethod(method, arguments)};
    } catch (const AppError& error) {
        if (error.kind() == AppError::Kind::NotImplemented) {
            return {"not implemented", {}};
        }
        // Both the kind and the code must match. Any other AppError keeps its text in the outcome,
        // so the failed comparison shows what really happened.
        if (error.kind() == AppError::Kind::Platform && error.code() == "WINDOWS_PLATFORM_ERROR") {
            return {"error", {}};
        }
        return {"other error " + error.text(), {}};
    }
}
}  // namespace

class TestNativeChannel : public QObject {
    Q_OBJECT

private slots:
    void replyTable_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QVariant>("value");

        // Both are invalid variants; the two names only tell a null answer or missing arguments
        // from the value of a failed call.
        const QVariant none;
        const QVariant error;
        // The write limit counts UTF-8 bytes, not characters: 16000 letters of two bytes make
        // exactly 32000, and the added "a" in the later row makes 32001.
        const QString text32000 = QString(16000, QChar(0x0633));  // two UTF-8 bytes each
        QTest::newRow("machineId") << "machineId" << none << "value"
                                   << QVariant("8f1c2d3e-4a5b-6c7d-8e9f-0a1b2c3d4e5f");
        QTest::newRow("machineId ignores a map") << "machineId" << QVariant(QVariantMap{{"x", 1}}) << "value"
                                                 << QVariant("8f1c2d3e-4a5b-6c7d-8e9f-0a1b2c3d4e5f");
        // A slot never written answers with a null value, which is a success and not an error.
        QTest::newRow("read never written")
            << "read" << QVariant(QVariantMap{{"slot", "cloud"}}) << "value" << QVariant();
        QTest::newRow("read without map") << "read" << QVariant("cloud") << "error" << error;
        // A QVariantHash is accepted in place of a QVariantMap.
        QTest::newRow("read hash of arguments")
            << "read" << QVariant(QVariantHash{{"slot", "backup-account"}}) << "value" << QVariant();
        QTest::newRow("read without slot") << "read" << QVariant(QVariantMap{}) << "error" << error;
        QTest::newRow("read number slot") << "read" << QVariant(QVariantMap{{"slot", 1}}) << "error" << error;
        // Slot names must match exactly: another case or a trailing space makes the slot unknown.
        QTest::newRow("read value name as slot")
            << "read" << QVariant(QVariantMap{{"slot", "Cloud"}}) << "error" << error;
        QTest::newRow("read unknown slot")
            << "read" << QVariant(QVariantMap{{"slot", "cloud "}}) << "error" << error;
        QTest::newRow("write") << "write" << QVariant(QVariantMap{{"slot", "cloud-stage"}, {"value", "x"}})
                               << "value" << QVariant(true);
        QTest::newRow("write 32000 bytes")
            << "write" << QVariant(QVariantMap{{"slot", "command-pending"}, {"value", text32000}}) << "value"
            << QVariant(true);
        QTest::newRow("write 32001 bytes")
            << "write" << QVariant(QVariantMap{{"slot", "command-pending"}, {"value", text32000 + "a"}})
            << "error" << error;
        QTest::newRow("write number value")
            << "write" << QVariant(QVariantMap{{"slot", "cloud"}, {"value", 5}}) << "error" << error;
        QTest::newRow("write without value")
            << "write" << QVariant(QVariantMap{{"slot", "cloud"}}) << "error" << error;
        QTest::newRow("write slot in other case")
            << "write" << QVariant(QVariantMap{{"slot", "CLOUD"}, {"value", "x"}}) << "error" << error;
        QTest::newRow("notify") << "notify" << QVariant(QVariantMap{{"title", "t"}, {"body", "b"}}) << "value"
                                << QVariant(true);
        QTest::newRow("notify without body")
            << "notify" << QVariant(QVariantMap{{"title", "t"}}) << "error" << error;
        QTest::newRow("notify number title")
            << "notify" << QVariant(QVariantMap{{"title", 1}, {"body", "b"}}) << "error" << error;
        QTest::newRow("notify empty title")
            << "notify" << QVariant(QVariantMap{{"title", ""}, {"body", "b"}}) << "error" << error;
        // The longest body accepted is 9999 units; one more is an error, not a shortened balloon.
        QTest::newRow("notify 9999 units")
            << "notify" << QVariant(QVariantMap{{"title", "t"}, {"body", QString(9999, 'b')}}) << "value"
            << QVariant(true);
        QTest::newRow("notify 10000 units")
            << "notify" << QVariant(QVariantMap{{"title", "t"}, {"body", QString(10000, 'b')}}) << "error"
            << error;
        QTest::newRow("notify without map") << "notify" << none << "error" << error;
        // These rows fix the order of the checks. A missing map is an error even for an unknown
        // method, and only a call with a map gets as far as "not implemented". machineId is the
        // exception, since it answers without a map.
        QTest::newRow("other case with map")
            << "Read" << QVariant(QVariantMap{{"slot", "cloud"}}) << "not implemented" << none;
        QTest::newRow("other case without map") << "MachineId" << none << "error" << error;
        QTest::newRow("unknown with map") << "delete" << QVariant(QVariantMap{}) << "not implemented" << none;
    }

    void replyTable() {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(QString, outcome);
        QFETCH(QVariant, value);
        FakeNativeChannel channel;
        const Reply reply = call(channel, method, arguments);
        QCOMPARE(reply.outcome, outcome);
        QCOMPARE(reply.value, value);
    }

    void everySlotRoundTrips() {
        FakeNativeChannel channel;
        const QStringList slotNames = {"cloud", "cloud-stage", "backup-account", "command-pending"};
        for (const QString& slot : slotNames) {
            // The slot's name is part of its text, so a value that ended up in another slot would
            // be noticed. The Persian word takes non-Latin text through the round trip.
            const QString text = slot + " سلام";
            QCOMPARE(channel.invokeMethod("write", QVariantMap{{"slot", slot}, {"value", text}}),
                     QVariant(true));
        }
        // Reads start only after all slots are written; reading each one straight after its write
        // would miss a later write that overwrites it.
        for (const QString& slot : slotNames) {
            QCOMPARE(channel.invokeMethod("read", QVariantMap{{"slot", slot}}), QVariant(slot + " سلام"));
        }
        // Clearing a slot by writing an empty text reads back as that text, not as a failure.
        QCOMPARE(channel.invokeMethod("write", QVariantMap{{"slot", "cloud"}, {"value", ""}}),
                 QVariant(true));
        QCOMPARE(channel.invokeMethod("read", QVariantMap{{"slot", "cloud"}}), QVariant(QString("")));
    }

    // Reading has its own limit of 65536 bytes, well above the 32000 allowed for writing. The
    // letters take one byte each, so the lengths here are also byte counts.
    void storedValueLimits_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("empty text") << QString() << "value";
        QTest::newRow("65536 bytes") << QString(65536, 'a') << "value";
        QTest::newRow("65537 bytes") << QString(65537, 'a') << "error";
    }

    void storedValueLimits() {
        QFETCH(QString, stored);
        QFETCH(QString, outcome);
        FakeNativeChannel channel;
        // Put into the store directly, because a write of this size would be refused before the
        // read limit could be tested.
        channel.storedSlots.insert("backup-account", stored);
        QCOMPARE(call(channel, "read", QVariantMap{{"slot", "backup-account"}}).outcome, outcome);
    }

    void balloons() {
        FakeNativeChannel channel;
        channel.setWindowReady(false);
        // A number as title is an error once the window is ready. The plain false here shows that
        // readiness is checked before the arguments.
        QCOMPARE(channel.invokeMethod("notify", QVariantMap{{"title", 1}}), QVariant(false));
        QVERIFY(channel.balloons.isEmpty());

        channel.setWindowReady(true);
        // Long texts are cut, not refused: the title goes from 100 units to 63 and the body from
        // 300 to 255.
        QCOMPARE(channel.invokeMethod("notify",
                                      QVariantMap{{"title", QString(100, 't')}, {"body", QString(300, 'b')}}),
                 QVariant(true));
        QCOMPARE(channel.balloons.size(), 1);
        QCOMPARE(channel.balloons[0].title, QString(63, 't'));
        QCOMPARE(channel.balloons[0].body, QString(255, 'b'));

        // A balloon that the system doesn't show gives false as a normal answer, not an error.
        channel.balloonsShown = false;
        QCOMPARE(channel.invokeMethod("notify", QVariantMap{{"title", "t"}, {"body", "b"}}), QVariant(false));
    }

    // A write counts only when the runner answers true; a failed call is the runner's error.
    void writeIsConfirmedOnlyByTrue_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("true") << QString() << "confirmed";
        QTest::newRow("false") << "false"
                               << "refused";
        QTest::newRow("true as text") << "text"
                                      << "refused";
        QTest::newRow("error reply") << "error"
                                     << "error";
    }

    void writeIsConfirmedOnlyByTrue() {
        QFETCH(QString, answer);
        QFETCH(QString, outcome);
        FakeNativeChannel channel;
        // An empty answer leaves the fake's own write in place, which stores the text and returns
        // true.
        if (answer == "error") {
            channel.failMethod("write");
        } else if (!answer.isEmpty()) {
            channel.setHandler("write", [answer](const QVariant&) {
                // The text "true" would convert to a true bool, so this row fails if the answer is
                // merely converted and its type ignored.
                return answer == "false" ? QVariant(false) : QVariant("true");
            });
        }
        QString got;
        try {
            // result() waits for the future and rethrows the AppError it carries.
            got = writeProtectedSlot(channel, "cloud", "x").result() ? "confirmed" : "refused";
        } catch (const AppError& error) {
            QCOMPARE(error.code(), QString::fromLatin1(NativeChannel::kErrorCode));
            got = "error";
        }
        QCOMPARE(got, outcome);
        // Nothing may be stored unless the write was confirmed; a slot without an entry reads as a
        // null QString.
        QCOMPARE(channel.storedSlots.value("cloud"), outcome == "confirmed" ? QString("x") : QString());
    }

    void handlersReplaceTheRunner() {
        FakeNativeChannel channel;
        channel.failMethod("machineId");
        QCOMPARE(call(channel, "machineId", {}).outcome, QString("error"));
        channel.setHandler("read", [](const QVariant&) { return QVariant("scripted"); });
        // The slot "nope" would be an error in the fake's own read, so the handler runs in place
        // of the argument checks as well.
        QCOMPARE(channel.invokeMethod("read", QVariantMap{{"slot", "nope"}}), QVariant("scripted"));
        // The failed machineId call is recorded too, which puts the read at index 1.
        QCOMPARE(channel.calls().size(), 2);
        QCOMPARE(channel.calls()[1].method, QString("read"));
    }
};

VYR_TEST_MAIN(TestNativeChannel)
#include "tst_native_channel.moc"
