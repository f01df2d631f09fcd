/*
 * Exercises the return campaign end to end: which customers count as absent for stage 30, 60 or
 * 90, how template and discount settings are read and saved, how a message moves from draft to
 * opened to confirmed or cancelled together with its coupon, and what the report adds up. Each
 * test builds its own fixture, so tests share no rows and need no order among themselves. Where
 * dates matter the clock is pinned to kNow first. Results are checked through the campaign's own
 * methods and by raw SQL on its tables, and refusals are compared by their full text.
 */
#include <QHash>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "data/app_database.h"
#include "data/payments.h"
#include "data/return_campaign.h"
#include "data/settings.h"
#include "data/sql/sql_database.h"
#include "support/database_files.h"
#include "support/money_fixture.h"
#include "support/test_main.h"

namespace {

// The 31st of a month, so that stage 30 reaches back to the 1st.
const QDateTime kNow(QDate(2025, 3, 31), QTime(12, 0));
// One sentence serves for a wrong stage, a discount out of range and a blank text. It stands here
// without its kind, so the test puts "Invalid argument(s): " in front before comparing.
const QString kInvalidCampaign = "بازه، متن پیام یا درصد تخفیف (۰ تا ۱۰۰) معتبر نیست.";

// Writes the result in the same fixed-width form as the literals, because expected rows are
// compared as text. For example "2025-03-01T18:00:00.000" shifted by -3600 gives
// "2025-03-01T17:00:00.000".
QString shifted(const QString& moment, qint64 seconds) {
    return parseIsoDateTime(moment).addSecs(seconds).toString("yyyy-MM-ddTHH:mm:ss.zzz");
}

// Writes the message row directly, without a dispatch or a coupon, so a test can place a message
// at any moment, even after the pinned now. The normal way would need preparing, opening and
// confirming.
void insertMessage(SqlDatabase& db, qint64 customerId, int stage, const QString& sentAt) {
    db.rawInsert(
        "INSERT INTO return_campaign_messages(customer_id, inactive_days, sent_at, message_text) "
        "VALUES (?, ?, ?, 'متن')",
        {customerId, stage, sentAt});
}

// Runs the work and gives the refusal's kind and sentence ("" when it went through).
template <class Work>
QString refusal(Work&& work) {
    try {
        work();
        return {};
    } catch (const AppError& e) {
        // The text starts with the kind, such as "Bad state: ", so a comparison also notices when
        // the right sentence comes from the wrong kind of error. Anything other than AppError is
        // not caught here and fails the test.
        return e.text();
    }
}

// Reads the column itself, since the campaign's pending message shows a dispatch only while it is
// opened and could not tell draft, confirmed and cancelled apart.
QString dispatchStatus(MoneyFixture& f, qint64 id) {
    return f.db()
        .rawQueryValue("SELECT status FROM return_campaign_dispatches WHERE id = ?", {id})
        .toString();
}

// The report's figures straight from their definition: every done visit (or its service payment)
// checked against all of its customer's messages.
Row reportByDefinition(SqlDatabase& db) {
    // One text is taken once and bound to all four placeholders, so the three figures share the
    // same now. Comparing moments as text works because the ISO form has a fixed width.
    const QString now = isoLocalText(Clock::now());
    // EXISTS keeps a payment from being added once per message when a customer got several. A
    // message must lie strictly before the visit but may fall on the very moment of the payment.
    // The returned figure needs no separate check of sent_at against now, as it is below a
    // start_at that is itself not after now.
    return db
        .rawQuery(R"sql(
SELECT
    (SELECT COUNT(*) FROM return_campaign_messages WHERE sent_at <= ?) AS sent,
    (SELECT COUNT(DISTINCT a.customer_id) FROM appointments a
     WHERE a.status = 'done' AND a.start_at <= ?
       AND EXISTS (SELECT 1 FROM return_campaign_messages m
                   WHERE m.customer_id = a.customer_id AND m.sent_at < a.start_at)) AS returned,
    (SELECT COALESCE(SUM(sp.amount), 0) FROM salon_payments sp
     JOIN appointments a ON a.id = sp.appointment_id AND a.customer_id = sp.customer_id
     WHERE sp.source_type = 'service' AND sp.paid_at <= ? AND a.status = 'done' AND a.start_at <= ?
       AND EXISTS (SELECT 1 FROM return_campaign_messages m
                   WHERE m.customer_id = a.customer_id AND m.sent_at < a.start_at
                     AND m.sent_at <= sp.paid_at)) AS revenue)sql",
                  {now, now, now, now})
        .first();
}

}  // namespace

