// The return-customer campaign: stage settings, due customers, message dispatches with their
// one-time coupons, and the campaign report.
#include "data/return_campaign.h"

#include <QRandomGenerator>
#include <algorithm>
#include <array>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/rounding.h"
#include "core/sms_message.h"
#include "data/app_database.h"
#include "data/period_sql.h"
#include "data/sql/sql_database.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kSecondsPerDay = 24 * 60 * 60;
constexpr qint64 kCouponDays = 30;
constexpr int kCouponBytes = 8;

// Refuses a stage other than 30, 60 or 90, a discount outside 0 ... 100 or a blank text.
void validateCampaign(int stage, qint64 discount, const QString& text) {
    if ((stage != 30 && stage != 60 && stage != 90) || discount < 0 || discount > 100 ||
        text.trimmed().isEmpty()) {
        throw AppError::argument(u"بازه، متن پیام یا درصد تخفیف (۰ تا ۱۰۰) معتبر نیست."_s);
    }
}

void validateStage(int stage) {
    validateCampaign(stage, 0, u"-"_s);
}

QString messageKey(int stage) {
    return u"return_campaign_message_"_s + QString::number(stage);
}

QString discountKey(int stage) {
    return u"return_campaign_discount_"_s + QString::number(stage);
}

QByteArray secureBytes(int count) {
    std::array<quint32, 2> words{};
    QByteArray bytes;
    while (bytes.size() < count) {
        QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
        bytes.append(reinterpret_cast<const char*>(words.data()), static_cast<qsizetype>(sizeof(words)));
    }
    return bytes.left(count);
}

// Whether a campaign coupon may lower this appointment: only a confirmed message's coupon, once, for
// its own customer, on a live appointment booked to start after the message was opened, and not
// with chair-rent staff (whose takings are not the salon's).
bool couponFits(SqlExecutor& db, const Row& dispatch, const DiscountRequest& request) {
    if (rowText(dispatch, u"status") != u"confirmed" || !request.customerId ||
        rowInt(dispatch, u"customer_id", -1) != *request.customerId ||
        !dispatch.value(u"used_appointment_id").isNull() || !request.appointmentId) {
        return false;
    }
    const Rows appointments = db.rawQuery(
        u"SELECT a.status, a.start_at, s.work_type FROM appointments a "
        u"LEFT JOIN staff s ON s.id = a.staff_id WHERE a.id = ? AND a.customer_id = ?"_s,
        {*request.appointmentId, *request.customerId});
    if (appointments.isEmpty()) {
        return false;
    }
    const Row& appointment = appointments.first();
    const QString status = rowText(appointment, u"status");
    const QVariant openedAt = dispatch.value(u"opened_at");
    const QVariant workType = appointment.value(u"work_type");
    return status != u"cancelled" && status != u"no_show" && !openedAt.isNull() &&
           rowText(appointment, u"start_at") > openedAt.toString() && !workType.isNull() &&
           workType.toString() != u"rent";
}

}  // namespace

ReturnCampaign::ReturnCampaign(AppDatabase& store, CouponBytes couponBytes)
    : StorePart(store), m_couponBytes(couponBytes ? std::move(couponBytes) : CouponBytes(secureBytes)) {}

std::optional<Row> ReturnCampaign::validatedDiscount(SqlExecutor& db, const DiscountRequest& request) {
    if (request.amount <= 0) {
        return std::nullopt;
    }
    const Rows codes = db.rawQuery(u"SELECT * FROM discount_codes WHERE code = ? AND active = 1 LIMIT 1"_s,
                                   {request.code.trimmed().toUpper()});
    if (codes.isEmpty()) {
        return std::nullopt;
    }
    Row code = codes.first();
    if (!code.value(u"expires_at").isNull()) {
        try {
            // An expiry equal to now has passed; an unreadable one never expires.
            if (parseIsoDateTime(rowText(code, u"expires_at")) <= Clock::now()) {
                return std::nullopt;
            }
        } catch (const AppError&) {
        }
    }
    const Rows dispatches = db.rawQuery(
        u"SELECT customer_id, status, opened_at, used_appointment_id FROM return_campaign_dispatches "
        u"WHERE coupon_code = ? ORDER BY id LIMIT 1"_s,
        {code.value(u"code")});
    if (!dispatches.isEmpty() && !couponFits(db, dispatches.first(), request)) {
        return std::nullopt;
    }
    const double value = rowReal(code, u"value");
    qint64 discount = rowText(code, u"type") == u"percent"
                          ? roundHalfAwayFromZero(static_cast<double>(request.amount) * value / 100.0)
                          : roundHalfAwayFromZero(value);
    const qint64 cap = rowInt(code, u"max_discount");
    if (cap > 0 && cap < discount) {
        discount = cap;
    }
    code.insert(u"discount_amount"_s, std::clamp<qint64>(discount, 0, request.amount));
    return code;
}

