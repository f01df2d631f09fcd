#include "core/json.h"

#include "core/app_error.h"

Json jsonFromValue(const QVariant& value) {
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
    Json list = Json::array();
    for (const Row& row : rows) {
        list.push_back(jsonFromRow(row));
    }
    return list;
}

std::optional<QString> jsonMemberText(const Json& object, const char* key) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    return found->is_string() ? toQString(found->get<std::string>()) : toQString(found->dump());
}