class TestReturnCampaign : public QObject {
    Q_OBJECT

private:
    // A customer due for stage 30 (last visit on the 1st at 18:00) with the given phone.
    static qint64 dueCustomer(MoneyFixture& f, const QString& name = "Sara",
                              const QString& phone = "09121234567") {
        const qint64 id = f.customer(name, phone);
        // Noon on the 31st is only 29 days and 18 hours after this visit, yet the customer is due:
        // the stage counts calendar days, not blocks of 24 hours.
        f.appointment(id, f.staff("Mina"), "2025-03-01T18:00:00.000", "done", 100000);
        return id;
    }

private slots:
    // Qt Test calls the slot ending in _data first and then runs the slot of the same name once
    // per row, so column names here must match the QFETCH names there.
    void dueCustomersByStage_data() {
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("dueVisit");
        QTest::addColumn<QString>("recentVisit");
        // Each row pairs the latest day that is still due with the morning after it. For 30 days
        // back from 31 March that is 1 March; 2 March is only 29 days away.
        QTest::newRow("30") << 30 << "2025-03-01T18:00:00.000"
                            << "2025-03-02T09:00:00.000";
        // 31 March less 31 days is 28 February, less 28 more is 31 January (59 days), so the 60th
        // day back is 30 January.
        QTest::newRow("60") << 60 << "2025-01-30T18:00:00.000"
                            << "2025-01-31T09:00:00.000";
        // 1 January is 89 days back, which puts the limit on 31 December of the year before and
        // takes the stage across a year's end.
        QTest::newRow("90") << 90 << "2024-12-31T18:00:00.000"
                            << "2025-01-01T09:00:00.000";
    }

    void dueCustomersByStage() {
        QFETCH(int, stage);
        QFETCH(QString, dueVisit);
        QFETCH(QString, recentVisit);
        PinnedClock clock(kNow);
        MoneyFixture f;
        const qint64 staff = f.staff("Mina");
        // Makes a new customer with one done visit worth 100000 and returns the id, so that
        // further visits or a message can be hung on it in the same statement. All share one phone
        // number, which does not keep any of them off the list.
        const auto visited = [&](const QString& name, const QString& at,
                                 const QStringList& lines = {"کوتاهی مو"}) {
            const qint64 id = f.customer(name, "09121234567");
            f.appointment(id, staff, at, "done", 100000, lines);
            return id;
        };
        // Two visits ten days apart, worth 100000 and 200000, give 2 visits and 300000. The last
        // visit has two lines, and the expected last service is the second of them, Color.
        const qint64 due = visited("Due", shifted(dueVisit, -10 * 86400));
        f.appointment(due, staff, dueVisit, "done", 200000, {"Cut", "Color"});
        visited("Recent", recentVisit);
        // A reservation still ahead of now takes the customer off the list.
        f.appointment(visited("Booked", dueVisit), staff, "2025-04-01T10:00:00.000", "reserved", 1);
        // This reservation is at 10:00 on the pinned day, two hours before now, so it has passed
        // and no longer keeps the customer off the list.
        f.appointment(visited("BookedEarlier", dueVisit), staff, "2025-03-31T10:00:00.000", "reserved", 1);
        // A message of the same stage, sent a day after the last visit, means this absence has
        // been followed up, so the customer is left out.
        insertMessage(f.db(), visited("Messaged", dueVisit), stage, shifted(dueVisit, 86400));
        // A message of a different stage does not count as a follow-up for this one. Stage 30 gets
        // a 60 here, the other two get a 30.
        insertMessage(f.db(), visited("OtherStage", dueVisit), stage == 30 ? 60 : 30,
                      shifted(dueVisit, 86400));
        // Sent a day before the last visit, this message belongs to an earlier absence; the visit
        // began a new one, so the customer is due again.
        insertMessage(f.db(), visited("OldMessage", dueVisit), stage, shifted(dueVisit, -86400));
        // One hour earlier than the others, which puts it first in the list, and without service
        // lines, for which the list shows a dash.
        visited("NoLines", shifted(dueVisit, -3600), {});
        // A done visit dated after now is ignored altogether: the expected row keeps 1 visit,
        // 100000 and the earlier last visit.
        f.appointment(visited("DoneLater", dueVisit), staff, "2025-04-01T10:00:00.000", "done", 1);
        // Two visits at the same moment: the later made one is the last.
        f.appointment(visited("Tied", dueVisit, {"Wax"}), staff, dueVisit, "done", 50000, {"Nails", "Brows"});

        QStringList rows;
        for (const Row& row : ReturnCampaign(f.store()).returnCampaignCustomers(stage)) {
            QStringList values;
            for (const QString column : {"name", "last_visit", "visits", "total_value", "last_service"}) {
                values << rowText(row, column);
            }
            rows << values.join('|');
        }
        // The longest absent come first, and customers with the same last visit follow in the
        // order they were made. Recent, Booked and Messaged must be missing. Tied adds 100000 and
        // 50000 to 150000 and takes its last service from the second visit.
        QCOMPARE(rows, (QStringList{"NoLines|" + shifted(dueVisit, -3600) + "|1|100000|—",
                                    "Due|" + dueVisit + "|2|300000|Color",
                                    "BookedEarlier|" + dueVisit + "|1|100000|کوتاهی مو",
                                    "OtherStage|" + dueVisit + "|1|100000|کوتاهی مو",
                                    "OldMessage|" + dueVisit + "|1|100000|کوتاهی مو",
                                    "DoneLater|" + dueVisit + "|1|100000|کوتاهی مو",
                                    "Tied|" + dueVisit + "|2|150000|Brows"}));

        // A message is prepared for one customer by the same rule: for each listed, for no other.
        ReturnCampaign campaign(f.store());
        // The added id 999 belongs to no customer, which shows that an unknown id is refused with
        // the same sentence as a customer who is not due.
        const Rows customers = f.db().rawQuery("SELECT id, name FROM customers UNION SELECT 999, 'Unknown'");
        for (const Row& customer : customers) {
            const QString name = rowText(customer, u"name");
            // The separator is part of the match: without it "Booked", who is not listed, would
            // match the row of "BookedEarlier".
            const bool listed = std::any_of(rows.cbegin(), rows.cend(),
                                            [&](const QString& row) { return row.startsWith(name + "|"); });
            const QString refused =
                refusal([&] { campaign.prepareReturnCampaignMessage(rowInt(customer, u"id"), stage); });
            // The name stands on both sides so that a failure tells which customer it concerns. An
            // empty refusal means the draft was made; drafts do not block the ones prepared after
            // them.
            QCOMPARE(
                name + ": " + refused,
                name + ": " + (listed ? QString() : "Bad state: مشتری دیگر نیازمند پیگیری این مرحله نیست."));
        }
    }

