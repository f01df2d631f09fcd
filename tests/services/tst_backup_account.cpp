/*
 * Checks how a salon owner's phone number is linked to the backup service and how the saved link
 * is read back. requestCode() sends the number and yields a challenge, complete() sends that
 * challenge with the code and writes one record of origin, token and phone to a protected slot,
 * and token(), ownerTag() and isLinked() work from this record. Each test builds its own fixture
 * with a fake service and a fake channel, and waits for the coroutines to end before it looks at
 * either.
 */
#include <QCryptographicHash>
#include <QTest>
#include <QUuid>

#include "support/backup_fixture.h"
#include "support/test_main.h"

using namespace Qt::StringLiterals;

// Lets FakeReply serve as a column type for addColumn() and QFETCH. The macro specialises a Qt
// template, so it has to stand outside every namespace.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// The full texts, prefix included, because the tests compare whole strings.
const QString kNotLinked = u"Bad state: ابتدا شمارهٔ صاحب سالن را در صفحهٔ پشتیبان با پیامک متصل کنید."_s;
const QString kPhoneForm = u"Bad state: شماره را با ارقام انگلیسی وارد کنید."_s;

// Gives an empty string when the slot was never written, which Json::parse() would throw on.
QString storedRecord(const BackupFixture& fixture) {
    return fixture.channel.storedSlots.value(u"backup-account"_s);
}

// Returns the challenge or, on failure, the text of the error, so one comparison serves both
// outcomes. The optional pointer receives the same text in either case.
QString requestCode(BackupFixture& fixture, const QString& phone, QString* challenge = nullptr) {
    QString outcome;
    // The coroutine reaches its captures through the closure, so the lambda is kept in a named
    // variable that lives until waitFor() returns.
    auto run = [&]() -> QCoro::Task<void> {
        try {
            QCoro::Task<QString> asking = NativeBackupAccount::requestCode(fixture.client, phone);
            // Awaiting rethrows what the task threw, so the catch below can turn it into text.
            outcome = co_await std::move(asking);
        } catch (const std::exception& error) {
            outcome = errorText(error);
        }
    };
    QCoro::waitFor(run());
    if (challenge) {
        *challenge = outcome;
    }
    return outcome;
}

}  // namespace

class TestBackupAccount : public QObject {
    Q_OBJECT

private slots:
    // The two steps as sent, and the account kept in the protected slot and nowhere else.
    void linksAnOwnerThroughTheService() {
        BackupFixture fixture;
        // The service answers with the number in another form than the one typed: it starts with
        // +98 where the owner types 09. The checks below depend on this difference.
        fixture.service.setReturnedPhone(u"+989121234567"_s);
        QString challenge;
        requestCode(fixture, u"  09121234567 "_s, &challenge);
        QCOMPARE(challenge, u"challenge-1"_s);

        const FakeRequest asked = fixture.service.requests(u"auth/request"_s).last();
        QCOMPARE(asked.header("Origin"), fixture.service.origin().toString().toUtf8());
        QCOMPARE(asked.header("Content-Type"), QByteArray("application/json"));
        // There is no token yet at this step, so the header must be absent.
        QVERIFY(!asked.hasHeader("Authorization"));
        QCOMPARE(QString::fromStdString(asked.json->at("phone").get<std::string>()), u"09121234567"_s);
        // The id is a random UUID written without braces: 32 hex digits and 4 hyphens make 36
        // characters.
        const QString requestId = QString::fromStdString(asked.json->at("request_id").get<std::string>());
        QCOMPARE(requestId.size(), 36);
        QCOMPARE(QUuid(requestId).version(), QUuid::Random);

        // failureOf() gives no value when the call succeeds. The spaces around the code are there
        // to show that it is trimmed before it is sent.
        QVERIFY(!BackupFixture::failureOf(
            NativeBackupAccount::complete(fixture.channel, fixture.client, challenge, u" 123456 "_s)));
        const FakeRequest completed = fixture.service.requests(u"auth/complete"_s).last();
        QCOMPARE(completed.json->dump(), Json({{"challenge_id", "challenge-1"}, {"code", "123456"}}).dump());
        QVERIFY(!completed.hasHeader("Authorization"));

        const Json record = Json::parse(storedRecord(fixture).toStdString());
        QCOMPARE(QString::fromStdString(record.at("origin").get<std::string>()),
                 fixture.service.origin().toString());
        // The number kept is the one the service returned, not the one typed.
        QCOMPARE(QString::fromStdString(record.at("phone").get<std::string>()), u"+989121234567"_s);
        const QString token = BackupFixture::resultOf(NativeBackupAccount::token(fixture.channel));
        QCOMPARE(QString::fromStdString(record.at("token").get<std::string>()), token);
        // The keys of all slots are compared, so a second copy of the account under another name
        // would be noticed.
        QCOMPARE(fixture.channel.storedSlots.keys(), QStringList{u"backup-account"_s});
        // The tag follows the number exactly as the service wrote it.
        QCOMPARE(BackupFixture::resultOf(NativeBackupAccount::ownerTag(fixture.channel)),
                 QString::fromLatin1(
                     QCryptographicHash::hash("+989121234567", QCryptographicHash::Sha256).toHex().left(16)));

        // A saved record alone is not enough for isLinked(): it also asks the service, sending the
        // token as a bearer header.
        QVERIFY(QCoro::waitFor(NativeBackupAccount::isLinked(fixture.channel, fixture.client)));
        QCOMPARE(fixture.service.requests(u"auth/session"_s).last().header("Authorization"),
                 "Bearer " + token.toUtf8());
    }

