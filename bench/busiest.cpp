/*
 * Finds the busiest day, commission member and service by letting SQLite group, count and sort the
 * rows, then keeping the top one. The queries go through firstRow, which ends the process when
 * nothing is found, so the callers index the columns without checking. Columns arrive as UTF-8
 * text, and ids are parsed back into numbers. Ties are settled by date or id, so an unchanged
 * salon gives the same pick on each run.
 */
#include "busiest.h"

#include "salon_generator.h"

namespace bench {

std::vector<QByteArray> firstRow(PlainSqlite& sqlite, const char* sql,
                                 const std::vector<PlainSqlite::Value>& values) {
    std::vector<std::vector<QByteArray>> rows = sqlite.texts(sql, values);
    // front() on an empty list would be undefined, so an empty answer stops the bench here and
    // names the query.
    if (rows.empty()) {
        qFatal("The benchmark salon has no row for: %s", sql);
    }
    return rows.front();
}

QString text(const QByteArray& column) {
    return QString::fromUtf8(column);
}

QByteArray isoDate(const QDate& date) {
    return date.toString(Qt::ISODate).toUtf8();
}

std::vector<QByteArray> busiestDay(PlainSqlite& sqlite, const QDate& until) {
    // Dates compare as text: with until 2024-05-10, a start of "2024-05-10T09:00" sorts after the
    // bare date and is left out.
    return firstRow(sqlite,
                    "SELECT substr(start_at, 1, 10) AS day, COUNT(*) AS booked FROM appointments "
                    "WHERE start_at < ? GROUP BY day ORDER BY booked DESC, day DESC LIMIT 1",
                    {isoDate(until)});
}

Busiest busiestMember(PlainSqlite& sqlite, const QDate& from) {
    const auto found = firstRow(
        sqlite,
        "SELECT a.staff_id, s.name, COUNT(*) AS visits FROM appointments a "
        "JOIN staff s ON s.id = a.staff_id WHERE s.work_type = 'percent' AND a.status = 'done' "
        "AND a.start_at >= ? AND a.start_at < ? GROUP BY a.staff_id ORDER BY visits DESC, a.staff_id "
        "LIMIT 1",
        {from.isNull() ? QByteArray("") : isoDate(from), isoDate(today().addDays(1))});
    const QString since =
        from.isNull() ? QStringLiteral("ever") : QStringLiteral("since ") + from.toString(Qt::ISODate);
    return {found[0].toLongLong(), text(found[1]),
            QStringLiteral("the commission member with the most visits %1: #%2, %3 visits")
                .arg(since, text(found[0]), text(found[2]))};
}

Busiest busiestService(PlainSqlite& sqlite) {
    // Lines are counted, not appointments: a service entered twice on one appointment adds two.
    const auto found = firstRow(sqlite,
                                "SELECT l.service_id, s.title, COUNT(*) AS lines FROM appointment_services l "
                                "JOIN services s ON s.id = l.service_id "
                                "GROUP BY l.service_id ORDER BY lines DESC, l.service_id LIMIT 1");
    return {found[0].toLongLong(), text(found[1]),
            QStringLiteral("the most used service: #%1, %2 lines").arg(text(found[0]), text(found[2]))};
}

}  // namespace bench
