/*
 * Maps an invoice read onto a plain value: the status and pay model come from the nested "record",
 * the amounts, etag and epoch from the result itself.
 */
#include "services/shared/shared_invoice.h"

namespace {

QString textOf(const Json& object, const char* key) {
    return jsonMemberText(object, key).value_or(QString());
}

qint64 wholeOf(const Json& object, const char* key) {
    // Absent members, lists and maps give 0; other values go through a one-column row, so rowInt
    // does the conversion.
    if (!object.is_object() || !object.contains(key) || object[key].is_structured()) {
        return 0;
    }
    const QString column = QString::fromLatin1(key);
    return rowInt(Row::of({{column, valueFromJson(object[key])}}), column);
}

}  // namespace

SharedInvoice SharedInvoice::of(const Json& result) {
    // The check comes first because value() throws on anything but an object.
    const Json record = result.is_object() ? result.value("record", Json::object()) : Json::object();
    return SharedInvoice{.status = textOf(record, "status"),
                         .workType = textOf(record, "work_type"),
                         .paid = wholeOf(result, "paid"),
                         .debt = wholeOf(result, "debt"),
                         .points = wholeOf(result, "points"),
                         .pointValue = wholeOf(result, "point_value"),
                         .etag = textOf(result, "etag"),
                         .epoch = jsonMemberText(result, "epoch")};
}
