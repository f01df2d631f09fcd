/*
 * Turns moments into the store's ISO text and repeats a period's bounds for SQL that needs them
 * several times: from, to, from, to.
 */
#include "store_case.h"

#include "core/iso_time.h"

QByteArray storedText(const QDateTime& moment) {
    return isoLocalText(moment).toUtf8();
}

std::vector<PlainSqlite::Value> periodValues(const Period& period, int times) {
    std::vector<PlainSqlite::Value> values;
    for (int i = 0; i < times; ++i) {
        values.emplace_back(storedText(period.from));
        values.emplace_back(storedText(period.to));
    }
    return values;
}
