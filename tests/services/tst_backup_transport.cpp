/*
 * Checks the exchange that turns a plain database into a sealed backup and back through the backup
 * server. The local transfer helper runs the coroutine to its end and returns either bytes or an
 * error text, so tests can treat both as values. Input is first judged on the device, by header,
 * size and linked owner; only then is a request sent, and the reply is judged again before its
 * bytes are handed over. The tests follow that order: the header check, a full round trip,
 * refusals without a request, and replies that must not be accepted.
 */
#include <QTest>

#include "services/device_backup_transport.h"
#include "support/backup_fixture.h"
#include "support/test_main.h"

using namespace Qt::StringLiterals;

// Lets FakeReply be a test data column; the declaration has to come before its first use there and
// outside any namespace.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// The length is given because the last of the seven bytes is a zero: built from the bare literal,
// the array would stop after six.
const QByteArray kHeader("VYRBK1\0", 7);

// Sixteen header bytes, the closing zero included, then 'x' up to the wanted size. sqliteImage(17)
// is thus the header and one byte. Sizes below 16 still give the 16 header bytes.
QByteArray sqliteImage(qsizetype size) {
    QByteArray image("SQLite format 3\0", 16);
    image.append(QByteArray(size - image.size(), 'x'));
    return image;
}

// The transfer's result, or its error text in place of the bytes.
struct Outcome {
    // Stays empty when failure is set, so check failure first.
    QByteArray bytes;
    std::optional<QString> failure;
};

// The flag selects the direction: false seals a plain database, true opens a sealed one.
Outcome transfer(BackupFixture& fixture, const QByteArray& bytes, bool open) {
    Outcome outcome;
    // The coroutine holds references to this function's locals and to the lambda itself. Both stay
    // alive because waitFor below does not return before the coroutine has ended.
    auto run = [&]() -> QCoro::Task<void> {
        try {
            // Starting the transfer and awaiting it are both inside the try, so an error ends up
            // in the outcome whether it is thrown at the call or while waiting.
            QCoro::Task<QByteArray> moving =
                DeviceBackupTransport::transfer(fixture.channel, fixture.client, bytes, open);
            outcome.bytes = co_await std::move(moving);
        } catch (const std::exception& error) {
            outcome.failure = errorText(error);
        }
    };
    QCoro::waitFor(run());
    return outcome;
}

}  // namespace