Row ReturnCampaign::returnCampaignSettings(int stage) {
    validateStage(stage);
    QString message;
    qint64 discount = 0;
    const Rows rows = database()->rawQuery(u"SELECT key, value FROM app_settings WHERE key IN (?,?)"_s,
                                           {messageKey(stage), discountKey(stage)});
    for (const Row& row : rows) {
        if (rowText(row, u"key") == messageKey(stage)) {
            message = rowText(row, u"value");
        } else {
            discount = rowText(row, u"value").toLongLong();  // 0 when not a whole number
        }
    }
    if (message.trimmed().isEmpty()) {
        message = u"{name} عزیز، خوشحال میشویم دوباره میزبان شما باشیم."_s;
    }
    return Row::of({{u"message"_s, message}, {u"discount"_s, std::clamp<qint64>(discount, 0, 100)}});
}

void ReturnCampaign::saveReturnCampaignSettings(int stage, const QString& message, qint64 discount) {
    validateCampaign(stage, discount, message);
    database()->transaction([&](SqlExecutor& txn) {
        txn.insert(u"app_settings"_s,
                   Row::of({{u"key"_s, messageKey(stage)}, {u"value"_s, message.trimmed()}}),
                   ConflictAlgorithm::Replace);
        txn.insert(u"app_settings"_s,
                   Row::of({{u"key"_s, discountKey(stage)}, {u"value"_s, QString::number(discount)}}),
                   ConflictAlgorithm::Replace);
    });
}

namespace {

// Whom a due list is read for: the salon's every customer, or one.
enum class Reach { Salon, OneCustomer };

// Due customers who have not booked again and were not sent this stage's message since their last
// visit, from `done`: their visits up to now, one row per customer (customer_id, last_visit, visits,
// total_value, kept, last_service). A row not kept looks up its last visit's service (of visits at
// the same moment, the later made one). Bound: the cutoff, now, the stage, now. The salon's list
// reads the coming reservations once; one customer looks up only their own.
QString dueCustomersSql(const QString& done, Reach reach = Reach::Salon) {
    const QString notBooked =
        reach == Reach::Salon
            ? u"c.id NOT IN (SELECT customer_id FROM appointments WHERE status = 'reserved' AND end_at > ?)"_s
            : u"NOT EXISTS (SELECT 1 FROM appointments b "
              u"WHERE b.customer_id = c.id AND b.status = 'reserved' AND b.end_at > ?)"_s;
    return uR"sql(
WITH done AS (%1)
SELECT c.id, c.name, c.phone, d.last_visit, d.visits, d.total_value,
       COALESCE(CASE WHEN d.kept THEN d.last_service ELSE (
                    SELECT s.title_snapshot FROM appointment_services s
                    WHERE s.appointment_id = (
                        SELECT a.id FROM appointments a
                        WHERE a.customer_id = d.customer_id AND a.status = 'done' AND a.start_at = d.last_visit
                        ORDER BY a.id DESC LIMIT 1)
                    ORDER BY s.id DESC LIMIT 1) END, '—') AS last_service
FROM done d
JOIN customers c ON c.id = d.customer_id
WHERE d.last_visit < ?
  AND %2
  AND NOT EXISTS (
      SELECT 1 FROM return_campaign_messages m
      WHERE m.customer_id = c.id AND m.inactive_days = ? AND m.sent_at >= d.last_visit AND m.sent_at <= ?)
ORDER BY d.last_visit, d.customer_id)sql"_s.arg(done, notBooked);
}

