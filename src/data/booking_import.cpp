// The online booking page's side of the appointment book: imports of pending bookings, the changes
// the booking site reports, the states sent back and the snapshot the page is built from.
#include "data/booking_import.h"

#include <QHash>
#include <type_traits>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "data/app_database.h"
#include "data/appointments.h"
#include "data/booking_availability.h"
#include "data/inventory_accounting.h"
#include "data/payments.h"
#include "data/settings.h"
#include "data/shared_server.h"
#include "data/sql/sql_database.h"

using namespace Qt::StringLiterals;

namespace {

// How many days past now the snapshot's busy and time_off lists reach.
constexpr qint64 kSnapshotDays = 60;

// A value of a reply entry as text: a text as is, a number or other value as its JSON text, nothing
// (missing or null) as empty text.
QString textOf(const Json& entry, const char* key) {
    return jsonMemberText(entry, key).value_or(QString());
}

// A time the entry carries (not null), read as local time.
std::optional<QDateTime> timeOf(const Json& entry, const char* key) {
    const auto found = entry.find(key);
    // Missing and null both mean that the entry does not move this time. An empty text is
    // different: it goes on to the parser.
    if (found == entry.end() || found->is_null()) {
        return std::nullopt;
    }
    return parseIsoDateTime(textOf(entry, key));
}

// Shared by the filter and by applyRemoteUpdate so that both treat the same entries as
// status-only. The text is written to the appointment unchanged, so a word added here becomes a
// stored status.
bool isCancelling(const QString& status) {
    return status == u"cancelled"_s || status == u"no_show"_s;
}

void requireEntryObject(const Json& entry) {
    if (!entry.is_object()) {
        throw AppError::type(u"تغییر رزرو آنلاین شکل درستی ندارد."_s);
    }
}

// One remote update inside the batch's transaction.
void applyRemoteUpdate(SqlExecutor& txn, const Json& entry) {
    requireEntryObject(entry);
    const QString remoteId = textOf(entry, "id");
    const QString status = textOf(entry, "status");
    // An entry without an id is passed over, while one that is not an object throws and so ends
    // the whole batch.
    if (remoteId.isEmpty()) {
        return;
    }
    const Rows found = txn.rawQuery(
        u"SELECT a.id, a.staff_id, a.start_at, a.end_at, a.status FROM online_booking_imports i "
        "JOIN appointments a ON a.id=i.appointment_id WHERE i.remote_id=?"_s,
        {remoteId});
    // A done appointment is final: a repeated "completed" does not run its completion a second
    // time, and late cancellations or moves are ignored. An unknown remote id, or an import whose
    // appointment row is gone, ends here too.
    if (found.isEmpty() || rowText(found.first(), u"status") == u"done"_s) {
        return;
    }
    const Row& appointment = found.first();
    const qint64 appointmentId = rowInt(appointment, u"id");

    if (isCancelling(status)) {
        // A cancelled or missed appointment keeps its own times: the booking check that guards a
        // move does not run for it, so times sent along could end before they start.
        txn.update(u"appointments"_s, Row::of({{u"status"_s, status}}), u"id=?"_s, {appointmentId});
        return;
    }
    // Holds only the times that were sent, so a column the entry does not mention keeps its value.
    Row changes;
    const std::optional<QDateTime> start = timeOf(entry, "start_at");
    const std::optional<QDateTime> end = timeOf(entry, "end_at");
    if (start) {
        changes.insert(u"start_at"_s, isoLocalText(*start));
    }
    if (end) {
        changes.insert(u"end_at"_s, isoLocalText(*end));
    }
    if (!changes.isEmpty()) {
        // Checks the range as it will be after the update, filling a missing side from the stored
        // row: for an appointment at 10:00 to 11:00, an entry with only end_at 11:30 is checked as
        // 10:00 to 11:30. Without excludeId the appointment would collide with itself. The check
        // comes before the write, and its error leaves the transaction.
        BookingAvailability::checkBooking(
            txn, rowInt(appointment, u"staff_id"),
            start.value_or(parseIsoDateTime(rowText(appointment, u"start_at"))),
            end.value_or(parseIsoDateTime(rowText(appointment, u"end_at"))),
            {.customerId = std::nullopt, .excludeId = appointmentId, .workingHours = false});
        txn.update(u"appointments"_s, changes, u"id=?"_s, {appointmentId});
    }
    // Runs after the times are written, so the completion finds the appointment already moved. Any
    // other status that gets this far is not stored; such an entry can change only the times.
    if (status == u"completed"_s) {
        InventoryAccounting::completeAppointment(txn, appointmentId);
    }
}

// Customers' club points as the booking page shows them, keyed by the phone's digits.
// Local mode only.
Json loyaltyEntries(SqlExecutor& db, qint64 spend) {
    // Every customer with a phone, each written as it comes: a busy salon has a hundred thousand.
    Json entries = Json::array();
    // Points used are summed per customer before the join, so several ledger rows do not multiply
    // a customer's row. Only negative ledger rows count, which makes "used" zero or below, and it
    // is handed to pointBalanceOf with that sign. The left joins keep customers who have paid or
    // used nothing.
    db.rawQueryCursor(
        u"WITH paid AS (SELECT customer_id, paid FROM %1), "
        "used AS (SELECT customer_id, SUM(points) AS used FROM loyalty_ledger WHERE points<0 "
        "GROUP BY customer_id) "
        "SELECT c.phone, COALESCE(p.paid, 0) AS paid, COALESCE(u.used, 0) AS used FROM customers c "
        "LEFT JOIN paid p ON p.customer_id=c.id LEFT JOIN used u ON u.customer_id=c.id "
        "WHERE trim(c.phone)<>'' ORDER BY c.id"_s.arg(paidPerCustomerSql(AppMode::Local)),
        {}, [&entries, spend](const RowCursor& row) {
            std::string digits;
            // Read in place: a digit is one unit of whatever encoding the text is held in.
            row.textView(row.column(u"phone")).visit([&digits](auto phone) {
                for (const auto c : phone) {
                    char32_t code = 0;
                    if constexpr (std::is_same_v<std::decay_t<decltype(c)>, QChar>) {
                        code = c.unicode();
                    } else {
                        code = static_cast<unsigned char>(c);
                    }
                    // Keeps ASCII digits only: "+98 912-000" becomes "98912000". Digits of other
                    // scripts are dropped in either encoding, since their UTF-8 bytes and their
                    // UTF-16 units all lie above '9'.
                    if (code >= U'0' && code <= U'9') {
                        digits.push_back(char(code));
                    }
                }
            });
            // The query drops blank phones, but one such as "-" still arrives here and leaves
            // nothing to key the entry by.
            if (digits.empty()) {
                return;
            }
            Json entry = Json::object();
            entry["phone"] = std::move(digits);
            entry["points"] = pointBalanceOf(rowInt(row, u"paid"), rowInt(row, u"used"), spend);
            // Customers are not merged: two whose phones reduce to the same digits give two
            // entries, in id order.
            entries.push_back(std::move(entry));
        });
    return entries;
}

}  // namespace