    void settingsAreRead_data() {
        QTest::addColumn<QVariant>("message");  // null: no row
        QTest::addColumn<QVariant>("discount");
        QTest::addColumn<QString>("expectedMessage");
        QTest::addColumn<qint64>("expectedDiscount");
        const QString fallback = "{name} عزیز، خوشحال میشویم دوباره میزبان شما باشیم.";
        QTest::newRow("stored") << QVariant(" {name} جان ") << QVariant("12") << " {name} جان " << qint64(12);
        // Reading never refuses: a template of spaces gives the default text, 150 is brought down
        // to 100, and unreadable or negative numbers become 0. A template with content keeps its
        // outer spaces, as the row before this one shows.
        QTest::newRow("blank template, too large discount")
            << QVariant("   ") << QVariant("150") << fallback << qint64(100);
        QTest::newRow("unreadable discount") << QVariant("x") << QVariant("abc") << "x" << qint64(0);
        QTest::newRow("negative discount") << QVariant("x") << QVariant("-5") << "x" << qint64(0);
        QTest::newRow("missing rows") << QVariant() << QVariant() << fallback << qint64(0);
    }

    void settingsAreRead() {
        QFETCH(QVariant, message);
        QFETCH(QVariant, discount);
        QFETCH(QString, expectedMessage);
        QFETCH(qint64, expectedDiscount);
        MoneyFixture f;
        // Clears the rows of all stages first, so that "missing rows" really finds none, whatever
        // settings the fixture's database starts with.
        f.db().execute("DELETE FROM app_settings WHERE key LIKE 'return_campaign_%'");
        // The message alone decides whether both rows are written, so a data row must leave both
        // columns null or fill both.
        if (!message.isNull()) {
            f.setting("return_campaign_message_60", message.toString());
            f.setting("return_campaign_discount_60", discount.toString());
        }
        QCOMPARE(ReturnCampaign(f.store()).returnCampaignSettings(60),
                 Row::of({{"message", expectedMessage}, {"discount", expectedDiscount}}));
    }

    void settingsAreSavedTrimmed() {
        MoneyFixture f;
        ReturnCampaign campaign(f.store());
        // Unlike reading, saving trims the text, here two leading spaces and a final line break.
        // The discount is kept as text under a key ending in the stage number.
        campaign.saveReturnCampaignSettings(90, "  سلام {name}\n", 25);
        QCOMPARE(campaign.returnCampaignSettings(90),
                 Row::of({{"message", "سلام {name}"}, {"discount", 25}}));
        QCOMPARE(SalonSettings(f.store()).setting("return_campaign_discount_90"), QString("25"));
    }

    void invalidStagesAndSettingsAreRefused_data() {
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("message");
        QTest::addColumn<qint64>("discount");
        QTest::newRow("stage 45") << 45 << "x" << qint64(0);
        QTest::newRow("stage 0") << 0 << "x" << qint64(0);
        // 101 and -1 lie just outside the accepted 0 to 100. Saving refuses them, whereas reading
        // a stored value beyond the range pulls it to the nearest end.
        QTest::newRow("discount 101") << 30 << "x" << qint64(101);
        QTest::newRow("discount -1") << 30 << "x" << qint64(-1);
        QTest::newRow("blank text") << 30 << " \n " << qint64(10);
    }

