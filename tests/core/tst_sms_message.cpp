/*
 * Checks the preparation of text messages: normalising a typed mobile number, building an sms link
 * from a number and a text, and counting the calendar days between two moments. Accepted spellings
 * come out as eleven ASCII digits starting with 09. The link carries the number in that same form,
 * and a bad number is refused with the same message in both places. Day counts depend on dates
 * alone, not on elapsed hours.
 */
#include <QTest>
#include <QTimeZone>

#include "core/app_error.h"
#include "core/sms_message.h"
#include "support/test_main.h"

using namespace Qt::StringLiterals;

namespace {

// Compared word for word by both refusal tests, so a change to the message in the code has to be
// made here too.
const QString refusal = u"شماره موبایل معتبر ایران وارد کنید؛ مانند ۰۹۱۲۱۲۳۴۵۶۷."_s;

}  // namespace

class TestSmsMessage : public QObject {
    Q_OBJECT

private slots:
    void acceptsPhone_data();
    void acceptsPhone();
    void refusesPhone_data();
    void refusesPhone();
    void buildsUri_data();
    void buildsUri();
    void uriRefusesBadNumber();
    void countsCalendarDays_data();
    void countsCalendarDays();
};

void TestSmsMessage::acceptsPhone_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("number");
    const QString number = u"09121234567"_s;
    QTest::newRow("plain") << number << number;
    QTest::newRow("Persian digits") << u"۰۹۱۲۱۲۳۴۵۶۷"_s << number;
    QTest::newRow("Arabic-Indic digits") << u"٠٩١٢١٢٣٤٥٦٧"_s << number;
    QTest::newRow("spaces") << u"0912 123 4567"_s << number;
    QTest::newRow("+98 with parentheses and hyphen") << u"+98 (912) 123-4567"_s << number;
    QTest::newRow("0098") << u"0098 912 123 4567"_s << number;
    // The length decides what a leading 98 means. With 12 characters it is the country code and is
    // replaced by 0, giving 09121234567.
    QTest::newRow("98 at 12 characters") << u"989121234567"_s << number;
    QTest::newRow("9 at 10 characters") << u"9121234567"_s << number;
    // With 10 characters the same 98 belongs to the number itself, so a 0 is put in front and
    // nothing is removed.
    QTest::newRow("10 characters starting 98") << u"9812345678"_s << u"09812345678"_s;
    QTest::newRow("no-break space") << u"0912\u00A0123\u00A04567"_s << number;
    // Left-to-right and right-to-left marks are invisible and can come along with copied text, so
    // they must not spoil a good number.
    QTest::newRow("direction marks around") << u"\u200E\u200F09121234567\u200E"_s << number;
    QTest::newRow("trimmed tabs and line break") << u"\t09121234567\n"_s << number;
    QTest::newRow("Persian digits after +98") << u"+۹۸۹۱۲۱۲۳۴۵۶۷"_s << number;
}

void TestSmsMessage::acceptsPhone() {
    QFETCH(QString, typed);
    QFETCH(QString, number);
    QCOMPARE(smsPhone(typed), number);
}

void TestSmsMessage::refusesPhone_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << QString();
    // Eleven characters fit neither the 12 that make 98 a country code nor the 10 that lack only
    // the leading zero.
    QTest::newRow("98 at 11 characters") << u"98912123456"_s;
    // The zero after the country code is not dropped, so what follows +98 is one digit too long.
    QTest::newRow("+98 then leading zero") << u"+98 0912 123 4567"_s;
    QTest::newRow("dots") << u"0912.123.4567"_s;
    // Only the plain hyphen is taken as a separator; the similar-looking en dash is not.
    QTest::newRow("en dash") << u"0912–123–4567"_s;
    // Also invisible, but refused, unlike the direction marks accepted above.
    QTest::newRow("zero-width non-joiner") << u"0912\u200C1234567"_s;
    QTest::newRow("landline") << u"021 1234 5678"_s;
    QTest::newRow("twelfth digit") << u"091212345678"_s;
    QTest::newRow("ten digits starting 0") << u"0912123456"_s;
    QTest::newRow("plus inside") << u"0912+1234567"_s;
    QTest::newRow("letters") << u"0912123456a"_s;
    // These are Devanagari digits. QChar::isDigit accepts them, so a check based on it alone would
    // let them through.
    QTest::newRow("other script digits") << u"०९१२१२३४५६७"_s;
}

void TestSmsMessage::refusesPhone() {
    QFETCH(QString, typed);
    try {
        smsPhone(typed);
        QFAIL("no error");
    } catch (const AppError& error) {
        QCOMPARE(error.kind(), AppError::Kind::Format);
        QCOMPARE(error.message(), refusal);
        // text puts the error's name before the message, while message holds the bare wording.
        QCOMPARE(error.text(), u"FormatException: "_s + refusal);
    }
}