std::optional<int> reviewCountOf(const std::optional<QString>& stored) {
    // Parsing with exceptions off turns bad text into a discarded value, which is not an array and
    // so gives nothing. A missing row reads as "[]" and gives 0, whereas a stored empty text is
    // not valid JSON and gives nothing.
    const Json reviews = Json::parse(toStd(stored.value_or(u"[]"_s)), nullptr, false);
    return reviews.is_array() ? std::optional(int(reviews.size())) : std::nullopt;
}

Json remoteUpdatesThatChange(SqlExecutor& executor, const Json& updates) {
    Json kept = Json::array();
    if (!updates.is_array() || updates.empty()) {
        return kept;
    }
    // All imports are read with one query and compared in memory, so the number of requests does
    // not grow with the number of updates.
    QHash<QString, Row> imported;
    for (Row& row : executor.rawQuery(u"SELECT i.remote_id, a.status, a.start_at, a.end_at "
                                      "FROM online_booking_imports i "
                                      "JOIN appointments a ON a.id=i.appointment_id"_s)) {
        imported.insert(rowText(row, u"remote_id"), std::move(row));
    }
    const auto movesTime = [](const Json& entry, const char* key, const Row& stored, QStringView column) {
        // Compares moments rather than texts, so the same time spelled differently is no change. A
        // time the entry leaves out counts as not moved.
        const std::optional<QDateTime> time = timeOf(entry, key);
        return time && *time != parseIsoDateTime(rowText(stored, column));
    };
    for (const Json& entry : updates) {
        if (!entry.is_object()) {
            kept.push_back(entry);  // the batch refuses it
            continue;
        }
        const auto stored = imported.constFind(textOf(entry, "id"));
        // The same entries that applyRemoteUpdate would pass over; the two conditions have to stay
        // in step.
        if (stored == imported.cend() || rowText(*stored, u"status") == u"done"_s) {
            continue;
        }
        const QString status = textOf(entry, "status");
        // A cancelling entry changes the status alone (applyRemoteUpdate).
        const bool changes = isCancelling(status) ? status != rowText(*stored, u"status")
                                                  : status == u"completed"_s ||
                                                        movesTime(entry, "start_at", *stored, u"start_at") ||
                                                        movesTime(entry, "end_at", *stored, u"end_at");
        if (changes) {
            kept.push_back(entry);
        }
    }
    return kept;
}