    void invalidStagesAndSettingsAreRefused() {
        QFETCH(int, stage);
        QFETCH(QString, message);
        QFETCH(qint64, discount);
        MoneyFixture f;
        ReturnCampaign campaign(f.store());
        const QString expected = "Invalid argument(s): " + kInvalidCampaign;
        QCOMPARE(refusal([&] { campaign.saveReturnCampaignSettings(stage, message, discount); }), expected);
        // For the rows with stage 30 this shows that a refused save stored nothing: the discount
        // is still 0 rather than 101, -1 or 10.
        QCOMPARE(campaign.returnCampaignSettings(30).value(u"discount"), QVariant(qint64(0)));
        // Reading, listing and preparing check the stage as well. The test adds no customer, yet
        // preparing for id 1 must complain about the stage, so that check comes before the one on
        // the customer's absence.
        if (stage != 30) {
            QCOMPARE(refusal([&] { campaign.returnCampaignSettings(stage); }), expected);
            QCOMPARE(refusal([&] { campaign.returnCampaignCustomers(stage); }), expected);
            QCOMPARE(refusal([&] { campaign.prepareReturnCampaignMessage(1, stage); }), expected);
        }
    }

    void messageIsPreparedOpenedAndConfirmed() {
        PinnedClock clock(kNow);
        MoneyFixture f;
        AppDatabase& store = f.store();
        f.setting("return_campaign_message_30", "{name} جان، {name}!");
        f.setting("return_campaign_discount_30", "10");
        // Persian digits with spaces: the prepared row must carry the number as "09121234567".
        const qint64 sara = dueCustomer(f, "Sara", "۰۹۱۲ ۱۲۳ ۴۵۶۷");
        const qint64 staff = f.staff("Lale");
        // A coupon never takes the text of an existing code, whatever its state.
        f.db().execute("INSERT INTO discount_codes(code, active) VALUES ('BACK-0000000000000001', 0)");
        // The byte source counts up in its last byte, which makes coupons predictable. The first
        // draw ends in 01 and meets the code inserted above, so the campaign draws again and gets
        // 02. The counter is captured by reference and therefore has to outlive the campaign.
        quint8 next = 1;
        ReturnCampaign campaign(store, [&next](int count) {
            QByteArray bytes(count, '\0');
            bytes[count - 1] = char(next++);
            return bytes;
        });

        const Row prepared = campaign.prepareReturnCampaignMessage(sara, 30);
        const QString coupon = "BACK-0000000000000002";
        // The whole row is compared. The id is taken from the row itself because the database
        // picks it, and created_at is the pinned now. Both {name} marks are replaced, and the
        // coupon lines are added after the template's text.
        QCOMPARE(prepared,
                 Row::of({{"customer_id", sara},
                          {"inactive_days", 30},
                          {"discount_percent", 10},
                          {"phone", "09121234567"},
                          {"message_text",
                           "Sara جان، Sara!\nتخفیف ویژه بازگشت شما: 10٪\nکد اختصاصی شما: " + coupon +
                               "\nیکبارمصرف، ویژه شما، تا ۳۰ روز پس از ارسال. هنگام پرداخت "
                               "کد را اعلام کنید."},
                          {"coupon_code", coupon},
                          {"created_at", "2025-03-31T12:00:00.000"},
                          {"id", rowInt(prepared, u"id")},
                          {"name", "Sara"}}));
        const qint64 id = rowInt(prepared, u"id");
        // The coupon already exists while the message is a draft, but inactive and without an
        // expiry date. The newest row is picked because the older code ending in 01 is in the
        // table too.
        QCOMPARE(rowTexts(f.db(),
                          "SELECT code, type, value, max_discount, expires_at, active FROM discount_codes "
                          "ORDER BY id DESC LIMIT 1"),
                 QStringList{"code=" + coupon +
                             "|type=percent|value=10.0|max_discount=0|expires_at=NULL|active=0"});
        // Made only after the preparation, since a reservation ahead of now would have taken Sara
        // off the list and the draft would have been refused. It does not stop the confirmation
        // below.
        const qint64 later = f.appointment(sara, staff, "2025-04-02T10:00:00.000", "reserved", 200000);
        const DiscountRequest use{
            .code = coupon, .amount = 200000, .appointmentId = later, .customerId = sara};
        QCOMPARE(PaymentLedger(store).validateDiscount(use),
                 std::nullopt);  // not before the message is confirmed
        // A draft is not pending; a message becomes so when it is opened.
        QCOMPARE(campaign.pendingReturnCampaignMessage(), std::nullopt);

        // The caller gives the opening time, here two hours before the pinned now. It later
        // becomes the message's sent_at and the start of the coupon's term, so 10:00 and not 12:00
        // is expected further down.
        const QDateTime opened(QDate(2025, 3, 31), QTime(10, 0));
        campaign.openReturnCampaignMessage(id, opened);
        campaign.openReturnCampaignMessage(id, opened.addSecs(60));  // already opened: unchanged
        QCOMPARE(rowText(*campaign.pendingReturnCampaignMessage(), u"opened_at"),
                 QString("2025-03-31T10:00:00.000"));
        QCOMPARE(rowText(*campaign.pendingReturnCampaignMessage(), u"name"), QString("Sara"));
        // One opened message blocks preparing for any customer, not just its own. Nika is created
        // inside the call before the refusal, so she stays in the database and is found in the
        // stage 30 list later.
        QCOMPARE(refusal([&] { campaign.prepareReturnCampaignMessage(dueCustomer(f, "Nika"), 30); }),
                 QString("Bad state: ابتدا نتیجه پیام قبلی را ثبت کنید."));
        // The two codes are the one inserted by hand and Sara's; the refused attempt left no
        // coupon behind.
        QCOMPARE(f.db().rawQueryValue("SELECT COUNT(*) FROM discount_codes").toInt(), 2);

        // Confirming does three things that are checked below: it writes the message row, links
        // the dispatch to it and activates the coupon with an expiry date.
        campaign.finishReturnCampaignMessage(id, true);
        QCOMPARE(rowTexts(f.db(), "SELECT status, message_id FROM return_campaign_dispatches"),
                 QStringList{"status=confirmed|message_id=1"});
        const Rows messages = f.db().rawQuery("SELECT * FROM return_campaign_messages");
        QCOMPARE(messages, (Rows{Row::of({{"id", 1},
                                          {"customer_id", sara},
                                          {"inactive_days", 30},
                                          {"sent_at", "2025-03-31T10:00:00.000"},
                                          {"discount_percent", 10},
                                          {"message_text", prepared.value(u"message_text")}})}));
        QCOMPARE(campaign.returnCampaignLastMessages().value(sara), messages.first());
        // Usable for 30 × 24 hours from the opening, by its customer only.
        QCOMPARE(
            rowTexts(f.db(), "SELECT active, expires_at FROM discount_codes WHERE code = '" + coupon + "'"),
            QStringList{"active=1|expires_at=2025-04-30T10:00:00.000"});
        // The same request that gave nothing before the confirmation now passes: 10 percent of
        // 200000 is 20000.
        QCOMPARE(rowInt(*PaymentLedger(store).validateDiscount(use), u"discount_amount"), 20000);
        QCOMPARE(campaign.pendingReturnCampaignMessage(), std::nullopt);

        // Final: nothing changes it any more.
        campaign.finishReturnCampaignMessage(id, false);
        campaign.openReturnCampaignMessage(id, kNow);
        // Both late calls return without an error and leave the row as it was, so a repeated call
        // does no harm to a confirmed message.
        QCOMPARE(rowTexts(f.db(), "SELECT status, opened_at FROM return_campaign_dispatches WHERE id = 1"),
                 QStringList{"status=confirmed|opened_at=2025-03-31T10:00:00.000"});
        // The customer left stage 30 for this absence but waits for stage 60 later.
        QCOMPARE(campaign.returnCampaignCustomers(30).size(), 1);  // only Nika
        {
            // 30 April less 60 days is 1 March, the day of the last visit. The reservation of 2
            // April has passed by then without becoming a done visit, and the stage 30 message
            // does not count for stage 60. Nika is due for the same day, and Sara comes first as
            // the earlier made customer.
            PinnedClock later60(QDateTime(QDate(2025, 4, 30), QTime(12, 0)));
            QCOMPARE(rowInt(campaign.returnCampaignCustomers(60).first(), u"id"), sara);
        }
    }

