/*
 * Checks that customers and salon services are read from rows, written back to equal rows, and
 * refused with an AppError when a column has the wrong type or a malformed date. The tests start
 * from a complete row and change single columns through the with and without helpers, so a failure
 * points at the column that was touched. Data slots supply the changed rows to the slot they are
 * named after. Reading and writing go through fromMap and toMap, and comparing whole rows also
 * checks column order and stored types. One more test covers how booking slots compare.
 */
#include <QTest>

#include "core/app_error.h"
#include "core/booking_slot.h"
#include "core/clock.h"
#include "core/records.h"
#include "support/test_main.h"

using namespace Qt::StringLiterals;

// Test data columns carry their values as meta types, so addColumn and QFETCH need both of these
// types to be known to the meta-type system.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(AppError::Kind)

namespace {

// The columns stand in the order toMap writes them, because customerFromRow compares the whole row
// and row equality depends on order. The milliseconds in created_at show whether the round trip
// keeps them.
Row customerRow() {
    return Row::of({
        {u"id"_s, 7},
        {u"name"_s, u"مریم رضایی"_s},
        {u"phone"_s, u"09121234567"_s},
        {u"note"_s, u"رنگ مو"_s},
        {u"created_at"_s, u"2025-03-21T10:20:30.456"_s},
    });
}

// Whole numbers here are stored as integers, which matters for price and duration: a real of the
// same value is refused.
Row serviceRow() {
    return Row::of({
        {u"id"_s, 3},
        {u"title"_s, u"کوتاهی مو"_s},
        {u"category"_s, u"مو"_s},
        {u"price"_s, 350000},
        {u"duration_minutes"_s, 45},
        {u"active"_s, 1},
    });
}

// Works on its own copy, so the base row stays intact. Inserting an existing key replaces the
// value in place and leaves the column order unchanged.
Row with(Row row, const QString& key, const QVariant& value) {
    row.insert(key, value);
    return row;
}

// Takes the column out altogether, which is a different case from with and a null value: one tests
// an absent column, the other a present but empty one.
Row without(Row row, const QString& key) {
    row.remove(key);
    return row;
}

}  // namespace

class TestRecords : public QObject {
    Q_OBJECT

private slots:
    void customerFromRow();
    // Qt Test calls a slot ending in _data first to fill the table, then runs the slot of the same
    // name once for each row in it.
    void customerReadsMissingPhoneAndNoteAsEmpty_data();
    void customerReadsMissingPhoneAndNoteAsEmpty();
    void customerRefusesRow_data();
    void customerRefusesRow();
    void customerToRow();
    void customerWithoutCreatedAtTakesNow();
    void serviceFromRow();
    void serviceActiveOnlyWhenOne_data();
    void serviceActiveOnlyWhenOne();
    void serviceRefusesRow_data();
    void serviceRefusesRow();
    void serviceToRow();
    void bookingSlotEquality();
};

void TestRecords::customerFromRow() {
    const Customer customer = Customer::fromMap(customerRow());
    QCOMPARE(customer.id(), std::optional<qint64>(7));
    QCOMPARE(customer.name(), u"مریم رضایی"_s);
    QCOMPARE(customer.phone(), u"09121234567"_s);
    QCOMPARE(customer.note(), u"رنگ مو"_s);
    // The text has no zone, so it is expected back as local time, down to the 456 milliseconds.
    QCOMPARE(customer.createdAt(), QDateTime(QDate(2025, 3, 21), QTime(10, 20, 30, 456)));
    QCOMPARE(customer.toMap(), customerRow());

    // A null id and an absent id both read as no id, and neither is an error, unlike a missing
    // name.
    QVERIFY(!Customer::fromMap(with(customerRow(), u"id"_s, QVariant())).id().has_value());
    QVERIFY(!Customer::fromMap(without(customerRow(), u"id"_s)).id().has_value());
}

void TestRecords::customerReadsMissingPhoneAndNoteAsEmpty_data() {
    QTest::addColumn<Row>("row");
    QTest::newRow("null") << with(with(customerRow(), u"phone"_s, QVariant()), u"note"_s, QVariant());
    QTest::newRow("missing") << without(without(customerRow(), u"phone"_s), u"note"_s);
}