qint64 BookingImport::importOnlineBooking(const OnlineBooking& booking) {
    return database()->transaction([&](SqlExecutor& txn) -> qint64 {
        // Looked up inside the transaction and before anything else, so repeating an import
        // returns the first appointment's id even if the service is gone or the time is taken by
        // now.
        const QVariant imported = txn.rawQueryValue(
            u"SELECT appointment_id FROM online_booking_imports WHERE remote_id=?"_s, {booking.remoteId});
        if (!imported.isNull()) {
            return imported.toLongLong();
        }
        // Title and price come from the salon's own catalogue, not from the booking. The query
        // does not ask for active, so a service switched off since the booking was made still
        // imports.
        const Rows services =
            txn.rawQuery(u"SELECT title, price FROM services WHERE id=?"_s, {booking.serviceId});
        if (services.isEmpty()) {
            throw AppError::state(u"خدمت رزرو آنلاین در برنامه پیدا نشد."_s);
        }
        // The page offered only free times of the staff member; the customer's other bookings and
        // the opening hours are the salon's to judge.
        BookingAvailability::checkBooking(txn, booking.staffId, booking.start, booking.end);

        const QString now = isoLocalText(Clock::now());
        // The phone must match as exact text: the same number with a space in it makes a new
        // customer. Among several matches the lowest id wins, and a customer found this way keeps
        // the stored name.
        const QVariant existing = txn.rawQueryValue(
            u"SELECT id FROM customers WHERE phone=? ORDER BY id LIMIT 1"_s, {booking.phone});
        const qint64 customerId =
            !existing.isNull() ? existing.toLongLong()
                               : txn.insert(u"customers"_s, Row::of({
                                                                {u"name"_s, booking.customerName},
                                                                {u"phone"_s, booking.phone},
                                                                {u"note"_s, u"ثبتشده از رزرو آنلاین"_s},
                                                                {u"created_at"_s, now},
                                                            }));
        const qint64 price = rowInt(services.first(), u"price");
        const qint64 appointmentId =
            txn.insert(u"appointments"_s, Row::of({
                                              {u"customer_id"_s, customerId},
                                              {u"staff_id"_s, booking.staffId},
                                              {u"start_at"_s, isoLocalText(booking.start)},
                                              {u"end_at"_s, isoLocalText(booking.end)},
                                              {u"status"_s, u"reserved"_s},
                                              {u"note"_s, u"رزرو آنلاین"_s},
                                              {u"total_amount"_s, price},
                                              {u"discount_amount"_s, 0},
                                              {u"discount_code"_s, QString()},
                                          }));
        // Title and price are copied into the line, so later changes to the service leave this
        // booking as it was. The commission is worked out from the same price.
        txn.insert(u"appointment_services"_s,
                   Row::of({
                       {u"appointment_id"_s, appointmentId},
                       {u"service_id"_s, booking.serviceId},
                       {u"title_snapshot"_s, rowText(services.first(), u"title")},
                       {u"price"_s, price},
                       {u"commission_amount"_s,
                        AppointmentBook::bookingCommission(txn, booking.staffId, booking.serviceId, price)},
                   }));
        // Written in the same transaction as the appointment, so a failure at any step leaves
        // neither and the import can be tried again.
        txn.insert(u"online_booking_imports"_s, Row::of({
                                                    {u"remote_id"_s, booking.remoteId},
                                                    {u"appointment_id"_s, appointmentId},
                                                    {u"imported_at"_s, now},
                                                }));
        return appointmentId;
    });
}

bool BookingImport::onlineBookingImported(const QString& remoteId) {
    return !database()
                ->rawQuery(u"SELECT 1 FROM online_booking_imports WHERE remote_id=? LIMIT 1"_s, {remoteId})
                .isEmpty();
}

QHash<QString, QString> BookingImport::bookingSettings() {
    // In LIKE the underscore matches any single character, so the pattern also takes keys that
    // have another character after "booking". The sync's own outcome rows are part of the result.
    QHash<QString, QString> settings;
    for (const Row& row :
         database()->rawQuery(u"SELECT key, value FROM app_settings WHERE key LIKE 'booking_%'"_s)) {
        settings.insert(rowText(row, u"key"), rowText(row, u"value"));
    }
    return settings;
}

void BookingImport::applyOnlineBookingRemoteUpdates(const Json& updates) {
    // Tested before the filter, because remoteUpdatesThatChange turns a value that is not a list
    // into an empty one, which would pass here as nothing to do.
    if (!updates.is_array()) {
        throw AppError::type(u"فهرست تغییرات رزرو آنلاین شکل درستی ندارد."_s);
    }
    const auto db = database();
    Json entries = updates;
    // The filter reads outside the transaction, but applyRemoteUpdate reads each appointment again
    // inside it and decides on that state. Local mode skips the filter and runs every entry.
    if (mode() == AppMode::SharedAccount) {
        entries = remoteUpdatesThatChange(*db, updates);
    }
    // A shared-account batch that only repeats the stored states ends here, without opening a
    // transaction.
    if (entries.empty()) {
        return;
    }
    // One batch: a refused entry rolls back the entries applied before it.
    db->transaction([&](SqlExecutor& txn) {
        for (const Json& entry : entries) {
            applyRemoteUpdate(txn, entry);
        }
    });
}

