#include "core/row.h"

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

bool isInteger(const QVariant& value) {
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong;
}

}  // namespace

Row Row::of(std::initializer_list<Entry> entries) {
    Row row;
    row.m_entries.reserve(qsizetype(entries.size()));
    for (const auto& [key, value] : entries) {
        row.insert(key, value);
    }
    return row;
}

qsizetype Row::indexOf(QStringView key) const {
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first == key) {
            return i;
        }
    }
    return -1;
}

QVariant Row::value(QStringView key) const {
    const qsizetype at = indexOf(key);
    return at < 0 ? QVariant() : m_entries[at].second;
}

void Row::insert(const QString& key, const QVariant& value) {
    const qsizetype at = indexOf(key);
    if (at < 0) {
        m_entries.append({key, normalized(value)});
    } else {
        m_entries[at].second = normalized(value);
    }
}

void Row::appendNew(QString key, QVariant value) {
    m_entries.append({std::move(key), normalized(std::move(value))});
}

bool Row::remove(QStringView key) {
    const qsizetype at = indexOf(key);
    if (at < 0) {
        return false;
    }
    m_entries.removeAt(at);
    return true;
}

QStringList Row::keys() const {
    QStringList keys;
    keys.reserve(m_entries.size());
    for (const auto& entry : m_entries) {
        keys.append(entry.first);
    }
    return keys;
}

bool operator==(const Row& a, const Row& b) {
    if (a.m_entries.size() != b.m_entries.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.m_entries.size(); ++i) {
        const auto& [keyA, valueA] = a.m_entries[i];
        const auto& [keyB, valueB] = b.m_entries[i];
        // QVariant alone compares 1 and 1.0 as equal; a row keeps them apart.
        if (keyA != keyB || valueA.typeId() != valueB.typeId() || valueA != valueB) {
            return false;
        }
    }
    return true;
}

int HeldRowCursor::column(QStringView name) const {
    int at = 0;
    for (const auto& [key, value] : m_row) {
        if (key == name) {
            return at;
        }
        ++at;
    }
    return -1;
}

QVariant HeldRowCursor::value(int column) const {
    return column < 0 ? QVariant() : (m_row.begin() + column)->second;
}

RowCursor::Kind HeldRowCursor::kind(int column) const {
    if (column < 0) {
        return Kind::Null;
    }
    const QVariant& held = (m_row.begin() + column)->second;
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

QAnyStringView HeldRowCursor::textView(int column) const {
    // Only asked of a Text column, which holds a QString.
    return *static_cast<const QString*>((m_row.begin() + column)->second.constData());
}

namespace {

qint64 intOf(const QVariant& value, qint64 fallback) {
    if (isInteger(value)) {
        return value.toLongLong();
    }
    if (value.typeId() == QMetaType::Double) {
        const double real = std::trunc(value.toDouble());
        // 2^63 is the first double past the qint64 range.
        constexpr double limit = 9223372036854775808.0;
        return std::isfinite(real) && real < limit && real >= -limit ? static_cast<qint64>(real) : fallback;
    }
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 parsed = value.toString().toLongLong(&ok);
        return ok ? parsed : fallback;
    }
    return fallback;
}

}  // namespace

qint64 rowInt(const Row& row, QStringView key, qint64 fallback) {
    return intOf(row.value(key), fallback);
}

qint64 rowInt(const RowCursor& row, QStringView key, qint64 fallback) {
    return intOf(row.value(row.column(key)), fallback);
}

double rowReal(const Row& row, QStringView key, double fallback) {
    const QVariant value = row.value(key);
    if (isInteger(value) || value.typeId() == QMetaType::Double) {
        return value.toDouble();
    }
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double parsed = value.toString().toDouble(&ok);
        return ok && std::isfinite(parsed) ? parsed : fallback;
    }
    return fallback;
}

namespace {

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