void TestRecords::customerReadsMissingPhoneAndNoteAsEmpty() {
    QFETCH(Row, row);
    const Customer customer = Customer::fromMap(row);
    QCOMPARE(customer.phone(), QString());
    QCOMPARE(customer.note(), QString());
    // The null is not restored on the way back: toMap writes an empty text, so a row with a null
    // phone does not survive the round trip unchanged.
    QCOMPARE(customer.toMap().value(u"phone"), QVariant(QString()));
}

void TestRecords::customerRefusesRow_data() {
    QTest::addColumn<Row>("row");
    QTest::addColumn<AppError::Kind>("kind");
    // A missing, null or wrongly typed value is a Type error. Text that has the right type but
    // cannot be read as a date is a Format error.
    const auto type = AppError::Kind::Type;
    QTest::newRow("name missing") << without(customerRow(), u"name"_s) << type;
    QTest::newRow("name null") << with(customerRow(), u"name"_s, QVariant()) << type;
    QTest::newRow("name integer") << with(customerRow(), u"name"_s, 12) << type;
    QTest::newRow("created_at missing") << without(customerRow(), u"created_at"_s) << type;
    QTest::newRow("created_at integer") << with(customerRow(), u"created_at"_s, 1742540430) << type;
    // QVariant could turn the text 7 into a number by itself, so fromMap has to look at the stored
    // type and not just try the conversion.
    QTest::newRow("id as text") << with(customerRow(), u"id"_s, u"7"_s) << type;
    QTest::newRow("phone integer") << with(customerRow(), u"phone"_s, 9121234567LL) << type;
    QTest::newRow("created_at not a date")
        << with(customerRow(), u"created_at"_s, u"1404/01/01"_s) << AppError::Kind::Format;
    // An empty text is still text, so it passes the type check and fails as a date, whereas a
    // missing created_at fails as a type.
    QTest::newRow("created_at empty")
        << with(customerRow(), u"created_at"_s, QString()) << AppError::Kind::Format;
}

void TestRecords::customerRefusesRow() {
    QFETCH(Row, row);
    QFETCH(AppError::Kind, kind);
    try {
        Customer::fromMap(row);
        // Reached only if the row was accepted. Without it the test would pass with no comparison
        // made.
        QFAIL("no error");
    } catch (const AppError& error) {
        QCOMPARE(error.kind(), kind);
    }
}

void TestRecords::customerToRow() {
    const Customer customer(u"سارا"_s, u"0912"_s, QString(), std::nullopt,
                            QDateTime(QDate(2024, 2, 29), QTime(8, 0)));
    const Row row = customer.toMap();
    QCOMPARE(row.keys(), (QStringList{u"id"_s, u"name"_s, u"phone"_s, u"note"_s, u"created_at"_s}));
    // An unsaved customer still gets an id column, holding null. value alone could not show this,
    // since it gives null for an absent column too.
    QVERIFY(row.contains(u"id"));
    QVERIFY(row.value(u"id").isNull());
    // Milliseconds are written even when they are zero, so 08:00 becomes 08:00:00.000.
    QCOMPARE(row.value(u"created_at"), QVariant(u"2024-02-29T08:00:00.000"_s));
    QCOMPARE(Customer::fromMap(row), customer);
}

void TestRecords::customerWithoutCreatedAtTakesNow() {
    const QDateTime now(QDate(2025, 6, 1), QTime(14, 15, 16, 17));
    // The clock must be pinned before the customer is built, because the constructor takes the
    // current time when no created_at is given.
    const PinnedClock pinned(now);
    const Customer customer(u"سارا"_s, QString(), QString());
    QCOMPARE(customer.createdAt(), now);
    // The 17 milliseconds are padded to three digits, giving .017 and not .17.
    QCOMPARE(customer.toMap().value(u"created_at"), QVariant(u"2025-06-01T14:15:16.017"_s));
}