    void couponsAreSecureAndDistinct() {
        PinnedClock clock(kNow);
        MoneyFixture f;
        f.setting("return_campaign_discount_30", "5");
        const qint64 sara = dueCustomer(f);
        // No byte source is passed, so the campaign uses its own. The test can therefore check
        // only the form of the codes and that two of them differ.
        ReturnCampaign campaign(f.store());
        // A draft blocks nothing, so the same customer can be prepared twice.
        const QString first = rowText(campaign.prepareReturnCampaignMessage(sara, 30), u"coupon_code");
        const QString second = rowText(campaign.prepareReturnCampaignMessage(sara, 30), u"coupon_code");
        const QRegularExpression form("^BACK-[0-9A-F]{16}$");
        QVERIFY2(form.match(first).hasMatch(), qPrintable(first));
        QVERIFY2(form.match(second).hasMatch(), qPrintable(second));
        QVERIFY(first != second);
    }

    void stageWithoutDiscountHasNoCoupon() {
        PinnedClock clock(kNow);
        MoneyFixture f;
        f.setting("return_campaign_message_30", "بدون نام");
        // No discount is set, so the stage has 0 percent. The text must then equal the template,
        // with no coupon lines added, and neither the dispatch nor the code table may hold a
        // coupon.
        const Row prepared = ReturnCampaign(f.store()).prepareReturnCampaignMessage(dueCustomer(f), 30);
        QCOMPARE(prepared.value(u"message_text"), QVariant("بدون نام"));
        QVERIFY(prepared.value(u"coupon_code").isNull());
        QCOMPARE(rowTexts(f.db(), "SELECT coupon_code, status FROM return_campaign_dispatches"),
                 QStringList{"coupon_code=NULL|status=draft"});
        QCOMPARE(f.db().rawQueryValue("SELECT COUNT(*) FROM discount_codes").toInt(), 0);
    }

