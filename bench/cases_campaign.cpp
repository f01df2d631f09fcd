// The return campaign's and the discount codes' reads.
#include "data/payments.h"
#include "data/return_campaign.h"
#include "store_case.h"

// One row of three figures, counted from each customer's first message. If that went out on 1
// March and done visits on 5 and 10 March were paid 100 each, the customer counts once through
// EXISTS and the sum gains 200. Visits to rent-paying staff count as a return, but their payments
// are left out. The unary plus on p.customer_id keeps SQLite from using an index on that column,
// leaving the lookup to appointment_id.
qint64 campaignReportFloor(PlainSqlite& plain, const QByteArray& now) {
    return plain.query(
        "WITH firsts AS (SELECT customer_id, MIN(sent_at) AS first FROM return_campaign_messages "
        "GROUP BY customer_id) "
        "SELECT (SELECT COUNT(*) FROM return_campaign_messages WHERE sent_at<=?1), "
        "(SELECT COUNT(*) FROM firsts f WHERE EXISTS (SELECT 1 FROM appointments a "
        "WHERE a.customer_id=f.customer_id AND a.start_at>f.first AND a.start_at<=?1 AND a.status='done')), "
        "(SELECT SUM(p.amount) FROM firsts f JOIN appointments a ON a.customer_id=f.customer_id "
        "AND a.start_at>f.first AND a.start_at<=?1 JOIN payments p ON p.appointment_id=a.id "
        "AND +p.customer_id=a.customer_id WHERE a.status='done' AND p.source_type='service' "
        "AND p.paid_at>=f.first AND p.paid_at<=?1 AND NOT EXISTS (SELECT 1 FROM staff s "
        "WHERE s.id=a.staff_id AND s.work_type='rent'))",
        {now});
}

