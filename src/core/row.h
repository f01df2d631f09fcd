#pragma once

#include <QAnyStringView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <utility>

// One row of a query: column name to value, in the order the columns came. Values are null
// (an invalid QVariant), qint64, double, QString or QByteArray; integers, bools and floats of other
// C++ types are stored as qint64 and double so that 1 and 1.0 stay apart and compare predictably.
// Rows have a few dozen columns at most, so a list with linear lookup beats a hash. The rows of one
// result share one list of column names: a long result holds and frees only its values.
class Row {
public:
    using Entry = std::pair<QString, QVariant>;

    // Walks the columns as (name, value) pairs of references into the row.
    class const_iterator {
    public:
        using value_type = std::pair<const QString&, const QVariant&>;
        using difference_type = qsizetype;

        const_iterator(const Row* row, qsizetype at) : m_row(row), m_at(at) {}
        value_type operator*() const { return {m_row->m_keys[m_at], m_row->m_values[m_at]}; }
        const_iterator& operator++() {
            ++m_at;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }
        bool operator!=(const const_iterator& other) const { return m_at != other.m_at; }

    private:
        const Row* m_row;
        qsizetype m_at;
    };

    Row() = default;
    static Row of(std::initializer_list<Entry> entries);

    // The value of the column, or a null QVariant when there is none.
    QVariant value(QStringView key) const;
    bool contains(QStringView key) const { return indexOf(key) >= 0; }

    // The column at a position below size().
    const QString& keyAt(qsizetype at) const { return m_keys[at]; }
    const QVariant& valueAt(qsizetype at) const { return m_values[at]; }

    // Replaces the value in place when the column exists, else appends it.
    void insert(const QString& key, const QVariant& value);
    // Whether the column was there.
    bool remove(QStringView key);
    void reserve(qsizetype columns);

    QStringList keys() const { return m_keys; }
    qsizetype size() const { return m_values.size(); }
    bool isEmpty() const { return m_values.isEmpty(); }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Same columns in the same order with values of the same type and value.
    friend bool operator==(const Row& a, const Row& b);
    friend bool operator!=(const Row& a, const Row& b) { return !(a == b); }

private:
    friend class ResultColumns;

    qsizetype indexOf(QStringView key) const;

    QStringList m_keys;
    QList<QVariant> m_values;
};

// A row only holds two lists, so a growing Rows moves rows by memory (a large result grows without
// copying every row).
Q_DECLARE_TYPEINFO(Row, Q_RELOCATABLE_TYPE);

using Rows = QList<Row>;

// The column names of one result, which its rows share. A result may name a column twice
// ("a.*, b.id"): its rows then keep the first place and the last value, as Row::insert does.
class ResultColumns {
public:
    explicit ResultColumns(QStringList names);

    const QStringList& names() const { return m_names; }
    qsizetype size() const { return m_names.size(); }
    // A row of the result: one value for each column, each already of a type a row holds (as a
    // result's cells are).
    Row row(QList<QVariant> values) const;

private:
    QStringList m_names;
    bool m_distinct;
};

// One row of a result as it comes, read by column position without building a Row: a long list
// reads its records straight from the statement. Valid only during the call that hands it over.
// Its values are those the Row of the same result holds (row() gives that Row).
class RowCursor {
public:
    enum class Kind { Null, Integer, Real, Text, Blob, Other };

    virtual ~RowCursor() = default;

    // The position of the column the Row keeps under this name (the last of a repeated name), or -1.
    virtual int column(QStringView name) const = 0;
    // Null for a missing column (-1).
    virtual Kind kind(int column) const = 0;
    // For an Integer column.
    virtual qint64 integer(int column) const = 0;
    // For a Text column: the text, or a view of it valid until the next row.
    virtual QString text(int column) const = 0;
    virtual QAnyStringView textView(int column) const = 0;
    // Any column as the Row holds it; null for a missing column (-1).
    virtual QVariant value(int column) const = 0;
    virtual Row row() const = 0;
};

// A cursor over a row already held (a result that came as JSON).
class HeldRowCursor final : public RowCursor {
public:
    explicit HeldRowCursor(const Row& row) : m_row(row) {}

    int column(QStringView name) const override;
    Kind kind(int column) const override;
    qint64 integer(int column) const override { return value(column).toLongLong(); }
    QString text(int column) const override { return value(column).toString(); }
    QAnyStringView textView(int column) const override;
    QVariant value(int column) const override;
    Row row() const override { return m_row; }

private:
    const Row& m_row;
};

// Receives the rows of a result one at a time.
using RowSink = std::function<void(const RowCursor&)>;

// Typed reads for data operations. Each answers the fallback when the column is missing, null, a
// blob, or a text that does not parse.

// An integer as is, a real cut toward zero (as SQLite's CAST does; round amounts with
// roundHalfAwayFromZero first where a rule says so), a text holding an ASCII integer.
qint64 rowInt(const Row& row, QStringView key, qint64 fallback = 0);
// The same read of one value.
qint64 heldInt(const QVariant& value, qint64 fallback = 0);

// A real or integer as a double, a text holding an ASCII decimal number.
double rowReal(const Row& row, QStringView key, double fallback = 0.0);

// A text as is, a number as numberAsHeld writes it ("30", "2.5", "30.0").
QString rowText(const Row& row, QStringView key, const QString& fallback = {});

// The same reads of a column of a result as it comes.
qint64 rowInt(const RowCursor& row, QStringView key, qint64 fallback = 0);
QString rowText(const RowCursor& row, QStringView key, const QString& fallback = {});