    void preparationRefusals() {
        PinnedClock clock(kNow);
        MoneyFixture f;
        ReturnCampaign campaign(f.store());
        const qint64 recent = f.customer("Recent", "09121234567");
        // 20 March is 11 days before now, far too recent for stage 30.
        f.appointment(recent, f.staff("Mina"), "2025-03-20T10:00:00.000", "done", 1);
        QCOMPARE(refusal([&] { campaign.prepareReturnCampaignMessage(recent, 30); }),
                 QString("Bad state: مشتری دیگر نیازمند پیگیری این مرحله نیست."));
        QCOMPARE(refusal([&] {
                     // This customer is due, so the phone number alone is the reason for the
                     // refusal: a landline cannot receive the text.
                     campaign.prepareReturnCampaignMessage(dueCustomer(f, "Landline", "021 1234 5678"), 30);
                 }),
                 QString("FormatException: شماره موبایل معتبر ایران وارد کنید؛ مانند ۰۹۱۲۱۲۳۴۵۶۷."));
        // Both refusals come before anything is kept, so no draft remains.
        QCOMPARE(f.db().rawQueryValue("SELECT COUNT(*) FROM return_campaign_dispatches").toInt(), 0);
    }

    void finishingRefusals_data() {
        // The setup word steers the steps in the test below. The status is that of the dispatch
        // prepared there, which for "unknown" is not the one asked for and so stays a draft.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("statusAfter");
        QTest::newRow("unknown dispatch") << "unknown"
                                          << "Bad state: پیام پیدا نشد."
                                          << "draft";
        QTest::newRow("sent but never opened") << "draft"
                                               << "Bad state: برنامه پیامک برای این پیام باز نشده است."
                                               << "draft";
        // Opening accepts a moment 60 seconds ahead of now; the time is judged when the message is
        // confirmed.
        QTest::newRow("opened in the future") << "future"
                                              << "Invalid argument(s): زمان پیام معتبر نیست."
                                              << "opened";
        QTest::newRow("already messaged in this absence")
            << "messaged"
            << "Bad state: پیام این مرحله برای این دوره عدم مراجعه قبلاً ثبت شده است."
            << "opened";
        QTest::newRow("no completed visit any more")
            << "novisit"
            << "Bad state: سابقه مراجعه انجامشده برای این مشتری پیدا نشد."
            << "opened";
    }

    void finishingRefusals() {
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        QFETCH(QString, statusAfter);
        PinnedClock clock(kNow);
        MoneyFixture f;
        f.setting("return_campaign_discount_30", "10");
        ReturnCampaign campaign(f.store());
        const qint64 sara = dueCustomer(f);
        const qint64 id = rowInt(campaign.prepareReturnCampaignMessage(sara, 30), u"id");
        // Opening is left out for "draft", where its absence is the point, and for "unknown",
        // whose real dispatch is not to be touched.
        if (setup != "draft" && setup != "unknown") {
            campaign.openReturnCampaignMessage(id, setup == "future" ? kNow.addSecs(60) : kNow.addSecs(-60));
        }
        // These changes must come after the preparation, which would itself refuse a customer
        // already messaged or without a done visit. They show that confirming checks both again,
        // as things may change while a message is open.
        if (setup == "messaged") {
            insertMessage(f.db(), sara, 30, "2025-03-10T10:00:00.000");
        } else if (setup == "novisit") {
            f.db().execute("UPDATE appointments SET status = 'cancelled'");
        }
        // Only one dispatch exists, so the next id belongs to none.
        QCOMPARE(
            refusal([&] { campaign.finishReturnCampaignMessage(setup == "unknown" ? id + 1 : id, true); }),
            expected);
        QCOMPARE(dispatchStatus(f, id), statusAfter);
        // A refused confirmation must change nothing: the coupon, the only code in the table,
        // stays inactive, and the only message is the one the "messaged" case put in itself.
        QCOMPARE(f.db().rawQueryValue("SELECT active FROM discount_codes").toInt(), 0);
        QCOMPARE(f.db().rawQueryValue("SELECT COUNT(*) FROM return_campaign_messages").toInt(),
                 setup == "messaged" ? 1 : 0);

        // Not sent: cancelled for good, from draft or opened; the coupon is never activated.
        if (setup != "unknown") {
            // Cancelling does not run the checks that refused the confirmation, so a message that
            // can no longer be confirmed can still be closed.
            campaign.finishReturnCampaignMessage(id, false);
            QCOMPARE(dispatchStatus(f, id), QString("cancelled"));
            campaign.openReturnCampaignMessage(id, kNow);
            QCOMPARE(dispatchStatus(f, id), QString("cancelled"));
            QCOMPARE(f.db().rawQueryValue("SELECT active FROM discount_codes").toInt(), 0);
        }
    }

