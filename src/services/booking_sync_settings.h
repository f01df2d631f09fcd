#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "services/booking_sync_wire.h"

// The online-booking settings as stored (booking_* keys of app_settings, all texts).
using BookingSettings = QHash<QString, QString>;

// The link id as the booking page knows it: trimmed and in lower case.
QString cleanedBookingSlug(const QString& stored);
// Whether a cleaned link id may be sent: 3 to 40 of a-z, 0-9 and "-".
bool isValidBookingSlug(const QString& slug);

// The bookable services: every active one when the selection mode is "all" or no list is stored,
// else the stored list's active ids in its order, each once.
QList<qint64> resolveOnlineServiceIds(const BookingSettings& settings, const QList<qint64>& activeIds);

// Whether a run goes on past the settings: online booking on (or the run forced by allowDisabled)
// and a valid link id (forced or not).
bool bookingSyncWanted(const BookingSettings& settings, bool allowDisabled);

// The arguments of a sync, or nothing when the run stops here: online booking off and the run not
// forced by allowDisabled, or a link id that is not valid (forced or not).
std::optional<BookingSyncRequest> bookingSyncRequest(const BookingSettings& settings,
                                                     const QList<qint64>& activeIds, bool allowDisabled);
