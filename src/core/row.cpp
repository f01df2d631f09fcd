/*
 * Holds a query row as two parallel lists, names and values, and reads it by name or through a
 * cursor by position. Values that come through insert are brought to the stored types;
 * ResultColumns::row takes its values as they are when the names are distinct and goes through
 * insert when one repeats. The typed reads fetch a QVariant first, and both forms of rowInt and of
 * rowText share one conversion, so a held row and a cursor answer alike.
 */
#include "core/row.h"

#include <QSet>
#include <cmath>
#include <limits>

#include "core/number_display.h"

namespace {

QVariant normalized(QVariant value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Bool:
            return QVariant::fromValue(value.toLongLong());
        case QMetaType::Float:
            return QVariant::fromValue(double(value.toFloat()));
        default:
            return value;
    }
}

// Both 64-bit types count, because normalized leaves an unsigned 64-bit value as it is.
bool isInteger(const QVariant& value) {
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong;
}

}  // namespace

Row Row::of(std::initializer_list<Entry> entries) {
    Row row;
    row.reserve(qsizetype(entries.size()));
    for (const auto& [key, value] : entries) {
        row.insert(key, value);
    }
    return row;
}

void Row::reserve(qsizetype columns) {
    m_keys.reserve(columns);
    m_values.reserve(columns);
}

// A set smaller than the list means that a name repeats. This is worked out once for the result,
// not for each row, and reads m_names, which must stay declared before m_distinct.
ResultColumns::ResultColumns(QStringList names)
    : m_names(std::move(names)),
      m_distinct(QSet<QString>(m_names.cbegin(), m_names.cend()).size() == m_names.size()) {}

Row ResultColumns::row(QList<QVariant> values) const {
    // Names and values are matched by position alone, so the counts must agree.
    Q_ASSERT(values.size() == m_names.size());
    Row row;
    if (m_distinct) {
        // Copying the list shares its data; a row that later inserts or removes a column detaches
        // its own copy and leaves the other rows alone.
        row.m_keys = m_names;
        row.m_values = std::move(values);
        return row;
    }
    for (qsizetype c = 0; c < m_names.size(); ++c) {
        // Names a, b, a with values 1, 2, 3 give a = 3, b = 2: the second a replaces the value at
        // the first place.
        row.insert(m_names[c], values[c]);
    }
    return row;
}

// The comparison is case sensitive, and -1 means that there is no such column.
qsizetype Row::indexOf(QStringView key) const {
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key) {
            return i;
        }
    }
    return -1;
}

QVariant Row::value(QStringView key) const {
    const qsizetype at = indexOf(key);
    return at < 0 ? QVariant() : m_values[at];
}

void Row::insert(const QString& key, const QVariant& value) {
    const qsizetype at = indexOf(key);
    if (at < 0) {
        m_keys.append(key);
        m_values.append(normalized(value));
    } else {
        m_values[at] = normalized(value);
    }
}

bool Row::remove(QStringView key) {
    const qsizetype at = indexOf(key);
    if (at < 0) {
        return false;
    }
    // Both lists drop the same position, which keeps each name beside its value.
    m_keys.removeAt(at);
    m_values.removeAt(at);
    return true;
}

bool operator==(const Row& a, const Row& b) {
    // Equal name lists have equal lengths, so each position below also exists in b.
    if (a.m_keys != b.m_keys) {
        return false;
    }
    for (qsizetype i = 0; i < a.m_values.size(); ++i) {
        const QVariant& valueA = a.m_values[i];
        const QVariant& valueB = b.m_values[i];
        // QVariant alone compares 1 and 1.0 as equal; a row keeps them apart.
        if (valueA.typeId() != valueB.typeId() || valueA != valueB) {
            return false;
        }
    }
    return true;
}

int HeldRowCursor::column(QStringView name) const {
    for (qsizetype at = 0; at < m_row.size(); ++at) {
        if (m_row.keyAt(at) == name) {
            return int(at);
        }
    }
    return -1;
}

QVariant HeldRowCursor::value(int column) const {
    return column < 0 ? QVariant() : m_row.valueAt(column);
}

RowCursor::Kind HeldRowCursor::kind(int column) const {
    // A position of -1 must be caught before valueAt, which would index the list with it.
    if (column < 0) {
        return Kind::Null;
    }
    const QVariant& held = m_row.valueAt(column);
    // A QVariant can carry a type and still be null, so this test comes before the switch on type.
    if (held.isNull()) {
        return Kind::Null;
    }
    switch (held.typeId()) {
        case QMetaType::LongLong:
            return Kind::Integer;
        case QMetaType::Double:
            return Kind::Real;
        case QMetaType::QString:
            return Kind::Text;
        case QMetaType::QByteArray:
            return Kind::Blob;
        default:
            return Kind::Other;
    }
}

// The view points into the QString the row holds, so it lasts no longer than that value does.
QAnyStringView HeldRowCursor::textView(int column) const {
    // Only asked of a Text column, which holds a QString.
    return *static_cast<const QString*>(m_row.valueAt(column).constData());
}

qint64 heldInt(const QVariant& value, qint64 fallback) {
    if (isInteger(value)) {
        return value.toLongLong();
    }
    if (value.typeId() == QMetaType::Double) {
        // 2.9 becomes 2 and -2.9 becomes -2. NaN, the infinities and reals outside qint64 fail the
        // test below and give the fallback, as casting them would be undefined.
        const double real = std::trunc(value.toDouble());
        // 2^63 is the first double past the qint64 range.
        constexpr double limit = 9223372036854775808.0;
        return std::isfinite(real) && real < limit && real >= -limit ? static_cast<qint64>(real) : fallback;
    }
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        // The whole text must be an integer: "30" parses, while "2.5" gives the fallback and is
        // not cut to 2.
        const qint64 parsed = value.toString().toLongLong(&ok);
        return ok ? parsed : fallback;
    }
    return fallback;
}

qint64 rowInt(const Row& row, QStringView key, qint64 fallback) {
    return heldInt(row.value(key), fallback);
}

qint64 rowInt(const RowCursor& row, QStringView key, qint64 fallback) {
    // A missing column passes through as -1, then as a null value, and ends as the fallback in
    // heldInt.
    return heldInt(row.value(row.column(key)), fallback);
}

double rowReal(const Row& row, QStringView key, double fallback) {
    const QVariant value = row.value(key);
    if (isInteger(value) || value.typeId() == QMetaType::Double) {
        return value.toDouble();
    }
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double parsed = value.toString().toDouble(&ok);
        // A text such as "nan" can parse and still not be a finite number, so both are tested.
        return ok && std::isfinite(parsed) ? parsed : fallback;
    }
    return fallback;
}

namespace {

// Null and blob values match neither test and give the fallback.
QString textOf(const QVariant& value, const QString& fallback) {
    if (value.typeId() == QMetaType::QString) {
        return value.toString();
    }
    if (isInteger(value) || value.typeId() == QMetaType::Double) {
        return numberAsHeld(value);
    }
    return fallback;
}

}  // namespace

QString rowText(const Row& row, QStringView key, const QString& fallback) {
    return textOf(row.value(key), fallback);
}

QString rowText(const RowCursor& row, QStringView key, const QString& fallback) {
    return textOf(row.value(row.column(key)), fallback);
}
