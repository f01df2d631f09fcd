/*
 * Checks the name that backupFileName makes of typed text and the message of the AppError it
 * throws when it refuses. Both outcomes share one expected column, so a single comparison covers a
 * returned name and a refusal, and a row that refuses where it should return shows the message in
 * the failure.
 */
#include <QTest>

#include "core/app_error.h"
#include "core/backup_filename.h"
#include "support/test_main.h"

using namespace Qt::StringLiterals;

class TestBackupFileName : public QObject {
    Q_OBJECT

private slots:
    void backupFileName_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");  // the name, or the refusal's text
        const QString empty = u"FormatException: نام فایل را وارد کنید."_s;
        const QString characters = u"FormatException: نام فایل نباید شامل / \\ : * ? \" < > | باشد یا با نقطه تمام شود."_s;
        const QString reserved = u"FormatException: لطفاً نام دیگری برای فایل انتخاب کنید."_s;
        const QString tooLong = u"FormatException: نام فایل طولانی است؛ نام کوتاهتری وارد کنید."_s;

        QTest::newRow("plain") << u"  پشتیبان ژوک 1404-01-05 "_s << u"پشتیبان ژوک 1404-01-05.db"_s;
        QTest::newRow("extension in capitals") << u"salon.DB"_s << u"salon.db"_s;
        // A typed extension counts once: salon.db.db comes back unchanged and isn't cut to
        // salon.db.
        QTest::newRow("extension twice keeps one") << u"salon.db.db"_s << u"salon.db.db"_s;
        QTest::newRow("space before the extension") << u"salon .db"_s << u"salon.db"_s;
        QTest::newRow("empty") << u"   "_s << empty;
        QTest::newRow("the extension alone") << u".db"_s << empty;
        // Full stops alone before the extension count as no name, while salon. below has letters
        // and gets the characters refusal.
        QTest::newRow("a full stop and the extension") << u"..db"_s << empty;
        QTest::newRow("two full stops") << u"...db"_s << empty;
        QTest::newRow("ends in a full stop") << u"salon."_s << characters;
        // The last two are the tab and DEL, which the message doesn't list.
        for (const QString& c : {u"<"_s, u">"_s, u":"_s, u"\""_s, u"/"_s, u"\\"_s, u"|"_s, u"?"_s, u"*"_s,
                                 QString(QChar(9)), QString(QChar(127))}) {
            QTest::addRow("character %d", c.at(0).unicode()) << u"sa"_s + c + u"lon"_s << characters;
        }
        QTest::newRow("device name in capitals") << u"CON"_s << reserved;
        QTest::newRow("device name with another extension") << u"lpt1.txt"_s << reserved;
        QTest::newRow("device name with the extension") << u"nul.db"_s << reserved;
        QTest::newRow("a word beginning with a device name") << u"console"_s << u"console.db"_s;
        QTest::newRow("com0") << u"com0"_s << u"com0.db"_s;
        // This row and the next bracket the length limit: 90 letters pass and one more is refused.
        QTest::newRow("90 Persian letters") << QString(90, u'ژ') << QString(90, u'ژ') + u".db"_s;
        QTest::newRow("91 Persian letters") << QString(91, u'ژ') << tooLong;
    }

    void backupFileName() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QString outcome;
        try {
            // The leading :: reaches the free function; the bare name would find this slot.
            outcome = ::backupFileName(typed);
        } catch (const AppError& error) {
            outcome = error.text();
        }
        QCOMPARE(outcome, expected);
    }
};

VYR_TEST_MAIN(TestBackupFileName)
#include "tst_backup_filename.moc"
