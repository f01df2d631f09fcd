#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/row.h"

// Every JSON value of the application: keeps key order and tells 1 from 1.0.
using Json = nlohmann::ordered_json;

inline std::string toStd(const QString& text) {
    return text.toStdString();
}
inline QString toQString(const std::string& text) {
    return QString::fromStdString(text);
}

// A stored value (null, integer, real, text, bytes) as JSON; bytes become JSON binary, and a bool an
// integer, as SQLite keeps them.
Json jsonFromValue(const QVariant& value);
// The reverse: integers as qint64, reals as double, texts as QString, binary as QByteArray.
// Arrays and objects are refused: a stored value never holds them.
QVariant valueFromJson(const Json& value);

// A member of a reply as text: a string as it is, any other value as its JSON text (a number as
// written); nothing when the member is absent or null, or object is not an object.
std::optional<QString> jsonMemberText(const Json& object, const char* key);

// A row as a JSON object with its columns in order, and rows as a list of such objects.
Json jsonFromRow(const Row& row);
Json jsonFromRows(const Rows& rows);

// A column of a result as it comes, as jsonFromValue and rowText give the value its Row would hold,
// with a text copied as UTF-8 without a QString between: for long lists written straight from the
// statement.
Json jsonFromColumn(const RowCursor& row, QStringView key);
std::string textFromColumn(const RowCursor& row, QStringView key, const QString& fallback = {});