void TestSmsMessage::buildsUri_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("uri");
    QTest::newRow("empty text") << u"09121234567"_s << QString() << u"sms:09121234567?body="_s;
    QTest::newRow("number normalised") << u"+98 912 123 4567"_s << u"Hi"_s << u"sms:09121234567?body=Hi"_s;
    // A space becomes %20 and not a plus sign, which some readers would show as a literal plus.
    QTest::newRow("space and line break")
        << u"09121234567"_s << u"a b\nc"_s << u"sms:09121234567?body=a%20b%0Ac"_s;
    // QUrl::toPercentEncoding escapes the marks !*'() unless told to leave them, so these have to
    // be exempted.
    QTest::newRow("unreserved marks stay")
        << u"09121234567"_s << u"-_.!~*'()"_s << u"sms:09121234567?body=-_.!~*'()"_s;
    // Left as they are, & would end the body and # would start a fragment, cutting the message
    // short.
    QTest::newRow("reserved marks escaped")
        << u"09121234567"_s << u"+&=?#%/:,;"_s << u"sms:09121234567?body=%2B%26%3D%3F%23%25%2F%3A%2C%3B"_s;
    // The Persian digit stays Persian in the text and is encoded as its two UTF-8 bytes; digits
    // are converted only in the number.
    QTest::newRow("Persian as UTF-8, upper-case hex")
        << u"09121234567"_s << u"سلام ۱"_s << u"sms:09121234567?body=%D8%B3%D9%84%D8%A7%D9%85%20%DB%B1"_s;
    // QString holds this character as two UTF-16 units. They must be encoded together into four
    // bytes, not one by one.
    QTest::newRow("four-byte character")
        << u"09121234567"_s << u"🙂"_s << u"sms:09121234567?body=%F0%9F%99%82"_s;
}

void TestSmsMessage::buildsUri() {
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QString, uri);
    QCOMPARE(smsMessageUri(typed, text), uri);
}

void TestSmsMessage::uriRefusesBadNumber() {
    try {
        smsMessageUri(u"0912"_s, u"سلام"_s);
        QFAIL("no error");
    } catch (const AppError& error) {
        QCOMPARE(error.kind(), AppError::Kind::Format);
        QCOMPARE(error.message(), refusal);
    }
}

void TestSmsMessage::countsCalendarDays_data() {
    QTest::addColumn<QDateTime>("earlier");
    QTest::addColumn<QDateTime>("later");
    QTest::addColumn<qint64>("days");
    const QDate today(2025, 5, 10);
    // Only two minutes lie between these moments, but midnight does too, so the count is 1. The
    // next row spans almost a whole day and counts 0.
    QTest::newRow("yesterday evening")
        << QDateTime(today.addDays(-1), QTime(23, 59)) << QDateTime(today, QTime(0, 1)) << qint64(1);
    QTest::newRow("same date") << QDateTime(today, QTime(0, 0)) << QDateTime(today, QTime(23, 59, 59))
                               << qint64(0);
    // The result is signed and is not raised to zero when the moments come in reverse order.
    QTest::newRow("later first") << QDateTime(today, QTime(8, 0))
                                 << QDateTime(today.addDays(-3), QTime(20, 0)) << qint64(-3);
    // The time between is 89 days and 15 hours, so dividing hours by 24 and cutting would give 89.
    QTest::newRow("ninety days") << QDateTime(today.addDays(-90), QTime(18, 0))
                                 << QDateTime(today, QTime(9, 0)) << qint64(90);
    // Tehran's last daylight-saving year: the day of the change was 23 and 25 hours long.
    QTest::newRow("across spring change") << QDateTime(QDate(2022, 3, 21), QTime(23, 30))
                                          << QDateTime(QDate(2022, 3, 23), QTime(0, 30)) << qint64(2);
    QTest::newRow("across autumn change") << QDateTime(QDate(2022, 9, 21), QTime(0, 30))
                                          << QDateTime(QDate(2022, 9, 22), QTime(0, 0)) << qint64(1);
    // Each date is taken in its own zone: 22:00 UTC on the 9th is the 10th in Tehran, but counts as the 9th.
    QTest::newRow("own zone") << QDateTime(today.addDays(-1), QTime(22, 0), QTimeZone::utc())
                              << QDateTime(today, QTime(2, 0)) << qint64(1);
}

void TestSmsMessage::countsCalendarDays() {
    QFETCH(QDateTime, earlier);
    QFETCH(QDateTime, later);
    QFETCH(qint64, days);
    QCOMPARE(campaignDaysSince(earlier, later), days);
}

VYR_TEST_MAIN(TestSmsMessage)
#include "tst_sms_message.moc"