    void refusesNumbersNotWrittenInEnglishDigits_data() {
        QTest::addColumn<QString>("phone");
        // QChar::isDigit() accepts these digits too, so this row fails if the check is loosened
        // from the ASCII digits to that function.
        QTest::newRow("Persian digits") << u"۰۹۱۲۱۲۳۴۵۶۷"_s;
        QTest::newRow("country code") << u"+989121234567"_s;
        QTest::newRow("without the leading zero") << u"9121234567"_s;
        QTest::newRow("empty") << QString();
    }

    void refusesNumbersNotWrittenInEnglishDigits() {
        QFETCH(QString, phone);
        BackupFixture fixture;
        QCOMPARE(requestCode(fixture, phone), kPhoneForm);
        // The form is checked before anything is sent, so a refused number never reaches the
        // service.
        QVERIFY(fixture.service.web().requests().isEmpty());
    }

    // A reply that is refused, or no usable link, leaves no account behind.
    void refusedLinkingKeepsNothing_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        // The service's own message is passed on when there is one; the next two rows give none
        // and get a general text.
        QTest::newRow("wrong code") << FakeReply::json(
                                           Json{{"ok", false}, {"message", "کد پیامک درست نیست."}}, 400)
                                    << u"Bad state: کد پیامک درست نیست."_s;
        QTest::newRow("refusal without message")
            << FakeReply::json(Json{{"ok", false}}, 500) << u"Bad state: تأیید شمارهٔ پشتیبان انجام نشد."_s;
        // Status 200 is not enough: ok in the body must be true as well.
        QTest::newRow("ok false with 200")
            << FakeReply::json(Json{{"ok", false}}) << u"Bad state: تأیید شمارهٔ پشتیبان انجام نشد."_s;
        // A body that is not JSON gets an error of its own kind, apart from a refusal.
        QTest::newRow("error page") << FakeReply::text("<html>502</html>", 502, "text/html")
                                    << u"FormatException: پاسخ سرویس پشتیبان خوانا نیست."_s;
        // Mended: a token the service's other requests would refuse is no link.
        for (const char* token : {"short", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=",
                                  "with/slash/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}) {
            // These replies say ok and carry a phone, so only the form of the token can make
            // linking fail.
            QTest::addRow("token %s", token)
                << FakeReply::json(Json{{"ok", true}, {"token", token}, {"phone", "09121234567"}})
                << u"Bad state: تأیید شمارهٔ پشتیبان انجام نشد."_s;
        }
    }

