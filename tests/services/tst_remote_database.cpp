/*
 * Exercises the database factory that sends statements to the shared-account server instead of a
 * local file. Each test row gets a new fixture with a fake server and a new factory whose waits
 * are recorded rather than slept. Statements go in either as raw method calls or through the
 * database and store classes above them; failures are armed on the fake just before the statement
 * meant to meet them. Results are then judged by the error text from errorOf, by the server's
 * request log as methodsOf prints it, and by the data left behind.
 */
#include <QtTest>

#include "core/app_error.h"
#include "core/clock.h"
#include "data/app_database.h"
#include "data/customers.h"
#include "data/sql/sql_database.h"
#include "data/sql/sqlite_database_factory.h"
#include "platform/native_channel.h"
#include "services/mode_context.h"
#include "services/shared/remote_database_factory.h"
#include "support/shared_account_fixture.h"
#include "support/test_main.h"

using namespace std::chrono_literals;

namespace {

// Makes a JSON binary value, which the library keeps distinct from a string; encode relies on that
// difference to know what needs wrapping.
Json bytes(const QByteArray& raw) {
    return Json::binary(std::vector<std::uint8_t>(raw.cbegin(), raw.cend()));
}

// Runs the work and gives the error as "text code X", or the text alone when the error has no
// code. An empty result means that nothing was thrown, so a row expecting QString() expects
// success. Exceptions other than AppError pass through.
QString errorOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const AppError& error) {
        return error.text() + (error.code().isEmpty() ? QString() : " code " + error.code());
    }
    return {};
}

// One line per request, such as "execute ROLLBACK", or just "openDatabase" when there is no SQL.
// Requests passed in must have a JSON body with "method" and "arguments", because both are read
// without a check.
QString methodsOf(const QList<FakeRequest>& requests) {
    QStringList methods;
    for (const FakeRequest& request : requests) {
        const Json& body = *request.json;
        const Json& arguments = body["arguments"];
        methods << QString::fromStdString(body["method"].get<std::string>()) +
                       (arguments.contains("sql") ? " " + QString::fromStdString(arguments["sql"].get<std::string>()) : "");
    }
    return methods.join('\n');
}

// The answer for a write that may or may not have been kept, hence its advice not to save again.
// It is compared as a whole, prefix included.
const QString kUnknown =
    "Bad state: نتیجهٔ ذخیره هنوز تأیید نشده است و ممکن است ثبت شده باشد؛ آن را دوباره ثبت نکنید و پس از "
    "برقراری ارتباط، فهرست را بررسی کنید.";

}  // namespace

