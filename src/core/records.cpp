/*
 * Turns customers and catalogue services into rows and back, checking column types on the way in.
 * A customer has one reading path: fromMap wraps its Row in a cursor and hands it to fromRow,
 * while SalonService reads the Row directly. The read helpers therefore come in two sets, one for
 * each form of row, and both end in wrongType when a column does not fit. The names toMap writes
 * are those the readers ask for, so a column renamed on one side must be renamed on the other.
 */
#include "core/records.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/iso_time.h"

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void wrongType(QStringView key) {
    throw AppError::type(u"مقدار «%1» در ردیف از نوع درست نیست."_s.arg(key));
}

// Row::insert turns the smaller integers and bool into qint64, so one type id is enough; an
// unsigned 64-bit value is not accepted.
bool isInteger(const QVariant& value) {
    return value.typeId() == QMetaType::LongLong;
}

QString requiredText(const Row& row, QStringView key) {
    const QVariant value = row.value(key);
    // A missing column gives an invalid QVariant, whose type is not QString, so absence is refused
    // by the same test as a wrong type.
    if (value.typeId() != QMetaType::QString) {
        wrongType(key);
    }
    return value.toString();
}

qint64 requiredInteger(const Row& row, QStringView key) {
    const QVariant value = row.value(key);
    if (!isInteger(value)) {
        wrongType(key);
    }
    return value.toLongLong();
}

std::optional<qint64> optionalInteger(const Row& row, QStringView key) {
    const QVariant value = row.value(key);
    // Null is tested before the type, or an absent id would be refused as not an integer.
    if (value.isNull()) {
        return std::nullopt;
    }
    if (!isInteger(value)) {
        wrongType(key);
    }
    return value.toLongLong();
}

// The same reads of a result row as it comes. The column of a text the record requires:
int textColumn(const RowCursor& row, QStringView key) {
    const int column = row.column(key);
    // A missing column has position -1 and kind Null, so it is refused here before its text is
    // read.
    if (row.kind(column) != RowCursor::Kind::Text) {
        wrongType(key);
    }
    return column;
}

QString requiredText(const RowCursor& row, QStringView key) {
    return row.text(textColumn(row, key));
}

QString optionalText(const RowCursor& row, QStringView key) {
    const int column = row.column(key);
    switch (row.kind(column)) {
        case RowCursor::Kind::Null:
            return {};
        case RowCursor::Kind::Text:
            return row.text(column);
        default:
            wrongType(key);
    }
}

std::optional<qint64> optionalInteger(const RowCursor& row, QStringView key) {
    const int column = row.column(key);
    switch (row.kind(column)) {
        case RowCursor::Kind::Null:
            return std::nullopt;
        case RowCursor::Kind::Integer:
            return row.integer(column);
        default:
            wrongType(key);
    }
}

// An absent id becomes an invalid QVariant, which optionalInteger reads back as no id.
QVariant idValue(std::optional<qint64> id) {
    return id ? QVariant::fromValue(*id) : QVariant();
}

}  // namespace

// Clock::now() is asked only when no creation time is given, so a record read from a row keeps its
// own.
Customer::Customer(QString name, QString phone, QString note, std::optional<qint64> id,
                   std::optional<QDateTime> createdAt)
    : m_id(id),
      m_name(std::move(name)),
      m_phone(std::move(phone)),
      m_note(std::move(note)),
      m_createdAt(createdAt ? *createdAt : Clock::now()) {}

Customer Customer::fromMap(const Row& row) {
    // The cursor holds a reference to row, not a copy; it is needed only until fromRow returns, as
    // the record holds its own values.
    return fromRow(HeldRowCursor(row));
}

Customer Customer::fromRow(const RowCursor& row) {
    const auto id = optionalInteger(row, u"id");
    QString name = requiredText(row, u"name");
    QString phone = optionalText(row, u"phone");
    QString note = optionalText(row, u"note");
    // The time is parsed straight from a view of the cell, which spares a QString for each row.
    // The view lasts only until the next row, so it must be used within this call.
    return Customer(std::move(name), std::move(phone), std::move(note), id,
                    parseIsoDateTime(row.textView(textColumn(row, u"created_at"))));
}

Row Customer::toMap() const {
    return Row::of({
        {u"id"_s, idValue(m_id)},
        {u"name"_s, m_name},
        {u"phone"_s, m_phone},
        {u"note"_s, m_note},
        {u"created_at"_s, isoLocalText(m_createdAt)},
    });
}

SalonService::SalonService(QString title, QString category, qint64 price, qint64 durationMinutes, bool active,
                           std::optional<qint64> id)
    : m_id(id),
      m_title(std::move(title)),
      m_category(std::move(category)),
      m_price(price),
      m_durationMinutes(durationMinutes),
      m_active(active) {}

SalonService SalonService::fromMap(const Row& row) {
    const auto id = optionalInteger(row, u"id");
    QString title = requiredText(row, u"title");
    QString category = requiredText(row, u"category");
    const qint64 price = requiredInteger(row, u"price");
    const qint64 duration = requiredInteger(row, u"duration_minutes");
    // Numeric equality, so a real 1.0 counts as 1 too; text "1" does not.
    const QVariant active = row.value(u"active");
    const bool isActive = (isInteger(active) && active.toLongLong() == 1) ||
                          (active.typeId() == QMetaType::Double && active.toDouble() == 1.0);
    return SalonService(std::move(title), std::move(category), price, duration, isActive, id);
}

Row SalonService::toMap() const {
    // Active goes out as qint64 1 or 0, the integer form that fromMap tests first.
    return Row::of({
        {u"id"_s, idValue(m_id)},
        {u"title"_s, m_title},
        {u"category"_s, m_category},
        {u"price"_s, QVariant::fromValue(m_price)},
        {u"duration_minutes"_s, QVariant::fromValue(m_durationMinutes)},
        {u"active"_s, QVariant::fromValue(qint64(m_active ? 1 : 0))},
    });
}