    void refusedLinkingKeepsNothing() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        BackupFixture fixture;
        // complete() can be tested without requestCode() before it, as the reply is fixed here
        // whatever the challenge.
        fixture.service.web().on("POST", u"/native-backup/auth/complete"_s, reply);
        QCOMPARE(BackupFixture::failureOf(NativeBackupAccount::complete(fixture.channel, fixture.client,
                                                                        u"challenge-1"_s, u"123456"_s)),
                 std::optional<QString>(error));
        QVERIFY(fixture.channel.storedSlots.isEmpty());
    }

    void storingTheAccountMayFail() {
        BackupFixture fixture;
        // The platform reports a failed write by answering false and not by throwing, so
        // complete() has to look at the answer.
        fixture.channel.setHandler(u"write"_s, [](const QVariant&) { return QVariant(false); });
        try {
            fixture.link();
            // Reached only if link() does not throw; without it a silent success would pass the
            // test.
            QFAIL("stored");
        } catch (const AppError& error) {
            QCOMPARE(error.text(), u"Bad state: ذخیرهٔ اتصال شماره انجام نشد."_s);
        }
    }

    // What counts as a saved token: the service's form, for this service's origin.
    void savedTokenMustFitTheService_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("sameOrigin");
        QTest::addColumn<bool>("usable");
        const QString good(43, u'a');
        QTest::newRow("43 characters") << good << true << true;
        // The prefix has 5 characters and the filler 38, which makes the required 43.
        QTest::newRow("letters, digits, - and _") << u"Ab0_-"_s + QString(38, u'Z') << true << true;
        QTest::newRow("42 characters") << QString(42, u'a') << true << false;
        QTest::newRow("44 characters") << QString(44, u'a') << true << false;
        // In this row and the next two, 42 letters and one sign make 43, so the length is right
        // and only the character is refused.
        QTest::newRow("with =") << QString(42, u'a') + u'=' << true << false;
        QTest::newRow("with +") << QString(42, u'a') + u'+' << true << false;
        QTest::newRow("with /") << QString(42, u'a') + u'/' << true << false;
        QTest::newRow("another service's origin") << good << false << false;
    }

    void savedTokenMustFitTheService() {
        QFETCH(QString, token);
        QFETCH(bool, sameOrigin);
        QFETCH(bool, usable);
        BackupFixture fixture;
        const QString origin = sameOrigin ? NativeBackupAccount::origin() : u"https://other.example"_s;
        // Written directly into the slot, because complete() would refuse to store the unusable
        // tokens.
        fixture.channel.storedSlots.insert(u"backup-account"_s, QString::fromStdString(Json{
                                                                    {"origin", origin.toStdString()},
                                                                    {"token", token.toStdString()},
                                                                    {"phone",
                                                                     "09121234567"}}.dump()));
        if (usable) {
            QCOMPARE(BackupFixture::resultOf(NativeBackupAccount::token(fixture.channel)), token);
            QCOMPARE(BackupFixture::resultOf(NativeBackupAccount::ownerTag(fixture.channel)).size(), 16);
            return;
        }
        // Both readers must refuse the record with the same text, although the tag is made from
        // the phone and not from the token.
        for (const auto& read : {NativeBackupAccount::token, NativeBackupAccount::ownerTag}) {
            try {
                BackupFixture::resultOf(read(fixture.channel));
                QFAIL("usable");
            } catch (const AppError& error) {
                QCOMPARE(error.text(), kNotLinked);
            }
        }
        // isLinked() answers false here where the readers throw, and it does so without a request,
        // so an unusable token is not sent anywhere.
        QVERIFY(!QCoro::waitFor(NativeBackupAccount::isLinked(fixture.channel, fixture.client)));
        QVERIFY(fixture.service.requests(u"auth/session"_s).isEmpty());
    }

    void refusedSessionIsNoLink() {
        BackupFixture fixture;
        fixture.link();
        // Set only after linking has succeeded. The saved record is in order, so the answer false
        // can come only from the service's refusal, which must not surface as an exception.
        fixture.service.web().on("POST", u"/native-backup/auth/session"_s,
                                 FakeReply::json(Json{{"ok", false}, {"message", "منقضی"}}, 401));
        QVERIFY(!QCoro::waitFor(NativeBackupAccount::isLinked(fixture.channel, fixture.client)));
    }
};

VYR_TEST_MAIN(TestBackupAccount)
#include "tst_backup_account.moc"