// Customers' visits up to now, summed afresh, of those `customers` (a condition on customer_id) lets
// through.
QString visitsUpToNow(const QString& customers) {
    return uR"sql(
    SELECT customer_id, MAX(start_at) AS last_visit, COUNT(*) AS visits, SUM(total_amount) AS total_value,
           0 AS kept, NULL AS last_service
    FROM appointments WHERE status = 'done' AND start_at <= ?%1
    GROUP BY customer_id)sql"_s.arg(customers);
}

// The order of dueCustomersSql(): by last visit (ISO text, so compared as SQLite compares it), then
// customer id.
bool dueBefore(const Row& a, const Row& b) {
    const QString visitA = rowText(a, u"last_visit");
    const QString visitB = rowText(b, u"last_visit");
    return visitA != visitB ? visitA < visitB : rowInt(a, u"id") < rowInt(b, u"id");
}

// Now and the stage's cutoff as stored text: due when the last completed visit lies at least `stage`
// calendar days before today.
struct DueBounds {
    DueBounds(int stage, const QDateTime& moment)
        : now(isoLocalText(moment)),
          cutoff(isoLocalText(startOfLocalDay(moment.date().addDays(-(stage - 1))))) {}
    QString now;
    QString cutoff;
};

// The customer's row of the stage's due list, read for that customer alone; nothing when not due.
std::optional<Row> dueCustomer(SqlExecutor& db, qint64 customerId, int stage) {
    const DueBounds bounds(stage, Clock::now());
    const Rows rows =
        db.rawQuery(dueCustomersSql(visitsUpToNow(u" AND customer_id = ?"_s), Reach::OneCustomer),
                    {bounds.now, customerId, bounds.cutoff, bounds.now, stage, bounds.now});
    return rows.isEmpty() ? std::nullopt : std::optional(rows.first());
}

}  // namespace

Rows ReturnCampaign::returnCampaignCustomers(int stage) {
    validateStage(stage);
    const DueBounds bounds(stage, Clock::now());
    const QString& nowText = bounds.now;
    const QString& cutoff = bounds.cutoff;
    const QVariantList bound{cutoff, nowText, stage, nowText};
    if (mode() != AppMode::Local) {
        return database()->rawQuery(dueCustomersSql(visitsUpToNow(QString())), QVariantList{nowText} + bound);
    }
    // The local file keeps every customer's done visits with their last service. Those whose last
    // visit lies before the cutoff are read as kept (all their visits lie before now). Most customers
    // are due: reading the kept table whole and sorting costs about half of following the index of
    // last visits, which looks every row up in the table. Only the few with a done visit after now
    // are summed afresh, and merged in.
    return database()->transaction([&](SqlExecutor& txn) {
        const Rows kept = txn.rawQuery(
            dueCustomersSql(u"SELECT customer_id, last_visit, visits, total_value, 1 AS kept, last_service "
                            u"FROM customer_visits NOT INDEXED WHERE last_visit < ?"_s),
            QVariantList{cutoff} + bound);
        const Rows fresh = txn.rawQuery(
            dueCustomersSql(visitsUpToNow(
                u" AND customer_id IN (SELECT customer_id FROM customer_visits WHERE last_visit > ?)"_s)),
            QVariantList{nowText, nowText} + bound);
        if (fresh.isEmpty()) {
            return kept;
        }
        Rows due;
        due.reserve(kept.size() + fresh.size());
        std::merge(kept.cbegin(), kept.cend(), fresh.cbegin(), fresh.cend(), std::back_inserter(due),
                   dueBefore);
        return due;
    });
}

QMap<qint64, Row> ReturnCampaign::returnCampaignLastMessages() {
    QMap<qint64, Row> latest;
    // Ascending, so each customer's latest row is written last.
    const Rows rows = database()->rawQuery(u"SELECT * FROM return_campaign_messages ORDER BY sent_at, id"_s);
    for (const Row& row : rows) {
        latest.insert(rowInt(row, u"customer_id"), row);
    }
    return latest;
}

std::optional<Row> ReturnCampaign::pendingReturnCampaignMessage() {
    const Rows rows = database()->rawQuery(
        u"SELECT r.*, c.name AS name FROM return_campaign_dispatches r "
        u"LEFT JOIN customers c ON c.id = r.customer_id WHERE r.status = 'opened' ORDER BY r.id LIMIT 1"_s);
    return rows.isEmpty() ? std::nullopt : std::optional(rows.first());
}

