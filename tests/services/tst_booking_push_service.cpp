/*
 * Tests the bridge between booking events and the native notification side, using a fake channel
 * in place of the platform. Event keys are first brought to the form the native side knows and
 * then hashed, so both sides can speak of the same event. The remaining tests cover what callers
 * get when the native side is absent, fails or answers.
 */
#include <QtTest>

#include "platform/fake_native_channel.h"
#include "services/shared/booking_push_service.h"
#include "support/test_main.h"

class TestBookingPushService : public QObject {
    Q_OBJECT

private slots:
    // The first part is dropped only when the third is "booking" or "payment".
    // "dev|salon|payment|12|x" loses "dev" and keeps its tail, while a key that already starts
    // with the salon is left alone.
    void nativeEventKey_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("native");
        QTest::newRow("device prefix, booking") << "dev|salon|booking|12" << "salon|booking|12";
        QTest::newRow("device prefix, payment") << "dev|salon|payment|12|x" << "salon|payment|12|x";
        QTest::newRow("three parts") << "salon|booking|12" << "salon|booking|12";
        QTest::newRow("other kind") << "dev|salon|notice|12" << "dev|salon|notice|12";
    }

    void nativeEventKey() {
        QFETCH(QString, key);
        QFETCH(QString, native);
        QCOMPARE(BookingPushService::nativeEventKey(key), native);
        // The hash is taken over the shortened key, so an event has the same hash with or without
        // its device prefix.
        QCOMPARE(BookingPushService::eventHash(key),
                 QString(QCryptographicHash::hash(native.toUtf8(), QCryptographicHash::Sha256).toHex()));
    }

    void answersSoftlyWithoutANativeSide() {
        FakeNativeChannel channel;  // serves no push method: as the runner of this program
        // A service without a channel and one whose channel serves no method must behave alike.
        for (BookingPushService push : {BookingPushService(), BookingPushService(&channel)}) {
            QCOMPARE(push.show({"dev|salon|booking|1"}, "نوبت تازه", "سارا"), std::nullopt);
            QVERIFY(!push.wasShown("dev|salon|booking|1"));
            QVERIFY(!push.consumeOpenInbox());
            QCOMPARE(push.token(), std::nullopt);
            // Returns nothing to compare; the check is that it does not throw.
            push.bindSalon("7");
        }
    }

    void nativeAnswers() {
        FakeNativeChannel channel;
        channel.setHandler("showBooking", [](const QVariant&) -> QVariant { throw std::runtime_error("failed"); });
        channel.setHandler("status", [](const QVariant&) { return QVariantMap{{"token", ""}}; });
        // Answers true only for the hash of the short key. The question below uses the prefixed
        // key, so it succeeds only if the service shortens and hashes before asking.
        channel.setHandler("wasShown", [](const QVariant& arguments) {
            return arguments.toMap().value("key") == BookingPushService::eventHash("salon|booking|1");
        });
        BookingPushService push(&channel);
        // False means the native side was reached and failed, as opposed to nullopt above, where
        // nobody answered.
        QCOMPARE(push.show({"a"}, "t", "b"), std::optional<bool>(false));  // a native side that failed
        // The handler returned an empty token, which counts as having none.
        QCOMPARE(push.token(), std::nullopt);
        QVERIFY(push.wasShown("dev|salon|booking|1"));
    }
};

VYR_TEST_MAIN(TestBookingPushService)
#include "tst_booking_push_service.moc"
