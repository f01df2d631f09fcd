#pragma once

// Plain queries that find what a page or a list is opened for on the benchmark's salon: the entity
// with the most history, so that its rows are the most a salon of that age shows.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <vector>

#include "plain_sqlite.h"

namespace bench {

// The first row of a plain query, each column as text; the salon always has one.
std::vector<QByteArray> firstRow(PlainSqlite& sqlite, const char* sql,
                                 const std::vector<PlainSqlite::Value>& values = {});
QString text(const QByteArray& column);
QByteArray isoDate(const QDate& date);

// The day with the most appointments before the day until: the date and the count.
std::vector<QByteArray> busiestDay(PlainSqlite& sqlite, const QDate& until);

// An entity with what makes it the busiest, told for the bench's table.
struct Busiest {
    qint64 id = 0;
    QString name;
    QString told;
};
// The commission-paid member with the most done visits from the day from (a null date: from the
// first) up to today.
Busiest busiestMember(PlainSqlite& sqlite, const QDate& from);
// The service on the most appointment lines.
Busiest busiestService(PlainSqlite& sqlite);

}  // namespace bench
