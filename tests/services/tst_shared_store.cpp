/*
 * Runs the shared account's store against a fake server and follows each write by the road it
 * takes: a command through the outbox, a plain SQL statement to "/database", or a request of the
 * web session. The tests call the same data classes a local file would serve, then compare what
 * the caller got with what the fake received and applied. Because the server's database sits
 * behind the same fake, seeding and opening the store also leave requests there, so tests clear
 * the request list or open the store before the step they measure.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QtConcurrent>
#include <QtTest>
#include <functional>

#include "core/app_error.h"
#include "core/iso_time.h"
#include "core/money_limit.h"
#include "data/app_database.h"
#include "data/appointments.h"
#include "data/booking_import.h"
#include "data/catalogue.h"
#include "data/customers.h"
#include "data/payments.h"
#include "data/settings.h"
#include "data/sql/sql_database.h"
#include "data/staff_records.h"
#include "platform/native_channel.h"
#include "screens/customers/shared_customer_editor.h"
#include "services/mode_context.h"
#include "services/shared/remote_database_factory.h"
#include "services/shared/web_session.h"
#include "support/money_fixture.h"
#include "support/shared_account_fixture.h"
#include "support/test_main.h"
#include "support/test_waits.h"

using namespace Qt::StringLiterals;

namespace {

using Write = std::function<qint64(AppDatabase&)>;

// A local time without a zone; the expected command data writes it with isoLocalText.
const QDateTime kStart(QDate(2026, 3, 1), QTime(10, 0));
const std::string kEpoch(32, 'e');

// The time of payment comes from the clock and cannot be compared with a fixed text. The data is
// taken by value, so the applied command stays whole, and erasing does nothing for commands that
// have no such key.
Json withoutPaidAt(Json data) {
    data.erase("paid_at");
    return data;
}

// The statements sent to the server's database that write, as sent.
QStringList writesSent(FakeSharedAccountApi& api) {
    // Looks only at the first word of each statement. Reads and transaction statements such as
    // COMMIT are therefore left out, and a statement is listed at most once.
    QStringList writes;
    for (const FakeRequest& request : api.requests("/database")) {
        // Arguments travel in an encoded form and have to be decoded before the SQL is read.
        const Json arguments =
            RemoteDatabaseFactory::decode(request.json->value("arguments", Json::object()));
        const QString sql = toQString(arguments.value("sql", "")).trimmed();
        for (const char* verb : {"INSERT", "UPDATE", "DELETE", "REPLACE"}) {
            if (sql.startsWith(QLatin1String(verb), Qt::CaseInsensitive)) {
                writes << sql;
            }
        }
    }
    return writes;
}

// Work a swap of the session comes in the middle of: begun before the swap, the call it returns ends
// it afterwards and gives its outcome (an empty call: it could not begin).
using Finish = std::function<QString()>;
using Begin = std::function<Finish(SharedModeRig&)>;

// A write of the store on a pool thread, ended by its answer.
Begin onPool(std::function<QString(AppDatabase&)> write) {
    // The store is fetched and the write started before the function returns, that is, before the
    // swap. Only waiting for the result is left to the returned call.
    return [write](SharedModeRig& rig) -> Finish {
        AppDatabase& store = rig.context.store();
        QFuture<QString> writing = QtConcurrent::run([&store, write] { return write(store); });
        return [writing] {
            // qWaitFor keeps the event loop running while the pool thread waits, so work that
            // needs this thread can go on. After the time limit the row fails with a word instead
            // of hanging.
            return QTest::qWaitFor([&] { return writing.isFinished(); }, kWaitMs) ? writing.result()
                                                                                  : u"unanswered"_s;
        };
    };
}

// The shared customer editor, open on its record; its save of a new name ends it: the name saved, or
// the editor's message.
Finish openCustomerEditor(SharedModeRig& rig) {
    // The record has to be in place before the editor is made, since the editor asks for it on
    // opening.
    rig.account.api.answerPost(
        "/commands/customer",
        Json{{"result", {{"record", {{"id", 5}, {"name", "Sara"}}}, {"etag", "etag-1"}, {"epoch", kEpoch}}}});
    // Shared ownership, because the returned call is a std::function, whose captures must be
    // copyable, and because the editor has to live on until that call has run.
    auto editor = std::make_shared<SharedCustomerEditor>(5, nullptr);
    auto* name = editor->findChild<QLineEdit*>("customerName");
    // The name field is enabled once the record has loaded. Typing earlier would not test an
    // editor that already holds a record.
    if (!QTest::qWaitFor([&] { return name->isEnabled(); }, kWaitMs)) {
        // An empty call tells the test that the work never began, and its QVERIFY on the call
        // fails there.
        return {};
    }
    name->setText("Sara Ahmadi");
    return [editor] {
        editor->findChild<QPushButton*>("saveButton")->click();
        if (!QTest::qWaitFor([&] { return !editor->isBusy(); }, kWaitMs)) {
            return u"still saving"_s;
        }
        // Without a saved customer the message is returned, so a failed save shows its reason in
        // the comparison.
        return editor->savedCustomer() ? editor->savedCustomer()->name() : editor->message();
    };
}

}  // namespace

// The writes the server checks and applies go through the outbox as one command each; the rest of
// the shared store's requests go to the web session.
class SharedStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_rig = std::make_unique<SharedModeRig>();
        m_rig->signIn(Json{{"authenticated", true}, {"phone", "09121234567"}, {"storage_epoch", kEpoch}});
    }
    void cleanup() { m_rig.reset(); }

    // Each row gives a write, the operation it must become and the exact data of the command. The
    // data is compared as text, so the order of the keys matters; the time of payment is left out.
    void writeIsOneCommandReplayedAfterALostAnswer_data() {
        QTest::addColumn<Write>("write");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("data");

        QTest::newRow("appointment")
            << Write([](AppDatabase& db) {
                   // The service's title, price and length go along as a snapshot beside its id 9.
                   // The end is the start plus 45 * 60 seconds, so 10:00 to 10:45.
                   const SalonService service("کوتاهی مو", "مو", 350000, 45, true, 9);
                   return AppointmentBook(db).addAppointment(4, 2, service, kStart, kStart.addSecs(45 * 60),
                                                             "Sara's note");
               })
            << "appointment.create"
            << QByteArray::fromStdString(
                   Json({{"customer_id", 4},
                         {"staff_id", 2},
                         {"service_id", 9},
                         {"service_snapshot",
                          {{"title", "کوتاهی مو"}, {"price", 350000}, {"duration_minutes", 45}}},
                         {"start_at", isoLocalText(kStart).toStdString()},
                         {"end_at", isoLocalText(kStart.addSecs(45 * 60)).toStdString()},
                         {"note", "Sara's note"},
                         {"working_hours", true}})
                       .dump());
        // payDebtItem gives back no id, so the row returns 0 and the test expects 0 for this
        // operation.
        QTest::newRow("debt payment") << Write([](AppDatabase& db) {
            PaymentLedger(db).payDebtItem(DebtPayment{.amount = 50000,
                                                      .appointmentId = 1,
                                                      .customerId = 1,
                                                      .method = "card",
                                                      .sourceType = "service",
                                                      .sourceId = 1});
            return qint64(0);
        }) << "payment.add"
                                      << QByteArray::fromStdString(Json({{"customer_id", 1},
                                                                         {"appointment_id", 1},
                                                                         {"amount", 50000},
                                                                         {"method", "card"},
                                                                         {"note", "تسویه بدهی خدمت"},
                                                                         {"source_type", "service"},
                                                                         {"source_id", 1}})
                                                                       .dump());
        QTest::newRow("package sale")
            << Write([](AppDatabase& db) {
                   // The quote is what the customer was shown. It has to reach the server
                   // unchanged, next to the 100000 paid now out of 900000.
                   return Catalogue(db).sellPackage(PackageSale{
                       .customerId = 4,
                       .packageId = 3,
                       .method = "cash",
                       .paidNow = 100000,
                       .quote = Row::of({{"title", "عروس"}, {"price", 900000}, {"validity_days", 30}})});
               })
            << "package.sell"
            << QByteArray::fromStdString(
                   Json({{"customer_id", 4},
                         {"package_id", 3},
                         {"quote", {{"title", "عروس"}, {"price", 900000}, {"validity_days", 30}}},
                         {"paid_now", 100000},
                         {"method", "cash"}})
                       .dump());
    }

    void writeIsOneCommandReplayedAfterALostAnswer() {
        QFETCH(Write, write);
        QFETCH(QString, operation);
        QFETCH(QByteArray, data);
        const bool returnsId = operation != "payment.add";
        AppDatabase& store = m_rig->context.store();
        {
            // The debt the payment goes towards, on the server (ids 1): the store reads what it still owes.
            const std::shared_ptr<SqlDatabase> database = store.database();
            // Seeding writes straight to the server's database. Those statements would show up as
            // writes of the store, so the requests are cleared right after.
            MoneySeed seed(*database);
            seed.appointment(seed.customer("Sara"), seed.staff("Nazi"), "2026-02-01T10:00:00.000", "done",
                             100000);
        }
        m_rig->account.api.web().clearRequests();

        const qint64 first = write(store);
        QCOMPARE(first, returnsId ? 1 : 0);
        QList<FakeSharedAccountApi::Applied> applied = m_rig->account.api.appliedCommands();
        QCOMPARE(applied.size(), 1);
        QCOMPARE(applied[0].operation, operation);
        QCOMPARE(QByteArray::fromStdString(withoutPaidAt(applied[0].data).dump()), data);
        if (operation == "payment.add") {
            const QString paidAt = toQString(applied[0].data.at("paid_at").get<std::string>());
            // Reading the time and writing it again gives the same text only if it was sent in the
            // local ISO form.
            QCOMPARE(isoLocalText(parseIsoDateTime(paidAt)), paidAt);
        }
        // Nothing was written by the store itself.
        QCOMPARE(writesSent(m_rig->account.api), QStringList());

        // From here the same write is made twice. The first is applied but its answer is lost, so
        // it throws; the second repeats the stored request.
        m_rig->account.api.dropNextCommandAnswer();
        QVERIFY_THROWS_EXCEPTION(AppError, write(store));
        const qint64 replayed = write(store);
        // The first write took id 1 and the lost one took 2. The replay must report 2 as well; a 3
        // would mean a second record.
        QCOMPARE(replayed, returnsId ? 2 : 0);
        applied = m_rig->account.api.appliedCommands();
        QCOMPARE(applied.size(), 2);
        const QList<FakeRequest> sent = m_rig->account.api.requests("/commands");
        QCOMPARE(sent.size(), 3);
        // Three requests but two applied commands: the last two share one id, and the server
        // applies an id once.
        QCOMPARE(sent[2].json->at("request_id"), sent[1].json->at("request_id"));
    }

    // The server carries out a write and the kept-alive connection it came on closes without an answer:
    // the write reached the server once, is said to be not yet confirmed, and nothing below the store
    // sends it again.
    void lostAnswerOfAWriteIsNeitherSentAgainNorHidden_data() {
        QTest::addColumn<QString>("dropped");
        QTest::newRow("insert") << "INSERT";
        QTest::newRow("COMMIT") << "COMMIT";
    }

    void lostAnswerOfAWriteIsNeitherSentAgainNorHidden() {
        QFETCH(QString, dropped);
        AppDatabase& store = m_rig->context.store();
        CustomerStore customers(store);
        const Customer lost("Lost Insert", "09121110000", "");
        // Without an earlier request the write would come on a new connection. The case at hand is
        // a reused one, where a network layer may quietly send a request again when the connection
        // closes.
        QVERIFY(customers.customers().isEmpty());  // the store is open: later requests reuse connections
        m_rig->account.api.web().clearRequests();

        // Applies to the next statement of this kind: the server carries it out, then closes the
        // connection instead of answering.
        m_rig->account.api.dropAnswerAfter(dropped);
        QString error;
        try {
            if (dropped == "INSERT") {
                customers.addCustomer(lost);
            } else {
                // The COMMIT row needs an explicit transaction, so that the lost answer is the one
                // to the commit and not to the insert. The id is removed to let the database
                // assign it.
                Row row = lost.toMap();
                row.remove(u"id");
                store.database()->transaction([&](SqlExecutor& txn) { txn.insert(u"customers"_s, row); });
            }
        } catch (const AppError& failure) {
            error = failure.text();
        }

        QCOMPARE(error,
                 u"Bad state: نتیجهٔ ذخیره هنوز تأیید نشده است و ممکن است ثبت شده باشد؛ آن را دوباره "
                 u"ثبت نکنید و پس از برقراری ارتباط، فهرست را بررسی کنید."_s);
        QList<FakeRequest> sent = m_rig->account.api.requests("/database");
        // Keeps only the statements of the kind whose answer was dropped, so that a repeat of it
        // would raise the count above 1.
        sent.removeIf([&](const FakeRequest& request) {
            const Json arguments = request.json->value("arguments", Json::object());
            return !toQString(arguments.value("sql", "")).startsWith(dropped, Qt::CaseInsensitive);
        });
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent[0].reusedConnection);
        // The write did land, exactly once, although the caller was told it is unconfirmed. This
        // is why the message asks the user to look at the list rather than save again.
        QCOMPARE(store.database()->rawQueryValue(u"SELECT COUNT(*) FROM customers WHERE name = ?"_s,
                                                 {lost.name()}),
                 QVariant(1));
    }

    void snapshotComesFromTheServer_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("snapshot") << QByteArray(R"({"snapshot":{"services":[{"id":1}],"staff":[]}})")
                                  << R"({"services":[{"id":1}],"staff":[]})";
        // The key is there, but it holds a list where an object is expected, and this must end in
        // an error rather than pass as an empty snapshot.
        QTest::newRow("no snapshot") << QByteArray(R"({"snapshot":[]})")
                                     << "پاسخ سرور اطلاعات رزرو آنلاین را نیاورده است.";
    }

    void snapshotComesFromTheServer() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, outcome);
        m_rig->account.api.answerPost("/booking/snapshot", Json::parse(reply.toStdString()));
        QString got;
        try {
            got = toQString(BookingImport(m_rig->context.store()).onlineBookingSnapshot().dump());
        } catch (const AppError& error) {
            // This takes the bare message, while the tests that use text() expect a prefix such as
            // "Bad state: " before it.
            got = error.message();
        }
        QCOMPARE(got, outcome);
        const QList<FakeRequest> sent = m_rig->account.api.requests("/booking/snapshot");
        QCOMPARE(sent.size(), 1);
        // The whole body is compared, so a field added to this request has to be added here too.
        QCOMPARE(sent[0].json->dump(), std::string(R"({"sync_protocol":2})"));
    }

    // The shared account refuses what the local file refuses, in the same words, and writes nothing:
    // a value out of its bound before any request, a missing row on the server's own rows.
    void refusalsAreTheLocalOnes_data() {
        QTest::addColumn<std::function<void(AppDatabase&)>>("write");
        QTest::addColumn<QString>("error");
        QTest::newRow("booking price") << std::function<void(AppDatabase&)>([](AppDatabase& db) {
            // One above the limit of a thousand billion that the message names, so the smallest
            // whole amount that must be refused.
            const SalonService service("عروس", "مو", 1'000'000'000'001, 60, true, 9);
            AppointmentBook(db).addAppointment(4, 2, service, kStart, kStart.addSecs(3600), "");
        }) << "Invalid argument(s): مبلغ نامعتبر است؛ هیچ مبلغی نمیتواند بیش از هزار میلیارد تومان باشد.";
        QTest::newRow("invalid booking time") << std::function<void(AppDatabase&)>([](AppDatabase& db) {
            const SalonService service("عروس", "مو", 1000, 60, true, 9);
            AppointmentBook(db).addAppointment(4, 2, service, QDateTime(), kStart, "");
        }) << "Invalid argument(s): تاریخ و زمان نامعتبر است.";
        // Both hours are out of range; the expected text is the one for the opening hour, so that
        // is the one reported first.
        QTest::newRow("opening at 25, closing at -3")
            << std::function<void(AppDatabase&)>(
                   [](AppDatabase& db) { SalonSettings(db).saveBusinessHours(25, -3, {}); })
            << "Invalid argument(s): " + QString::fromUtf16(kOpeningHour.refusal);
        // Id 77 is never created, so the refusal has to come from looking at the server's rows.
        // The same id serves the rows below.
        QTest::newRow("time off of a missing staff member")
            << std::function<void(AppDatabase&)>([](AppDatabase& db) {
                   StaffRoster(db).addStaffTimeOff(77, kStart, kStart.addSecs(3600), "");
               })
            << "Bad state: پرسنل پیدا نشد.";
        QTest::newRow("notes of a missing customer")
            << std::function<void(AppDatabase&)>(
                   [](AppDatabase& db) { CustomerStore(db).saveCustomerCrmProfile(77, {}); })
            << "Bad state: مشتری پیدا نشد.";
        QTest::newRow("reminder of a missing appointment")
            << std::function<void(AppDatabase&)>(
                   [](AppDatabase& db) { AppointmentBook(db).addReminder(77, kStart); })
            << "Bad state: نوبت پیدا نشد.";
        // Appointment 77 does not exist and so owes nothing, which makes 50000 more than what is
        // left to pay.
        QTest::newRow("payment above what a debt owes")
            << std::function<void(AppDatabase&)>([](AppDatabase& db) {
                   PaymentLedger(db).payDebtItem(
                       DebtPayment{.amount = 50000, .appointmentId = 77, .customerId = 4, .sourceId = 77});
               })
            << "Bad state: مبلغ پرداخت از مانده بدهی بیشتر است؛ مانده را دوباره ببینید.";
    }

    void refusalsAreTheLocalOnes() {
        QFETCH(std::function<void(AppDatabase&)>, write);
        QFETCH(QString, error);
        QVERIFY(CustomerStore(m_rig->context.store()).customers().isEmpty());  // opened: its own writes done
        m_rig->account.api.web().clearRequests();
        QString got;
        try {
            // If the write does not throw, the text stays empty and the comparison below fails.
            write(m_rig->context.store());
        } catch (const AppError& e) {
            got = e.text();
        }
        QCOMPARE(got, error);
        QVERIFY(m_rig->account.api.appliedCommands().isEmpty());
        // Both roads are checked: no command was applied and no writing statement was sent. A
        // refusal that came after a partial write would show up here.
        QCOMPARE(writesSent(m_rig->account.api), QStringList());
    }

    // The session is swapped while work that uses it is under way: a write waiting for the server's
    // answer, or a customer editor open before it saves. The work ends through the session and outbox
    // it began with (the editor's save goes where its record came from), and the swap waits for none
    // of it.
    void swapOfTheSessionFreesNothingAWriteUses_data() {
        QTest::addColumn<QString>("held");  // the request waiting while the swap comes; empty: none
        QTest::addColumn<Begin>("begin");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QStringList>("commands");
        // Seeding goes to "/database" and so passes while "/commands" is held. The request that
        // waits is the payment, which pays exactly the 50000 owed.
        QTest::newRow("command") << "/commands" << onPool([](AppDatabase& db) {
            const std::shared_ptr<SqlDatabase> database = db.database();
            MoneySeed seed(*database);
            const qint64 sara = seed.customer("Sara");
            const qint64 visit =
                seed.appointment(sara, seed.staff("Nazi"), "2026-02-01T10:00:00.000", "done", 50000);
            PaymentLedger(db).payDebtItem(
                DebtPayment{.amount = 50000, .appointmentId = visit, .customerId = sara, .sourceId = visit});
            return u"paid"_s;
        }) << "paid" << QStringList{"payment.add"};
        QTest::newRow("request") << "/booking/snapshot" << onPool([](AppDatabase& db) {
            return toQString(BookingImport(db).onlineBookingSnapshot().dump());
        }) << R"({"staff":[]})" << QStringList();
        // The held statement is the first one sent after the hold is set. The test opens the store
        // beforehand, so that this is the customer's own write and not part of opening.
        QTest::newRow("statement") << "/database" << onPool([](AppDatabase& db) {
            return QString::number(CustomerStore(db).addCustomer(Customer("Held", "09121110000", "")));
        }) << "1" << QStringList();
        // Nothing is held here. The swap falls between loading the record and pressing save, so
        // the save starts only after the session has been replaced.
        QTest::newRow("customer editor opened before")
            << QString() << Begin(openCustomerEditor) << "Sara Ahmadi" << QStringList{"customer.update"};
    }

    void swapOfTheSessionFreesNothingAWriteUses() {
        QFETCH(QString, held);
        QFETCH(Begin, begin);
        QFETCH(QString, outcome);
        QFETCH(QStringList, commands);
        FakeSharedAccountApi& api = m_rig->account.api;
        api.answerPost("/booking/snapshot", Json{{"snapshot", {{"staff", Json::array()}}}});
        QVERIFY(CustomerStore(m_rig->context.store()).customers().isEmpty());  // the store is open

        if (!held.isEmpty()) {
            // Set before the work begins, or its request could be answered before the swap.
            api.holdNext(held);
        }
        const Finish finish = begin(*m_rig);
        QVERIFY(finish);
        // Makes sure the request has reached the server, so the swap really falls in the middle of
        // the work.
        QVERIFY(held.isEmpty() || api.waitForHeld());
        // The held answer is released only after this call returns. A swap that waited for the
        // work to end would therefore block here.
        m_rig->context.setWebSession(
            std::make_unique<WebSession>(api.origin(), QStringLiteral("cloud"), m_rig->account.channel));
        if (!held.isEmpty()) {
            api.releaseHeld();
        }
        // Ends the work after the swap: waits for the pool thread, or presses save in the editor,
        // and compares what came of it.
        QCOMPARE(finish(), outcome);
        QStringList applied;
        for (const FakeSharedAccountApi::Applied& command : api.appliedCommands()) {
            applied << command.operation;
        }
        // Compares the whole list, so a command lost in the swap fails as well as one applied
        // twice. Rows whose work goes by statement or request expect an empty list.
        QCOMPARE(applied, commands);
    }

private:
    // Made anew for each row, so ids start at 1 and a swapped session does not reach the next row.
    std::unique_ptr<SharedModeRig> m_rig;
};

// The class with Q_OBJECT is defined in a source file, so its generated meta-object code has to be
// included below; Qt Test finds the test slots through it.
VYR_TEST_MAIN(SharedStoreTest)
#include "tst_shared_store.moc"