Json BookingImport::onlineBookingStatusUpdates() {
    // Every finished import (tens of thousands on a large salon), each written as it comes.
    Json updates = Json::array();
    // The service name is that of the appointment's first line by id, even when it has several.
    // The inner join with staff leaves out an appointment whose staff row is gone.
    database()->rawQueryCursor(
        u"SELECT i.remote_id, a.status, a.total_amount, s.name AS staff_name, a.start_at, "
        "(SELECT title_snapshot FROM appointment_services WHERE appointment_id=a.id ORDER BY id LIMIT 1) "
        "AS service_name "
        "FROM online_booking_imports i JOIN appointments a ON a.id=i.appointment_id "
        "JOIN staff s ON s.id=a.staff_id WHERE a.status IN ('done','cancelled','no_show')"_s,
        {}, [&updates](const RowCursor& row) {
            Json entry = Json::object();
            entry.get_ref<Json::object_t&>().reserve(6);  // its six members in one allocation
            entry["remote_id"] = textFromColumn(row, u"remote_id");
            // Sent as stored: a finished appointment goes out as "done", although incoming updates
            // call that state "completed".
            entry["status"] = textFromColumn(row, u"status");
            entry["amount"] = jsonFromColumn(row, u"total_amount");
            // An appointment without service lines has a null name here, so a general word takes
            // its place.
            entry["service_name"] = textFromColumn(row, u"service_name", u"خدمت"_s);
            entry["staff_name"] = jsonFromColumn(row, u"staff_name");
            // The booked start, not the moment the appointment was marked as done.
            entry["performed_at"] = jsonFromColumn(row, u"start_at");
            updates.push_back(std::move(entry));
        });
    return updates;
}

Json BookingImport::onlineBookingSnapshot() {
    if (mode() == AppMode::SharedAccount) {
        // The server builds the shared account's snapshot.
        const Json reply = store().sharedServer().post(u"/booking/snapshot"_s, Json::object());
        const auto snapshot = reply.find("snapshot");
        // find() gives end() on a reply that is not an object, so such a reply raises the same
        // error as one without a snapshot.
        if (snapshot == reply.end() || !snapshot->is_object()) {
            throw AppError::type(u"پاسخ سرور اطلاعات رزرو آنلاین را نیاورده است."_s);
        }
        return *snapshot;
    }
    const auto db = database();
    const QDateTime now = Clock::now();
    // The arguments follow the placeholders' order, end_at first, and both queries share one
    // reading of the clock. At 10:00 an appointment from 9:30 to 10:30 is still listed, while one
    // that ended at exactly 10:00 is not. Times are compared as text, so these bounds must have
    // the format the rows were written in.
    const QVariantList window{isoLocalText(now), isoLocalText(now.addDays(kSnapshotDays))};

    Json snapshot = Json::object();
    snapshot["services"] =
        jsonFromRows(db->rawQuery(u"SELECT * FROM services WHERE active=1 ORDER BY title"_s));
    snapshot["staff"] = jsonFromRows(db->rawQuery(u"SELECT * FROM staff WHERE active=1 ORDER BY name"_s));
    // Not filtered by active, so it can name staff or services that the two lists above leave out.
    snapshot["staff_services"] = jsonFromRows(db->rawQuery(u"SELECT * FROM staff_services"_s));
    snapshot["hours"] = jsonFromRow(SalonSettings(store()).businessHours());
    // The staff loop lets each staff member's part come from the staff-end index, not every
    // appointment ever made.
    snapshot["busy"] = jsonFromRows(db->rawQuery(
        u"SELECT a.id, a.staff_id, a.start_at, a.end_at, a.status FROM staff s CROSS JOIN appointments a "
        "ON a.staff_id=s.id WHERE a.status NOT IN ('cancelled','no_show') AND a.end_at>? AND a.start_at<? "
        "ORDER BY a.start_at, a.id"_s,
        window));
    snapshot["time_off"] =
        jsonFromRows(db->rawQuery(u"SELECT id, staff_id, start_at, end_at FROM staff_time_off "
                                  "WHERE end_at>? AND start_at<? ORDER BY start_at, id"_s,
                                  window));
    // One read serves both the balances and the settings sent along, so the points shown agree
    // with the rule shown beside them.
    const Row loyalty = loyaltySettingsOn(*db);
    snapshot["loyalty"] = loyaltyEntries(*db, rowInt(loyalty, u"spend"));
    snapshot["loyalty_settings"] = jsonFromRow(loyalty);
    return snapshot;
}