class TestRemoteDatabase : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_rig = std::make_unique<SharedAccountFixture>();
        m_waits.clear();
        // The rig comes first because the factory works through its session. The callback notes
        // the length of a wait and returns at once, so the retry tests run without real delays.
        m_factory = std::make_shared<RemoteDatabaseFactory>(
            m_rig->session, [this](std::chrono::milliseconds wait) { m_waits << int(wait.count()); });
    }
    void cleanup() {
        // The factory goes before the rig that holds the session it was given.
        m_factory.reset();
        m_rig.reset();
    }

    // Binary values have no form in JSON text, so they travel as an object with the single key
    // "$bytes": "hi" becomes "aGk=". The wrapping is found inside nested arrays too, and numbers
    // and texts beside it stay as they are.
    void bytesTravelAsBase64() {
        const Json encoded = RemoteDatabaseFactory::encode(Json{{"arguments", Json::array({bytes("hi"), 1, "x"})}});
        QCOMPARE(encoded.dump(), std::string(R"({"arguments":[{"$bytes":"aGk="},1,"x"]})"));
        QCOMPARE(RemoteDatabaseFactory::decode(Json{{"$bytes", "aGk="}}), bytes("hi"));
        // An object with a further key beside "$bytes" is ordinary data and comes back unchanged;
        // only the one-key form is unwrapped.
        const Json twoKeys = {{"$bytes", "aGk="}, {"n", 1}};
        QCOMPARE(RemoteDatabaseFactory::decode(twoKeys), twoKeys);
        QCOMPARE(m_factory->invokeMethod("options", Json::object()), Json());
        QVERIFY(m_rig->api.web().requests().isEmpty());  // answered here, never sent
    }

    // Does the same work on a local SQLite store and on the shared one and expects equal lists, so
    // the shared path cannot drift from the local one unnoticed.
    void theStoreRunsItsOwnSqlOnTheServer() {
        // Both stores see the same moment; otherwise a recorded time could make the two lists
        // differ.
        PinnedClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        QTemporaryDir localFolder;
        // The default factory is global state and serves the local store only. The shared store
        // has its own source, and the default is put back at the end of the test.
        DatabaseFactory::setDefaultFactory(std::make_shared<SqliteDatabaseFactory>(localFolder.path()));
        AppDatabase local(QDir(localFolder.path()).filePath("beauty_salon.db"));
        AppDatabase shared({}, AppMode::SharedAccount);
        shared.setFactorySource([this] { return m_factory; });

        QList<QList<Customer>> lists;
        // Same customers in the same order for both stores, since the lists are later compared
        // element by element. One has Persian text and one has empty fields.
        for (AppDatabase* store : {&local, &shared}) {
            CustomerStore customers(*store);
            customers.addCustomer(Customer("Sara Ahmadi", "09121234567", "نکته"));
            customers.addCustomer(Customer("مریم", "", ""));
            lists << customers.customers();
        }
        QCOMPARE(lists[1].size(), 2);
        QCOMPARE(lists[1], lists[0]);

        // The opening as the server saw it: folder, file, configure, version check and creation.
        const QList<FakeRequest> sent = m_rig->api.requests("/database");
        // Request 0 asked for the folder, so request 1 is the opening. The path must be absolute
        // and lie in the server's folder, not in a local one.
        QCOMPARE(sent[1].json->at("arguments").dump(),
                 Json({{"path", QDir(m_rig->api.databasesFolder()).absoluteFilePath("beauty_salon.db").toStdString()},
                       {"singleInstance", true}})
                     .dump());
        // The version is read twice: once without a lock and again inside the exclusive
        // transaction, because the first reading may be out of date by the time the lock is held.
        QVERIFY(methodsOf(sent).startsWith("getDatabasesPath\nopenDatabase\nexecute PRAGMA foreign_keys = ON\n"
                                           "query PRAGMA user_version\nexecute BEGIN EXCLUSIVE\nquery PRAGMA user_version\n"));
        // The new version number is written inside the same transaction as the tables and right
        // before COMMIT, so both are kept or neither is.
        QVERIFY(methodsOf(sent).contains("execute PRAGMA user_version = 14\nexecute COMMIT\n"));
        DatabaseFactory::setDefaultFactory(nullptr);
    }

    void sharedContextKeepsItsOwnStoreAndCounters() {
        // The running channel is global, so it is set before the contexts are built and cleared at
        // the end.
        NativeChannel::setRunning(&m_rig->channel);
        ModeContext local(AppMode::Local, QDir(m_rig->api.databasesFolder()).filePath("local.db"));
        ModeContext shared(AppMode::SharedAccount);
        // The session has to be in place before the store is first used, since that use already
        // sends requests.
        shared.setWebSession(std::make_unique<WebSession>(m_rig->api.origin(), "cloud", m_rig->channel));
        CustomerStore(shared.store()).addCustomer(Customer("Sara", "", ""));
        const QList<FakeRequest> sent = m_rig->api.requests("/database");
        // Searches the whole log, because opening the store sends many other requests ahead of
        // this insert.
        QVERIFY(std::any_of(sent.cbegin(), sent.cend(), [](const FakeRequest& request) {
            return request.json->at("method") == "insert" &&
                   request.json->at("arguments").value("sql", "").starts_with("INSERT INTO customers");
        }));
        // Compares addresses, not values: two contexts sharing one counter or one store would pass
        // a comparison of contents.
        QVERIFY(&shared.sharedRevision() != &local.sharedRevision());
        QVERIFY(&shared.store() != &local.store());
        NativeChannel::setRunning(nullptr);
    }

    void closeStartsAgainWithAFreshFactory() {
        AppDatabase shared({}, AppMode::SharedAccount);
        int made = 0;
        // Called when the store needs a factory; counting the calls shows whether closing really
        // dropped the old one.
        shared.setFactorySource([this, &made] {
            ++made;
            return std::make_shared<RemoteDatabaseFactory>(m_rig->session);
        });
        CustomerStore(shared).customers();
        m_rig->api.dropAnswerAfter("");  // the close's answer is lost: the store lets go all the same
        shared.close();
        CustomerStore(shared).customers();
        // One factory for the first reading and one for the reading after close(). The folder is
        // asked for twice as well, so nothing learned from the server is carried over.
        QCOMPARE(made, 2);
        QCOMPARE(callsOf("getDatabasesPath"), 2);
    }

    void busyTransactionStartIsRetried_data() {
        QTest::addColumn<QString>("begin");
        QTest::addColumn<int>("busy");
        QTest::addColumn<QList<int>>("waits");
        QTest::addColumn<QString>("error");
        // Waits in milliseconds, growing by 60, 1620 in all. Six waits allow seven attempts: six
        // busy answers end in success, while a seventh uses up the last attempt and its error is
        // passed on.
        const QList<int> all = {120, 180, 240, 300, 360, 420};
        QTest::newRow("six busy answers") << "BEGIN IMMEDIATE" << 6 << all << QString();
        QTest::newRow("seven busy answers") << "BEGIN IMMEDIATE" << 7 << all
                                            << "DatabaseException(پایگاه داده مشغول است.) code TRANSACTION_BUSY";
        // The opening is recognised whatever its case and with spaces in front; one busy answer
        // costs one wait of 120.
        QTest::newRow("lower case, spaces in front") << "  begin immediate" << 1 << QList<int>{120} << QString();
        // Sharing the first letters with BEGIN is not enough: the refusal is passed on at once and
        // no wait is recorded.
        QTest::newRow("BEGINNING is no opening") << "BEGINNING" << 1 << QList<int>{}
                                                 << "DatabaseException(پایگاه داده مشغول است.) code TRANSACTION_BUSY";
    }

    void busyTransactionStartIsRetried() {
        QFETCH(QString, begin);
        QFETCH(int, busy);
        QFETCH(QList<int>, waits);
        QFETCH(QString, error);
        const Json id = m_factory->invokeMethod(
            "openDatabase", Json{{"path", QDir(m_rig->api.databasesFolder()).filePath("beauty_salon.db").toStdString()},
                                 {"singleInstance", true}});
        // Armed after the opening, so the refusals can only meet the execute below.
        m_rig->api.refuseNextBegins(busy);
        QCOMPARE(errorOf([&] {
                     // No transaction id yet, because this statement is the one that opens the
                     // transaction.
                     m_factory->invokeMethod("execute", Json{{"sql", begin.toStdString()}, {"id", id},
                                                             {"transactionId", nullptr}, {"inTransaction", true}});
                 }),
                 error);
        QCOMPARE(m_waits, waits);
    }

    void busyStatementInsideATransactionIsNotRetried() {
        const auto db = m_factory->openDatabase("beauty_salon.db");
        db->execute("CREATE TABLE t (v BLOB)");
        QCOMPARE(errorOf([&] {
                     db->transaction([&](SqlExecutor& txn) {
                         // The length is given because the data starts with a zero byte; without
                         // it the array would end there and be empty.
                         txn.rawInsert("INSERT INTO t (v) VALUES (?)", {QByteArray("\x00\x01", 2)});
                         // Armed inside the transaction, after its opening and the insert have
                         // gone through, so that the update is the statement refused.
                         m_rig->api.refuseNextStatement("UPDATE", "TRANSACTION_BUSY", "مشغول");
                         txn.rawUpdate("UPDATE t SET v = NULL");  // only an opening is retried
                     });
                 }),
                 "DatabaseException(مشغول) code TRANSACTION_BUSY");
        QVERIFY(m_waits.isEmpty());
        // The failure ended the transaction with ROLLBACK: nothing was kept, and the next one runs.
        QVERIFY(methodsOf(m_rig->api.requests("/database")).endsWith("execute ROLLBACK"));
        db->transaction([](SqlExecutor& txn) { txn.rawInsert("INSERT INTO t (v) VALUES (?)", {QByteArray("\x02", 1)}); });
        // Reads 02 and not 00 01: the insert of the failed transaction was undone, and the later
        // one was kept.
        QCOMPARE(db->rawQueryValue("SELECT v FROM t"), QVariant(QByteArray("\x02", 1)));
    }

    void refusedStatementIsADatabaseError() {
        const auto db = m_factory->openDatabase("beauty_salon.db");
        // The 1 appears twice: in the server's text and, added by errorOf, as the error's own
        // code.
        QCOMPARE(errorOf([&] { db->rawQuery("SELECT * FROM missing"); }),
                 "DatabaseException(no such table: missing (code 1)) code 1");
    }

    // Losing an answer is reported as unknown only when a write might have been kept. A lost
    // COMMIT, or a lost insert outside a transaction, may have taken effect. An insert inside a
    // transaction is not kept without its COMMIT, and a query changes nothing, so these two give
    // an ordinary error.
    void lostAnswerOfAKeptWriteIsReportedAsUnknown_data() {
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<bool>("inTransaction");
        QTest::addColumn<bool>("unknown");
        QTest::newRow("COMMIT") << "COMMIT" << true << true;
        QTest::newRow("insert outside a transaction") << "INSERT" << false << true;
        QTest::newRow("insert inside a transaction") << "INSERT" << true << false;
        QTest::newRow("query") << "SELECT" << false << false;
    }

    void lostAnswerOfAKeptWriteIsReportedAsUnknown() {
        QFETCH(QString, dropped);
        QFETCH(bool, inTransaction);
        QFETCH(bool, unknown);
        const auto db = m_factory->openDatabase("beauty_salon.db");
        // The table is made before the drop is armed, so the setup cannot lose its own answer.
        db->execute("CREATE TABLE t (v INTEGER)");
        m_rig->api.dropAnswerAfter(dropped);
        const QString error = errorOf([&] {
            if (inTransaction) {
                // Serves two rows: the armed text decides whether the insert or the COMMIT that
                // follows it loses its answer.
                db->transaction([](SqlExecutor& txn) { txn.rawInsert("INSERT INTO t (v) VALUES (1)"); });
            } else {
                db->rawInsert("INSERT INTO t (v) VALUES (1)");
                // Reached only when the insert was answered, as in the "query" row, where the
                // SELECT is the one that loses its answer.
                db->rawQuery("SELECT v FROM t");
            }
        });
        // Each row must fail in some way; without this line, a row expecting "not unknown" would
        // also pass if nothing went wrong.
        QVERIFY(!error.isEmpty());
        QCOMPARE(error == kUnknown, unknown);
    }

private:
    int callsOf(const std::string& method) const {
        const QList<FakeRequest> sent = m_rig->api.requests("/database");
        return int(std::count_if(sent.cbegin(), sent.cend(),
                                 [&](const FakeRequest& request) { return request.json->at("method") == method; }));
    }

    // Declared before the factory, so it is destroyed after it even when cleanup() has not run.
    std::unique_ptr<SharedAccountFixture> m_rig;
    std::shared_ptr<RemoteDatabaseFactory> m_factory;
    // The waits the factory asked for, in milliseconds and in order; init() empties it for each
    // row.
    QList<int> m_waits;
};

VYR_TEST_MAIN(TestRemoteDatabase)
#include "tst_remote_database.moc"