void TestRecords::serviceFromRow() {
    const SalonService service = SalonService::fromMap(serviceRow());
    QCOMPARE(service.id(), std::optional<qint64>(3));
    QCOMPARE(service.title(), u"کوتاهی مو"_s);
    QCOMPARE(service.category(), u"مو"_s);
    QCOMPARE(service.price(), qint64(350000));
    QCOMPARE(service.durationMinutes(), qint64(45));
    QVERIFY(service.active());
    QCOMPARE(service.toMap(), serviceRow());
}

// Active means numerically equal to 1. The integer 1 and the real 1.0 count, while 2 does not,
// though it would be true as a bool. Null and text read as inactive instead of being refused,
// which makes this column more lenient than price or title.
void TestRecords::serviceActiveOnlyWhenOne_data() {
    QTest::addColumn<QVariant>("active");
    QTest::addColumn<bool>("expected");
    QTest::newRow("1") << QVariant(1) << true;
    QTest::newRow("real 1.0") << QVariant(1.0) << true;
    QTest::newRow("0") << QVariant(0) << false;
    QTest::newRow("2") << QVariant(2) << false;
    QTest::newRow("null") << QVariant() << false;
    QTest::newRow("text 1") << QVariant(u"1"_s) << false;
}

void TestRecords::serviceActiveOnlyWhenOne() {
    QFETCH(QVariant, active);
    QFETCH(bool, expected);
    QCOMPARE(SalonService::fromMap(with(serviceRow(), u"active"_s, active)).active(), expected);
}

void TestRecords::serviceRefusesRow_data() {
    QTest::addColumn<Row>("row");
    QTest::newRow("title missing") << without(serviceRow(), u"title"_s);
    QTest::newRow("title null") << with(serviceRow(), u"title"_s, QVariant());
    QTest::newRow("category integer") << with(serviceRow(), u"category"_s, 5);
    QTest::newRow("price missing") << without(serviceRow(), u"price"_s);
    // Even a real with no fraction is refused: 350000.0 is not taken as 350000.
    QTest::newRow("price real") << with(serviceRow(), u"price"_s, 350000.0);
    QTest::newRow("price text") << with(serviceRow(), u"price"_s, u"350000"_s);
    QTest::newRow("duration missing") << without(serviceRow(), u"duration_minutes"_s);
    QTest::newRow("duration null") << with(serviceRow(), u"duration_minutes"_s, QVariant());
    QTest::newRow("id real") << with(serviceRow(), u"id"_s, 3.0);
}

void TestRecords::serviceRefusesRow() {
    QFETCH(Row, row);
    try {
        SalonService::fromMap(row);
        QFAIL("no error");
    } catch (const AppError& error) {
        // There is no kind column here because these rows are expected to fail with the same kind.
        QCOMPARE(error.kind(), AppError::Kind::Type);
    }
}

void TestRecords::serviceToRow() {
    const SalonService inactive(u"مانیکور"_s, u"ناخن"_s, 200000, 30, false);
    const Row row = inactive.toMap();
    // The flag is written as the integer 0, not as a bool, and the id that was never given appears
    // as a null first column. Comparing whole rows would fail on either difference.
    QCOMPARE(row, Row::of({
                      {u"id"_s, QVariant()},
                      {u"title"_s, u"مانیکور"_s},
                      {u"category"_s, u"ناخن"_s},
                      {u"price"_s, 200000},
                      {u"duration_minutes"_s, 30},
                      {u"active"_s, 0},
                  }));
    QCOMPARE(SalonService::fromMap(row), inactive);
}

void TestRecords::bookingSlotEquality() {
    const QDateTime start(QDate(2025, 3, 22), QTime(9, 0));
    QVERIFY(BookingSlot(start).isFree());
    QCOMPARE(BookingSlot(start, u"مرخصی"_s), BookingSlot(start, u"مرخصی"_s));
    // The text is part of equality: the same start with and without it makes two different slots.
    QVERIFY(BookingSlot(start) != BookingSlot(start, u"مرخصی"_s));
    QVERIFY(BookingSlot(start) != BookingSlot(start.addSecs(1800)));
}

VYR_TEST_MAIN(TestRecords)
#include "tst_records.moc"
