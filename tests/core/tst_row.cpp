/*
 * Checks a row of named values that keeps its columns in insertion order, and the functions that
 * read those values as text or numbers. Order and stored type both count when rows are compared.
 * numberAsHeld turns a value into text without changing its precision, and rowInt, rowReal and
 * rowText return the caller's fallback when a value does not suit them. The fallbacks in the table
 * differ from the real results, so a wrong fallback cannot pass unnoticed.
 */
#include <QTest>

#include "core/number_display.h"
#include "core/row.h"
#include "support/test_main.h"

using namespace Qt::StringLiterals;

class TestRow : public QObject {
    Q_OBJECT

private slots:
    void keepsColumnOrder();
    void equalityKeepsOrderAndTypes();
    void numberAsHeld_data();
    void numberAsHeld();
    void typedReads_data();
    void typedReads();
};

void TestRow::keepsColumnOrder() {
    // The keys are deliberately out of alphabetical order, so a sorted container would fail the
    // next check.
    Row row = Row::of({{u"z"_s, 1}, {u"a"_s, u"x"_s}, {u"m"_s, QVariant()}});
    QCOMPARE(row.keys(), (QStringList{u"z"_s, u"a"_s, u"m"_s}));

    row.insert(u"a"_s, 2.5);  // replaced where it stands
    row.insert(u"b"_s, QByteArray("\x01\x02"));
    QCOMPARE(row.keys(), (QStringList{u"z"_s, u"a"_s, u"m"_s, u"b"_s}));
    QCOMPARE(row.value(u"a"), QVariant(2.5));

    // A null column and an absent one both give a null value, so only contains can tell them
    // apart.
    QVERIFY(row.contains(u"m"));
    QVERIFY(row.value(u"m").isNull());
    QVERIFY(!row.contains(u"missing"));
    QVERIFY(row.value(u"missing").isNull());

    // remove reports whether the column was there, so the second call returns false. Four columns
    // less one leaves the three counted below.
    QVERIFY(row.remove(u"z"));
    QVERIFY(!row.remove(u"z"));
    QCOMPARE(row.size(), 3);

    QStringList walked;
    for (const auto& [key, value] : row) {
        // The leading colons are needed: inside this class the plain name means the test slot,
        // which hides the function being tested.
        walked.append(key + u'=' + ::numberAsHeld(value));
    }
    QCOMPARE(walked, (QStringList{u"a=2.5"_s, u"m="_s, u"b=\x01\x02"_s}));
}

void TestRow::equalityKeepsOrderAndTypes() {
    const Row row = Row::of({{u"id"_s, 1}, {u"price"_s, 30.0}});
    // An int is stored as qint64, so rows built from literals match rows read from the database.
    QCOMPARE(row.value(u"id").typeId(), QMetaType::LongLong);
    QCOMPARE(row, Row::of({{u"id"_s, qint64(1)}, {u"price"_s, 30.0}}));

    // The same columns in another order make a different row.
    QVERIFY(row != Row::of({{u"price"_s, 30.0}, {u"id"_s, 1}}));
    // QVariant itself treats 30.0 and the integer 30 as equal, so row equality has to compare the
    // types as well.
    QVERIFY(row != Row::of({{u"id"_s, 1}, {u"price"_s, qint64(30)}}));
    QVERIFY(row != Row::of({{u"id"_s, u"1"_s}, {u"price"_s, 30.0}}));
    QVERIFY(row != Row::of({{u"id"_s, 1}}));
    // Null and empty text are kept apart, although numberAsHeld shows both as an empty string.
    QVERIFY(Row::of({{u"note"_s, QVariant()}}) != Row::of({{u"note"_s, QString()}}));
}

