/*
 * Takes the new record's id from a command's JSON result.
 */
#include "data/shared_server.h"

#include <cmath>

#include "core/app_error.h"

qint64 commandResultId(const Json& result) {
    const auto found = result.find("id");
    if (found != result.end() && found->is_number()) {
        // A float is cut toward zero: 12.0 gives 12.
        return found->is_number_float() ? qint64(std::trunc(found->get<double>())) : found->get<qint64>();
    }
    throw AppError::type(QStringLiteral("پاسخ سرور شناسهٔ ثبت را نیاورده است."));
}