class TestBackupTransport : public QObject {
    Q_OBJECT

private slots:
    void isSealed_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("sealed");
        // The header must be followed by something: 7 bytes are not a sealed file, 8 are.
        QTest::newRow("the header alone") << kHeader << false;
        QTest::newRow("the header and one byte") << kHeader + 'x' << true;
        // Eight bytes long and right in the first six, so only the missing zero in seventh place
        // can make it fail.
        QTest::newRow("without the zero byte") << QByteArray("VYRBK1xx") << false;
        QTest::newRow("plain database") << sqliteImage(64) << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void isSealed() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, sealed);
        QCOMPARE(DeviceBackupTransport::isSealed(bytes), sealed);
    }

    // Sealed for this device with the owner's token, then opened again to the same bytes.
    void sealsAndOpensAgain() {
        BackupFixture fixture;
        fixture.link();
        const QByteArray plain = sqliteImage(4096);
        const Outcome sealed = transfer(fixture, plain, false);
        QVERIFY2(!sealed.failure, qPrintable(sealed.failure.value_or(QString())));
        QVERIFY(DeviceBackupTransport::isSealed(sealed.bytes));
        // Bytes 16 to 79 of the plain image are 64 times 'x'. Finding them in the sealed file
        // would mean the header had merely been put in front of readable contents.
        QVERIFY(!sealed.bytes.contains(plain.mid(16, 64)));

        const FakeRequest request = fixture.service.requests(u"seal"_s).last();
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Origin"), fixture.service.origin().toString().toUtf8());
        QCOMPARE(request.header("Authorization"),
                 "Bearer " + BackupFixture::resultOf(NativeBackupAccount::token(fixture.channel)).toUtf8());
        QCOMPARE(request.header("X-Vyr-Device"), fixture.deviceId().toUtf8());
        // The body carries the device id and the file and nothing else, so a new member has to be
        // added here on purpose.
        QCOMPARE(request.json->size(), size_t(2));
        QCOMPARE(QString::fromStdString(request.json->at("device_id").get<std::string>()),
                 fixture.deviceId());
        QCOMPARE(QByteArray::fromStdString(request.json->at("file").get<std::string>()), plain.toBase64());

        // Feeds the sealed bytes straight back, which proves that both directions agree on the
        // format and that no byte is lost on the way.
        const Outcome opened = transfer(fixture, sealed.bytes, true);
        QVERIFY(!opened.failure);
        QCOMPARE(opened.bytes, plain);
    }

    void refusesBeforeSending_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("error");
        const QString tooLarge = u"Bad state: حجم پشتیبان بیش از حد مجاز است."_s;
        QTest::newRow("opening a plain database")
            << sqliteImage(64) << true << true
            << u"Bad state: این پشتیبان قدیمی یا بدون قفل دستگاه است؛ انتقال آن فقط با تأیید پشتیبانی انجام میشود."_s;
        // The limit applies to the bytes before base64 makes them about a third longer.
        QTest::newRow("sealing one byte over the limit")
            << sqliteImage(DeviceBackupTransport::sizeLimit + 1) << false << true << tooLarge;
        // 7 + (sizeLimit + 1 - 7) = sizeLimit + 1, so the header counts towards the size. It is
        // present so that the missing-seal error cannot come first.
        QTest::newRow("opening one byte over the limit")
            << kHeader + QByteArray(DeviceBackupTransport::sizeLimit + 1 - 7, 'x') << true << true
            << tooLarge;
        QTest::newRow("no owner")
            << sqliteImage(64) << false << false
            << u"Bad state: ابتدا شمارهٔ صاحب سالن را در صفحهٔ پشتیبان با پیامک متصل کنید."_s;
    }

    void refusesBeforeSending() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, open);
        QFETCH(bool, linked);
        QFETCH(QString, error);
        BackupFixture fixture;
        // Rows other than "no owner" are linked, so their refusal has to come from the bytes and
        // not from the missing account.
        if (linked) {
            fixture.link();
        }
        QCOMPARE(transfer(fixture, bytes, open).failure, std::optional<QString>(error));
        // The error alone would not show where it arose; an empty request list proves that the
        // file never left the device.
        QVERIFY(fixture.service.web().requests().isEmpty());
    }

    // Together with the rows one byte over, this fixes the limit as inclusive: sizeLimit bytes are
    // sent, sizeLimit + 1 are not.
    void sendsExactlyTheLimit() {
        BackupFixture fixture;
        fixture.link();
        const Outcome sealed = transfer(fixture, sqliteImage(DeviceBackupTransport::sizeLimit), false);
        QVERIFY2(!sealed.failure, qPrintable(sealed.failure.value_or(QString())));
        QCOMPARE(fixture.service.requests(u"seal"_s).size(), 1);
    }

    void checksTheReply_data() {
        QTest::addColumn<bool>("open");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        const QString notPermitted = u"Bad state: مجوز بازیابی این پشتیبان تأیید نشد."_s;
        // Builds a well-formed success reply, so rows using it can fail only on the bytes inside.
        const auto file = [](const QByteArray& bytes) {
            return FakeReply::json(Json{{"ok", true}, {"file", bytes.toBase64().toStdString()}});
        };
        QTest::newRow("seal refused without message")
            << false << FakeReply::json(Json{{"ok", false}}, 403) << notPermitted;
        QTest::newRow("open refused without message")
            << true << FakeReply::json(Json{{"ok", false}}, 500) << notPermitted;
        // A message from the server takes the place of the general refusal text used in the two
        // rows above.
        QTest::newRow("refused with message")
            << true << FakeReply::json(Json{{"ok", false}, {"message", "این دستگاه مجاز نیست."}}, 403)
            << u"Bad state: این دستگاه مجاز نیست."_s;
        QTest::newRow("error page")
            << false << FakeReply::text("<html>bad gateway</html>", 502, "text/html")
            << u"Bad state: بررسی پشتیبان در سرور ایران انجام نشد؛ اتصال را بررسی کنید."_s;
        // Valid JSON, but with no fields to read, so it gets the same error as a page that is not
        // JSON.
        QTest::newRow("not an object")
            << true << FakeReply::json(Json::array({1, 2}))
            << u"Bad state: بررسی پشتیبان در سرور ایران انجام نشد؛ اتصال را بررسی کنید."_s;
        QTest::newRow("seal answers a plain file")
            << false << file(sqliteImage(64)) << u"Bad state: پشتیبان امن تولید نشد."_s;
        // The reply is held to the same rule as isSealed: a header with nothing after it is no
        // backup.
        QTest::newRow("seal answers the header alone")
            << false << file(kHeader) << u"Bad state: پشتیبان امن تولید نشد."_s;
        // Sixteen bytes are a complete SQLite header with no content. The last row has one byte
        // more and is accepted, which sets the boundary between 16 and 17.
        QTest::newRow("open answers 16 bytes")
            << true << file(QByteArray("SQLite format 3\0", 16)) << u"Bad state: پاسخ پشتیبان معتبر نیست."_s;
        // Long enough at 64 bytes, so here it is the wrong beginning that is refused.
        QTest::newRow("open answers something else")
            << true << file(QByteArray(64, 'z')) << u"Bad state: پاسخ پشتیبان معتبر نیست."_s;
        QTest::newRow("open answers 17 bytes") << true << file(sqliteImage(17)) << QString();
    }

    void checksTheReply() {
        QFETCH(bool, open);
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        BackupFixture fixture;
        fixture.link();
        fixture.service.web().on("POST", open ? u"/native-backup/open"_s : u"/native-backup/seal"_s, reply);
        // The input is valid for its direction, 71 bytes with the header when opening, so the
        // checks made before sending pass and the scripted reply decides the outcome.
        const QByteArray input = open ? kHeader + sqliteImage(64) : sqliteImage(64);
        const Outcome outcome = transfer(fixture, input, open);
        QCOMPARE(outcome.failure, error.isEmpty() ? std::nullopt : std::optional<QString>(error));
    }
};

VYR_TEST_MAIN(TestBackupTransport)
#include "tst_backup_transport.moc"