void TestRow::numberAsHeld_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    // A whole real keeps its .0, so the text still shows whether the value was held as a real or
    // as an integer.
    QTest::newRow("whole real") << QVariant(30.0) << u"30.0"_s;
    QTest::newRow("fraction") << QVariant(2.5) << u"2.5"_s;
    // The text has just enough digits to read back as the same double. Fewer digits would give
    // 0.3, which is another value.
    QTest::newRow("shortest round trip") << QVariant(0.1 + 0.2) << u"0.30000000000000004"_s;
    QTest::newRow("negative whole real") << QVariant(-3.0) << u"-3.0"_s;
    QTest::newRow("large real, no exponent") << QVariant(1e20) << u"100000000000000000000.0"_s;
    QTest::newRow("small real, no exponent") << QVariant(1e-7) << u"0.0000001"_s;
    QTest::newRow("integer") << QVariant(qint64(30)) << u"30"_s;
    QTest::newRow("negative integer") << QVariant(qint64(-12)) << u"-12"_s;
    QTest::newRow("int") << QVariant(7) << u"7"_s;
    QTest::newRow("null") << QVariant() << QString();
    QTest::newRow("text") << QVariant(u"30.0 تومان"_s) << u"30.0 تومان"_s;
    QTest::newRow("empty text") << QVariant(QString()) << QString();
}

void TestRow::numberAsHeld() {
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(::numberAsHeld(value), text);
}

void TestRow::typedReads_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<qint64>("asInt");
    QTest::addColumn<double>("asReal");
    QTest::addColumn<QString>("asText");
    // Fallbacks are -1, -1.5 and "fallback".
    QTest::newRow("integer") << QVariant(qint64(42)) << qint64(42) << 42.0 << u"42"_s;
    // A real is cut, not rounded: -2.7 gives -2, where rounding would give -3.
    QTest::newRow("real cut toward zero") << QVariant(-2.7) << qint64(-2) << -2.7 << u"-2.7"_s;
    QTest::newRow("whole real") << QVariant(30.0) << qint64(30) << 30.0 << u"30.0"_s;
    QTest::newRow("integer text") << QVariant(u"21"_s) << qint64(21) << 21.0 << u"21"_s;
    // Text is not cut the way a real is. 2.5 as text is no whole number, so rowInt gives the
    // fallback while rowReal reads it.
    QTest::newRow("decimal text") << QVariant(u"2.5"_s) << qint64(-1) << 2.5 << u"2.5"_s;
    QTest::newRow("Persian digits") << QVariant(u"۲۱"_s) << qint64(-1) << -1.5 << u"۲۱"_s;
    // Empty text is a valid text but not a number, so only the two numeric readers fall back. With
    // null, in the next row, rowText falls back too.
    QTest::newRow("empty text") << QVariant(QString()) << qint64(-1) << -1.5 << QString();
    QTest::newRow("null") << QVariant() << qint64(-1) << -1.5 << u"fallback"_s;
    QTest::newRow("blob") << QVariant(QByteArray("12")) << qint64(-1) << -1.5 << u"fallback"_s;
    // QString can parse nan as a double, so rowReal has to reject it explicitly to reach the
    // fallback.
    QTest::newRow("nan text") << QVariant(u"nan"_s) << qint64(-1) << -1.5 << u"nan"_s;
    // 1e19 is above the qint64 limit of about 9.22e18. rowInt falls back instead of converting out
    // of range, and rowReal still returns the value.
    QTest::newRow("real beyond qint64")
        << QVariant(1e19) << qint64(-1) << 1e19 << u"10000000000000000000.0"_s;
}

void TestRow::typedReads() {
    QFETCH(QVariant, value);
    QFETCH(qint64, asInt);
    QFETCH(double, asReal);
    QFETCH(QString, asText);
    const Row row = Row::of({{u"v"_s, value}});
    QCOMPARE(rowInt(row, u"v", -1), asInt);
    QCOMPARE(rowReal(row, u"v", -1.5), asReal);
    QCOMPARE(rowText(row, u"v", u"fallback"_s), asText);

    // An absent column must behave like a null one.
    const Row empty;
    QCOMPARE(rowInt(empty, u"v", -1), qint64(-1));
    QCOMPARE(rowText(empty, u"v", u"fallback"_s), u"fallback"_s);
}

VYR_TEST_MAIN(TestRow)
#include "tst_row.moc"
