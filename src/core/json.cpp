/*
 * Carries stored values between QVariant and JSON, one value, row or list of rows at a time. Rows
 * are built from the single-value conversion, while the cursor functions take a shorter path for
 * integers and texts and fall back to the ordinary conversions for the rest. Types with no
 * counterpart end in an AppError rather than in a silent null.
 */
#include "core/json.h"

#include <string_view>
#include <type_traits>

#include "core/app_error.h"

Json jsonFromValue(const QVariant& value) {
    // A null variant can still carry a type; without this test it would reach the switch and come
    // out as 0 or an empty text.
    if (value.isNull() || !value.isValid()) {
        return nullptr;
    }
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool() ? 1 : 0;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
            return value.toLongLong();
        case QMetaType::ULongLong:
        case QMetaType::ULong:
            return static_cast<qint64>(value.toULongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return value.toDouble();
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            return Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        }
        case QMetaType::QString:
            return toStd(value.toString());
        default:
            break;
    }
    // Types not listed above are kept as text when Qt can convert them; only the others are
    // refused.
    if (value.canConvert<QString>()) {
        return toStd(value.toString());
    }
    throw AppError::argument(QStringLiteral("مقدار از نوع %1 را نمیتوان در پایگاه داده نگه داشت.")
                                 .arg(QString::fromLatin1(value.typeName())));
}

QVariant valueFromJson(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return {};
        case Json::value_t::boolean:
            // Gives 1 or 0 as qint64, so a boolean comes back as the same type as an integer.
            return QVariant::fromValue<qint64>(value.get<bool>() ? 1 : 0);
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return QVariant::fromValue<qint64>(value.get<qint64>());
        case Json::value_t::number_float:
            return value.get<double>();
        case Json::value_t::string: {
            const auto& text = value.get_ref<const std::string&>();
            return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        }
        case Json::value_t::binary: {
            const auto& bytes = value.get_binary();
            return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<qsizetype>(bytes.size()));
        }
        default:
            break;
    }
    throw AppError::type(QStringLiteral("مقدار دریافتی از پایگاه داده نوع درستی ندارد."));
}

Json jsonFromRow(const Row& row) {
    Json object = Json::object();
    for (const auto& [key, value] : row) {
        object[toStd(key)] = jsonFromValue(value);
    }
    return object;
}

Json jsonFromRows(const Rows& rows) {
    // Starts as an array so that no rows gives [] and not null.
    Json list = Json::array();
    for (const Row& row : rows) {
        list.push_back(jsonFromRow(row));
    }
    return list;
}

namespace {

// Valid UTF-8 as it is; anything else as a QString writes it, bad bytes mended and a leading
// byte-order mark dropped as reading them into one does.
std::string utf8Of(QAnyStringView text) {
    // The view may hold Latin-1, UTF-8 or UTF-16. Only the UTF-8 case can be copied byte for byte;
    // the others go through a QString.
    return text.visit([](auto view) {
        if constexpr (std::is_same_v<decltype(view), QUtf8StringView>) {
            const std::string_view bytes(reinterpret_cast<const char*>(view.data()), size_t(view.size()));
            // A byte-order mark is itself valid UTF-8, so it needs its own test beside the
            // validity check.
            if (!bytes.starts_with("\xEF\xBB\xBF") && view.isValidUtf8()) {
                return std::string(bytes);
            }
        }
        return toStd(view.toString());
    });
}

}  // namespace

Json jsonFromColumn(const RowCursor& row, QStringView key) {
    const int column = row.column(key);
    switch (row.kind(column)) {
        case RowCursor::Kind::Integer:
            return row.integer(column);
        case RowCursor::Kind::Text:
            return utf8Of(row.textView(column));
        // Reals, bytes and nulls take the QVariant route, which keeps their result the same as in
        // jsonFromRow.
        default:
            return jsonFromValue(row.value(column));
    }
}

std::string textFromColumn(const RowCursor& row, QStringView key, const QString& fallback) {
    const int column = row.column(key);
    // The fallback matters only on the second path: a column of kind Text is returned as it is,
    // even when empty.
    return row.kind(column) == RowCursor::Kind::Text ? utf8Of(row.textView(column))
                                                     : toStd(rowText(row, key, fallback));
}

std::optional<QString> jsonMemberText(const Json& object, const char* key) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    // dump() would put quotes around a string, so strings are taken out directly; a number 12
    // gives "12" and true gives "true".
    return found->is_string() ? toQString(found->get<std::string>()) : toQString(found->dump());
}