Row ReturnCampaign::returnCampaignReport() {
    const QString now = isoLocalText(Clock::now());
    // A visit or payment follows some message of its customer exactly when it follows the customer's
    // earliest one, so the figures start from each messaged customer's first message and read only
    // that customer's visits (and their payments) since. Salon money leaves out the payments of
    // chair-rent staff's appointments, as the salon_payments view does. The "+" keeps the payments
    // coming from the appointment's index rather than from all of the customer's. One statement reads
    // all three figures at one moment of the file, so no transaction is needed, and none holds the
    // file for writing while it runs.
    const QString sql =
        uR"sql(
WITH firsts AS (
    SELECT customer_id, MIN(sent_at) AS first FROM return_campaign_messages GROUP BY customer_id)
SELECT
    (SELECT COUNT(*) FROM return_campaign_messages WHERE sent_at <= ?) AS sent,
    (SELECT COUNT(*) FROM firsts f
     WHERE EXISTS (SELECT 1 FROM appointments a
                   WHERE a.customer_id = f.customer_id AND a.start_at > f.first AND a.start_at <= ?
                     AND a.status = 'done')) AS returned,
    (SELECT COALESCE(SUM(p.amount), 0) FROM firsts f
     JOIN appointments a ON a.customer_id = f.customer_id AND a.start_at > f.first AND a.start_at <= ?
     JOIN payments p ON p.appointment_id = a.id AND +p.customer_id = a.customer_id
     WHERE a.status = 'done' AND p.source_type = 'service' AND p.paid_at >= f.first AND p.paid_at <= ?
       AND )sql"_s +
        period_sql::kNotRentStaff + uR"sql() AS revenue)sql"_s;
    return database()->rawQuery(sql, {now, now, now, now}).first();
}

Row ReturnCampaign::prepareReturnCampaignMessage(qint64 customerId, int stage) {
    validateStage(stage);
    const Row settings = returnCampaignSettings(stage);
    const qint64 discount = rowInt(settings, u"discount");

    return database()->transaction([&](SqlExecutor& txn) {
        const std::optional<Row> customer = dueCustomer(txn, customerId, stage);
        if (!customer) {
            throw AppError::state(u"مشتری دیگر نیازمند پیگیری این مرحله نیست."_s);
        }
        const QString phone = smsPhone(rowText(*customer, u"phone"));
        const QString name = rowText(*customer, u"name");
        if (!txn.rawQueryValue(u"SELECT 1 FROM return_campaign_dispatches WHERE status = 'opened' LIMIT 1"_s)
                 .isNull()) {
            throw AppError::state(u"ابتدا نتیجه پیام قبلی را ثبت کنید."_s);
        }
        QString text = rowText(settings, u"message").replace(u"{name}"_s, name);
        QVariant coupon;
        if (discount >= 1) {
            const QString code = newCouponCode(txn);
            // Inactive and without expiry until the message is confirmed as sent.
            txn.insert(u"discount_codes"_s, Row::of({{u"code"_s, code},
                                                     {u"type"_s, u"percent"_s},
                                                     {u"value"_s, discount},
                                                     {u"max_discount"_s, 0},
                                                     {u"expires_at"_s, QVariant()},
                                                     {u"active"_s, 0}}));
            text += u"\nتخفیف ویژه بازگشت شما: "_s + QString::number(discount) + u"٪\nکد اختصاصی شما: "_s +
                    code + u"\nیکبارمصرف، ویژه شما، تا ۳۰ روز پس از ارسال. هنگام پرداخت کد را اعلام کنید."_s;
            coupon = code;
        }
        Row dispatch = Row::of({{u"customer_id"_s, customerId},
                                {u"inactive_days"_s, stage},
                                {u"discount_percent"_s, discount},
                                {u"phone"_s, phone},
                                {u"message_text"_s, text},
                                {u"coupon_code"_s, coupon},
                                {u"created_at"_s, isoLocalText(Clock::now())}});
        dispatch.insert(u"id"_s, txn.insert(u"return_campaign_dispatches"_s, dispatch));
        dispatch.insert(u"name"_s, name);
        return dispatch;
    });
}