// Building the cases already touches the salon: it reads the 30-day list, which must hold at least
// one customer because its first entry is taken, and deletes leftover drafts. The lambdas refer to
// the bench's store and connections, so the bench must outlive them.
std::vector<StoreCase> campaignCases(StoreBench& bench) {
    AppDatabase& store = bench.store;
    PlainSqlite& plain = bench.plain;
    PlainSqlite& writable = bench.writable;
    const QDateTime moment(bench.today, QTime(10, 0));
    const QByteArray now = storedText(moment);
    // Due at the first stage: the last visit 30 days or more before today.
    const QByteArray cutoff = storedText(bench.today.addDays(-29).startOfDay());
    const auto campaign = [&store] { return ReturnCampaign(store); };
    // The message previewed: for the customer first in the stage's list. The drafts it leaves are taken
    // out once timed, as are those of earlier runs that stopped half way.
    const qint64 previewed =
        ReturnCampaign(store).returnCampaignCustomers(30).first().value(u"id").toLongLong();
    // Matches on the exact moment as well as the status, so drafts created at other times, and
    // dispatches that have moved on from draft, stay in the salon.
    const auto takeOutDrafts = [&writable, now] {
        writable.query("DELETE FROM return_campaign_dispatches WHERE status='draft' AND created_at=?", {now});
    };
    takeOutDrafts();

    return {
        // The campaign page opens on its first stage's customers, each one's latest message, the
        // message waiting to be confirmed and the campaign's result (which the advanced dashboard
        // shows too): like a whole-salon list, the result reads every messaged customer's visits since.
        {"returnCampaignCustomers (30 days)",
         [campaign] { return qint64(campaign().returnCampaignCustomers(30).size()); },
         [&plain, now, cutoff] {
             // With today at 31 March the cutoff is 2 March 00:00, so a last visit late on 1
             // March, 30 days back, is due. A reservation that has not ended yet takes the
             // customer off the list. So does a message of this stage sent since the last visit;
             // one sent before that visit does not count.
             return plain.query(
                 "SELECT c.id, c.name, c.phone, v.last_visit, v.visits, v.total_value, "
                 "COALESCE(v.last_service, '—') FROM customer_visits v JOIN customers c ON "
                 "c.id=v.customer_id "
                 "WHERE v.last_visit<?1 AND c.id NOT IN (SELECT customer_id FROM appointments "
                 "WHERE status='reserved' AND end_at>?2) AND NOT EXISTS (SELECT 1 FROM "
                 "return_campaign_messages m "
                 "WHERE m.customer_id=c.id AND m.inactive_days=30 AND m.sent_at>=v.last_visit AND "
                 "m.sent_at<=?2) "
                 "ORDER BY v.last_visit, v.customer_id",
                 {cutoff, now});
         },
         400},
        {"returnCampaignLastMessages",
         [campaign] { return qint64(campaign().returnCampaignLastMessages().size()); },
         [&plain] {
             // A message stays when its customer has no later one. AND binds tighter than OR, so
             // the id only decides between equal times: of messages 7 and 9 sent at the same
             // moment, 9 is kept.
             return plain.query(
                 "SELECT m.* FROM return_campaign_messages m WHERE NOT EXISTS (SELECT 1 FROM "
                 "return_campaign_messages n WHERE n.customer_id=m.customer_id AND (n.sent_at>m.sent_at OR "
                 "n.sent_at=m.sent_at AND n.id>m.id))");
         },
         100},
        {"pendingReturnCampaignMessage",
         [campaign] { return qint64(campaign().pendingReturnCampaignMessage().has_value()); },
         [&plain] {
             // The left join keeps a waiting dispatch even if its customer's row is gone; the name
             // is then null.
             return plain.query(
                 "SELECT r.*, c.name FROM return_campaign_dispatches r LEFT JOIN customers c "
                 "ON c.id=r.customer_id WHERE r.status='opened' ORDER BY r.id LIMIT 1");
         },
         100},
        {"returnCampaignReport",
         [campaign] {
             // The report is computed and dropped; the fixed 1 matches the single row its plain
             // query gives.
             campaign().returnCampaignReport();
             return qint64(1);
         },
         [&plain, now] { return campaignReportFloor(plain, now); }, 400},
        {"prepareReturnCampaignMessage (one due customer)",
         [campaign, previewed] {
             campaign().prepareReturnCampaignMessage(previewed, 30);
             return qint64(1);
         },
         [&writable, previewed, now, cutoff] {
             // IMMEDIATE takes the write lock at the start, so no other connection can write
             // between the checks and the insert. The COMMIT below has to follow on every run,
             // since SQLite refuses a BEGIN inside an open transaction.
             writable.query("BEGIN IMMEDIATE");
             // MAX without GROUP BY gives one row even for a customer with no done visits. Its
             // last_visit is then null, the comparison with the cutoff is not true, and no row
             // comes back.
             const qint64 rows = writable.query(
                 "SELECT c.name, c.phone FROM (SELECT MAX(start_at) AS last_visit FROM appointments "
                 "WHERE customer_id=?1 AND status='done' AND start_at<=?2) d JOIN customers c ON c.id=?1 "
                 "WHERE d.last_visit<?3 AND NOT EXISTS (SELECT 1 FROM appointments b WHERE "
                 "b.customer_id=?1 AND b.status='reserved' AND b.end_at>?2) AND NOT EXISTS (SELECT 1 FROM "
                 "return_campaign_messages m WHERE m.customer_id=?1 AND m.inactive_days=30 AND "
                 "m.sent_at>=d.last_visit AND m.sent_at<=?2)",
                 {previewed, now, cutoff});
             // Read for its cost alone: the answer is not used, and the insert follows either way.
             writable.query("SELECT 1 FROM return_campaign_dispatches WHERE status='opened' LIMIT 1");
             // Stamped with the same moment that takeOutDrafts looks for; with another created_at
             // the row would stay behind after the run.
             writable.query(
                 "INSERT INTO return_campaign_dispatches(customer_id, inactive_days, discount_percent, "
                 "phone, message_text, created_at) VALUES (?, 30, 0, '09120000000', 'متن', ?)",
                 {previewed, now});
             writable.query("COMMIT");
             // The count is that of the due check, not of the insert: 1 while the customer is due,
             // otherwise 0.
             return rows;
         },
         0, takeOutDrafts},
        // The discount codes' tab: every code, a campaign's with its customer.
        {"discountCodes (all)", [&store] { return qint64(PaymentLedger(store).discountCodes().size()); },
         [&plain] {
             // A code without a dispatch has a null r.id and is kept, while a campaign's code
             // appears only once its dispatch is confirmed. Active codes come first, then the
             // highest ids.
             return plain.query(
                 "SELECT d.*, r.customer_id, c.name, r.status, r.used_appointment_id FROM discount_codes d "
                 "LEFT JOIN return_campaign_dispatches r ON r.coupon_code=d.code "
                 "LEFT JOIN customers c ON c.id=r.customer_id WHERE r.id IS NULL OR r.status='confirmed' "
                 "ORDER BY d.active DESC, d.id DESC");
         },
         100},
    };
}