    void report() {
        PinnedClock clock(kNow);
        MoneyFixture f;
        const qint64 staff = f.staff("Mina");
        const qint64 renter = f.staff("Renter", "rent");
        const qint64 back = f.customer("Back");
        insertMessage(f.db(), back, 30, "2025-03-05T10:00:00.000");
        const qint64 before = f.appointment(back, staff, "2025-03-01T10:00:00.000", "done", 50000);
        f.servicePayment(back, before, 50000, "2025-03-06T10:00:00.000");  // visit before the message
        const qint64 returned = f.appointment(back, staff, "2025-03-10T10:00:00.000", "done", 150000);
        f.servicePayment(back, returned, 20000, "2025-03-04T10:00:00.000");  // paid before the message
        f.servicePayment(back, returned, 100000, "2025-03-10T11:00:00.000");
        f.servicePayment(back, returned, 30000, "2025-04-10T11:00:00.000");  // not yet paid as of now
        // Staff paid for by chair rent: the payment is after the message and before now, yet these
        // 70000 must stay out of the revenue.
        f.servicePayment(back, f.appointment(back, renter, "2025-03-11T10:00:00.000", "done", 70000), 70000,
                         "2025-03-11T11:00:00.000");
        const qint64 quiet = f.customer("Quiet");
        insertMessage(f.db(), quiet, 60, "2025-03-20T10:00:00.000");
        f.appointment(quiet, staff, "2025-04-02T10:00:00.000", "done", 1);  // after now
        insertMessage(f.db(), f.customer("Future"), 30, "2025-04-05T10:00:00.000");

        // Sent is 2, as the message of 5 April is still to come. Returned counts customers, so
        // Back's two later visits make 1, and Quiet's visit lies after now. Of Back's payments
        // only 100000 remains: 50000 is for the visit before the message, 20000 was paid before
        // it, 30000 is paid in April and 70000 is chair rent.
        QCOMPARE(ReturnCampaign(f.store()).returnCampaignReport(),
                 Row::of({{"sent", 2}, {"returned", 1}, {"revenue", 100000}}));
    }

    // Each case seeds messages ("customer sent_at"), visits ("label customer staff start_at status")
    // and payments ("visit payer amount paid_at [source]"); staff "Renter" works for chair rent, a
    // payer "-" is none. Times are on March 2025 (now is the 31st at noon); the report must equal the
    // figures read straight from their definition.
    void reportFollowsTheFirstMessage_data() {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("visits");
        QTest::addColumn<QStringList>("payments");
        QTest::addColumn<QString>("expected");  // sent|returned|revenue
        QTest::newRow("message after all visits")
            << QStringList{"A 03-20T10:00"} << QStringList{"v A Mina 03-01T10:00 done"}
            << QStringList{"v A 50000 03-21T10:00"} << "1|0|0";
        // The 50000 is paid after the message but for a visit before it, so the date of payment
        // alone does not earn revenue.
        QTest::newRow("visits before and after the message")
            << QStringList{"A 03-05T10:00"}
            << QStringList{"v1 A Mina 03-01T10:00 done", "v2 A Mina 03-10T10:00 done"}
            << QStringList{"v1 A 50000 03-06T10:00", "v2 A 100000 03-10T11:00"} << "1|1|100000";
        // Both customers returned after their earliest messages, of 5 and 2 March; judged by their
        // latest, of 25 and 12 March, neither would have. Revenue is 70000 + 30000, without the
        // 1000 paid before B's first message.
        QTest::newRow("several messages, the earliest counts")
            << QStringList{"A 03-25T10:00", "A 03-05T10:00", "A 03-15T10:00", "B 03-12T10:00",
                           "B 03-02T10:00"}
            << QStringList{"a A Mina 03-10T10:00 done", "b B Mina 03-08T10:00 done"}
            << QStringList{"a A 70000 03-10T11:00", "b B 30000 03-09T10:00", "b B 1000 03-01T10:00"}
            << "5|2|100000";
        // The limit is inclusive for payments: 5000 paid at exactly 10:00 counts, 7000 paid a
        // minute earlier does not.
        QTest::newRow("payments before and at the message")
            << QStringList{"A 03-05T10:00"} << QStringList{"v A Mina 03-10T10:00 done"}
            << QStringList{"v A 20000 03-04T10:00", "v A 5000 03-05T10:00", "v A 7000 03-05T09:59"}
            << "1|1|5000";
        // The payer must be the visit's customer. B's 40000 for A's visit is dropped, and so is
        // the 3000 without a payer, as NULL equals nothing in the join.
        QTest::newRow("payments of another customer or of none")
            << QStringList{"A 03-05T10:00", "B 03-01T10:00"} << QStringList{"v A Mina 03-10T10:00 done"}
            << QStringList{"v B 40000 03-10T11:00", "v - 3000 03-10T11:00", "v A 10000 03-10T12:00"}
            << "2|1|10000";
        QTest::newRow("cancelled and missed appointments")
            << QStringList{"A 03-05T10:00", "B 03-05T10:00"}
            << QStringList{"c A Mina 03-10T10:00 cancelled", "n B Mina 03-11T10:00 no_show",
                           "r B Mina 03-12T10:00 reserved"}
            << QStringList{"c A 50000 03-10T11:00", "n B 20000 03-11T11:00"} << "2|0|0";
        // A visit at the very moment of the message is no return, so A's 9000 is left out. Now
        // itself is included: B's visit and 4000 at 12:00 count, the 2000 a minute later does not.
        QTest::newRow("a visit at the message's moment and one at now")
            << QStringList{"A 03-10T10:00", "B 03-05T10:00"}
            << QStringList{"a A Mina 03-10T10:00 done", "b B Mina 03-31T12:00 done"}
            << QStringList{"a A 9000 03-10T11:00", "b B 4000 03-31T12:00", "b B 2000 03-31T12:01"}
            << "2|1|4000";
        // The definition query has no condition on chair rent, so it relies on salon_payments to
        // leave the 60000 out. The 8000 falls to the source type, which leaves 500.
        QTest::newRow("chair rent and packages earn no campaign revenue")
            << QStringList{"A 03-05T10:00"}
            << QStringList{"r A Renter 03-10T10:00 done", "v A Mina 03-12T10:00 done"}
            << QStringList{"r A 60000 03-10T11:00", "v A 8000 03-12T11:00 package", "v A 500 03-12T12:00"}
            << "1|1|500";
        // B has one message in the past and one to come: only the first is counted as sent, and
        // B's March visit still makes a return worth 2000.
        QTest::newRow("messages still to come")
            << QStringList{"A 04-05T10:00", "B 04-05T10:00", "B 03-05T10:00"}
            << QStringList{"a A Mina 04-06T10:00 done", "b B Mina 03-10T10:00 done",
                           "c B Mina 04-06T10:00 done"}
            << QStringList{"a A 1000 04-06T11:00", "b B 2000 03-10T11:00", "b B 3000 04-06T11:00"}
            << "1|1|2000";
    }