void ReturnCampaign::openReturnCampaignMessage(qint64 dispatchId, const QDateTime& moment) {
    database()->rawUpdate(
        u"UPDATE return_campaign_dispatches SET status = 'opened', opened_at = ? "
        u"WHERE id = ? AND status = 'draft'"_s,
        {isoLocalText(moment), dispatchId});
}

void ReturnCampaign::finishReturnCampaignMessage(qint64 dispatchId, bool sent) {
    database()->transaction([&](SqlExecutor& txn) {
        const Rows rows =
            txn.rawQuery(u"SELECT * FROM return_campaign_dispatches WHERE id = ?"_s, {dispatchId});
        if (rows.isEmpty()) {
            throw AppError::state(u"پیام پیدا نشد."_s);
        }
        const Row& dispatch = rows.first();
        const QString status = rowText(dispatch, u"status");
        if (status == u"confirmed" || status == u"cancelled") {
            return;
        }
        if (!sent) {
            txn.rawUpdate(u"UPDATE return_campaign_dispatches SET status = 'cancelled' WHERE id = ?"_s,
                          {dispatchId});
            return;
        }
        if (status != u"opened") {
            throw AppError::state(u"برنامه پیامک برای این پیام باز نشده است."_s);
        }
        const QDateTime openedAt = parseIsoDateTime(rowText(dispatch, u"opened_at"));
        const qint64 messageId = recordReturnCampaignSent(
            txn, rowInt(dispatch, u"customer_id"), rowInt(dispatch, u"discount_percent"),
            static_cast<int>(rowInt(dispatch, u"inactive_days")), rowText(dispatch, u"message_text"),
            openedAt);
        const QVariant coupon = dispatch.value(u"coupon_code");
        if (!coupon.isNull()) {
            txn.rawUpdate(u"UPDATE discount_codes SET active = 1, expires_at = ? WHERE code = ?"_s,
                          {isoLocalText(openedAt.addSecs(kCouponDays * kSecondsPerDay)), coupon});
        }
        txn.rawUpdate(
            u"UPDATE return_campaign_dispatches SET status = 'confirmed', message_id = ? WHERE id = ?"_s,
            {messageId, dispatchId});
    });
}

qint64 ReturnCampaign::recordReturnCampaignSent(SqlExecutor& txn, qint64 customerId, qint64 discountPercent,
                                                int stage, const QString& messageText,
                                                const QDateTime& sentAt) {
    validateCampaign(stage, discountPercent, messageText);
    if (sentAt > Clock::now()) {
        throw AppError::argument(u"زمان پیام معتبر نیست."_s);
    }
    const QString sentText = isoLocalText(sentAt);
    const QVariant lastVisit = txn.rawQueryValue(
        u"SELECT MAX(start_at) FROM appointments WHERE customer_id = ? AND status = 'done' AND start_at <= ?"_s,
        {customerId, sentText});
    if (lastVisit.isNull()) {
        throw AppError::state(u"سابقه مراجعه انجامشده برای این مشتری پیدا نشد."_s);
    }
    if (!txn.rawQueryValue(u"SELECT 1 FROM return_campaign_messages "
                           u"WHERE customer_id = ? AND inactive_days = ? AND sent_at >= ? LIMIT 1"_s,
                           {customerId, stage, lastVisit})
             .isNull()) {
        throw AppError::state(u"پیام این مرحله برای این دوره عدم مراجعه قبلاً ثبت شده است."_s);
    }
    return txn.insert(u"return_campaign_messages"_s, Row::of({{u"customer_id"_s, customerId},
                                                              {u"inactive_days"_s, stage},
                                                              {u"sent_at"_s, sentText},
                                                              {u"discount_percent"_s, discountPercent},
                                                              {u"message_text"_s, messageText}}));
}

QString ReturnCampaign::newCouponCode(SqlExecutor& txn) {
    // Drawn again until no code of any state has it, so a coupon never shadows another code.
    while (true) {
        const QString code = u"BACK-"_s + QString::fromLatin1(m_couponBytes(kCouponBytes).toHex().toUpper());
        if (txn.rawQueryValue(u"SELECT 1 FROM discount_codes WHERE code = ? LIMIT 1"_s, {code}).isNull()) {
            return code;
        }
    }
}
