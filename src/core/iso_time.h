#pragma once

#include <QAnyStringView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

#include "core/row.h"

// The one text form of a local time in the database: "yyyy-MM-ddTHH:mm:ss.zzz", no zone. Stored
// times are compared as text, so every writer goes through this. A time in another zone is written
// as the local time of the same instant; an invalid date-time is refused (AppError::argument).
QString isoLocalText(const QDateTime& moment);

// Refuses an invalid date-time (AppError::argument) as isoLocalText() does, for the rules that
// compare a time before writing it: an invalid time sorts before every other and would read as past.
void checkValidTime(const QDateTime& moment);

// Reads an ISO-8601 date-time into local time. Accepts a date alone ("2025-03-21", also "20250321"),
// or a date, "T" or a space, and a time of hours with optional minutes, seconds and fraction (":"
// optional, "." or "," before the fraction, any number of fraction digits, cut to milliseconds),
// then optionally "Z" or a signed offset "+hh", "+hhmm", "+hh:mm". A time with a zone is converted
// to local time; a local wall time skipped by a daylight-saving change reads as the same instant the
// offset in force just before it gives. Anything else raises AppError::format.
QDateTime parseIsoDateTime(QAnyStringView text);

// The stored time of a row's column, or nothing when it is missing or does not read.
std::optional<QDateTime> rowTime(const Row& row, QStringView column);

// Local midnight of the day, or the first existing moment of it when midnight was skipped by a
// daylight-saving change (Tehran until 2022).
QDateTime startOfLocalDay(QDate date);