    void reportFollowsTheFirstMessage() {
        QFETCH(QStringList, messages);
        QFETCH(QStringList, visits);
        QFETCH(QStringList, payments);
        QFETCH(QString, expected);
        PinnedClock clock(kNow);
        MoneyFixture f;
        const auto time = [](const QString& monthDay) { return "2025-" + monthDay + ":00.000"; };
        // One table holds staff, customers and visits by label, so a visit's label must differ
        // from the other names; the rows use small letters for visits and capitals for customers.
        // A repeated label would replace the earlier id.
        QHash<QString, qint64> ids{{"Mina", f.staff("Mina")}, {"Renter", f.staff("Renter", "rent")}};
        // Creates a customer at the first mention, so the rows need no list of customers, and one
        // who only gets a message exists as well.
        const auto customer = [&](const QString& name) {
            if (!ids.contains(name)) {
                ids.insert(name, f.customer(name));
            }
            return ids.value(name);
        };
        for (const QString& message : messages) {
            const QStringList part = message.split(' ');
            insertMessage(f.db(), customer(part[0]), 30, time(part[1]));
        }
        for (const QString& visit : visits) {
            const QStringList part = visit.split(' ');
            // Visits must be made before the payments, which find them by label; a label not in
            // the table would give id 0.
            ids.insert(part[0],
                       f.appointment(customer(part[1]), ids.value(part[2]), time(part[3]), part[4], 1));
        }
        for (const QString& payment : payments) {
            const QStringList part = payment.split(' ');
            const qint64 visit = ids.value(part[0]);
            // Inserted directly because the rows need payments without a customer and of other
            // source types. The fifth word is optional and defaults to "service".
            f.db().rawInsert(
                "INSERT INTO payments(customer_id, appointment_id, amount, paid_at, source_type, "
                "source_id) VALUES (?, ?, ?, ?, ?, ?)",
                {part[1] == "-" ? QVariant() : QVariant(customer(part[1])), visit, part[2].toLongLong(),
                 time(part[3]), part.value(4, "service"), visit});
        }

        const Row report = ReturnCampaign(f.store()).returnCampaignReport();
        // The report is held against the definition and then against figures worked out by hand,
        // so that a mistake shared by both queries would still show.
        QCOMPARE(report, reportByDefinition(f.db()));
        QCOMPARE(
            QStringList({rowText(report, u"sent"), rowText(report, u"returned"), rowText(report, u"revenue")})
                .join('|'),
            expected);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included here, after the
// class is complete.
VYR_TEST_MAIN(TestReturnCampaign)
#include "tst_return_campaign.moc"
