/*
 * Runs the SQL layer against real SQLite files in one temporary directory, through a factory that
 * the tests share. Tests open their own files there, so state passes between data rows only where
 * a file name is reused. Where the calls themselves matter, the factory is wrapped in a recorder
 * whose list is compared with the expected one; where the path of the answer matters, it is
 * wrapped so that only the JSON hook is left. The rest checks what comes back: versions,
 * transactions, stopped reads, conflict rules, value types and errors.
 */
#include <QSemaphore>
#include <QTemporaryDir>
#include <optional>
#include <stop_token>
#include <thread>

#include "core/app_error.h"
#include "core/request_stop.h"
#include "data/sql/sql_database.h"
#include "data/sql/sqlite_database_factory.h"
#include "support/recording_database_factory.h"
#include "support/test_main.h"

namespace {

// Speaks only the JSON hook, as the shared account's remote database does: its queries come back as
// the JSON answer, read into rows by the layer.
class JsonOnlyFactory : public DatabaseFactory {
public:
    explicit JsonOnlyFactory(std::shared_ptr<DatabaseFactory> inner) : m_inner(std::move(inner)) {}
    // The one call passed on. Any shorter way the inner factory has of answering a query stays
    // hidden behind this wrapper, so the rows must be built from the JSON.
    Json invokeMethod(const QString& method, const Json& arguments) override {
        return m_inner->invokeMethod(method, arguments);
    }

private:
    std::shared_ptr<DatabaseFactory> m_inner;
};

// Rows enough that a stop comes while they are read.
const QString kManyRows = QStringLiteral(
    "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100000) SELECT x FROM n");
// Must agree with the limit inside kManyRows: the query starts at 1 and adds x + 1 while x <
// 100000, so its last row is 100000. Change the two together.
constexpr qint64 kManyRowCount = 100000;

// How a read's request ends: stopped before the read or while it runs, or its last stop source gone
// unstopped while it runs.
enum class Ending { StoppedBefore, StoppedUnderWay, SourceGone };

}  // namespace

class TestSqlDatabase : public QObject {
    Q_OBJECT

private:
    // Declared before the factory, so it is destroyed after it, and the directory with its files
    // is removed last.
    QTemporaryDir m_dir;
    std::shared_ptr<SqliteDatabaseFactory> m_sqlite;

    // The UNIQUE code is what the rollback and conflict tests collide on, and the default amount
    // lets them insert a code alone. IF NOT EXISTS lets the same name be opened again without an
    // error.
    std::shared_ptr<SqlDatabase> openTable(const QString& name) {
        auto db = m_sqlite->openDatabase(m_dir.filePath(name));
        db->execute(
            QStringLiteral("CREATE TABLE IF NOT EXISTS items (id INTEGER PRIMARY KEY, code TEXT UNIQUE, "
                           "amount INTEGER NOT NULL DEFAULT 0)"));
        return db;
    }

    // Takes the executor, not the database, so that it can count inside a transaction too. There
    // it must be given the transaction's own executor, since the database refuses the statement.
    static qint64 count(SqlExecutor& executor) {
        return executor.rawQueryValue(QStringLiteral("SELECT COUNT(*) FROM items")).toLongLong();
    }

private slots:
    // Qt Test runs this slot first, and a failed check here keeps the test functions from running
    // at all. The factory gets the directory as its base, which is where a relative name such as
    // "hook.db" ends up.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_sqlite = std::make_shared<SqliteDatabaseFactory>(m_dir.path());
    }

    // Pins the exact calls and their order for one short life of a database. The version is read
    // once outside a transaction and again after BEGIN EXCLUSIVE, when no other connection can
    // change it any more; only then do onCreate and the new version follow, committed together.
    void hookSeesOpenTransactionAndQuery() {
        auto recorder = std::make_shared<RecordingDatabaseFactory>(m_sqlite);
        DatabaseOpenOptions options;
        options.version = 3;
        options.onConfigure = [](SqlExecutor& db) { db.execute(QStringLiteral("PRAGMA foreign_keys = ON")); };
        options.onCreate = [](SqlExecutor& db, int) {
            db.execute(QStringLiteral("CREATE TABLE t (v TEXT)"));
        };
        auto db = recorder->openDatabase(QStringLiteral("hook.db"), options);
        db->transaction([](SqlExecutor& txn) {
            txn.rawInsert(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {QStringLiteral("x")});
        });
        db->rawQuery(QStringLiteral("SELECT v FROM t WHERE v = ?"), {QStringLiteral("x")});
        db->close();

        // The database was opened by a relative name, so the list starts with getDatabasesPath and
        // the open call carries the joined path. Qt paths use forward slashes, which lets this one
        // go into the JSON text unescaped.
        const QString path = QDir(m_dir.path()).absoluteFilePath(QStringLiteral("hook.db"));
        // The raw strings need the x delimiter because SQL such as "(v TEXT)" followed by a quote
        // would end a plain one early. Calls within a transaction carry a null transactionId, and
        // the plain query after it has none; inTransaction appears only on BEGIN, as true, and on
        // COMMIT, as false. The caller's own transaction begins IMMEDIATE, the version step
        // EXCLUSIVE.
        const QStringList expected = {
            QString::fromUtf8(R"x(getDatabasesPath {})x"),
            QString::fromUtf8(R"x(openDatabase {"path":"%1","singleInstance":true})x").arg(path),
            QString::fromUtf8(R"x(execute {"sql":"PRAGMA foreign_keys = ON","id":1})x"),
            QString::fromUtf8(R"x(query {"sql":"PRAGMA user_version","id":1})x"),
            QString::fromUtf8(
                R"x(execute {"sql":"BEGIN EXCLUSIVE","id":1,"transactionId":null,"inTransaction":true})x"),
            QString::fromUtf8(R"x(query {"sql":"PRAGMA user_version","id":1,"transactionId":null})x"),
            QString::fromUtf8(R"x(execute {"sql":"CREATE TABLE t (v TEXT)","id":1,"transactionId":null})x"),
            QString::fromUtf8(R"x(execute {"sql":"PRAGMA user_version = 3","id":1,"transactionId":null})x"),
            QString::fromUtf8(
                R"x(execute {"sql":"COMMIT","id":1,"transactionId":null,"inTransaction":false})x"),
            QString::fromUtf8(
                R"x(execute {"sql":"BEGIN IMMEDIATE","id":1,"transactionId":null,"inTransaction":true})x"),
            QString::fromUtf8(
                R"x(insert {"sql":"INSERT INTO t (v) VALUES (?)","arguments":["x"],"id":1,"transactionId":null})x"),
            QString::fromUtf8(
                R"x(execute {"sql":"COMMIT","id":1,"transactionId":null,"inTransaction":false})x"),
            QString::fromUtf8(R"x(query {"sql":"SELECT v FROM t WHERE v = ?","arguments":["x"],"id":1})x"),
            QString::fromUtf8(R"x(closeDatabase {"id":1})x"),
        };
        QCOMPARE(recorder->callTexts(), expected);
    }

    void reopeningRunsUpgradeAndRefusalClosesUntouched() {
        const QString path = m_dir.filePath(QStringLiteral("versions.db"));
        DatabaseOpenOptions v1;
        v1.version = 1;
        v1.onCreate = [](SqlExecutor& db, int) { db.execute(QStringLiteral("CREATE TABLE a (x INTEGER)")); };
        // Leaves a file with user_version 1 and table a. The next open compares that stored 1 with
        // the 2 it asks for, and so reports the step as from 1 to 2.
        m_sqlite->openDatabase(path, v1)->close();

        QList<QPair<int, int>> upgrades;
        DatabaseOpenOptions v2;
        v2.version = 2;
        v2.onUpgrade = [&](SqlExecutor& db, int from, int to) {
            upgrades.append({from, to});
            db.execute(QStringLiteral("ALTER TABLE a ADD COLUMN y TEXT"));
        };
        auto db = m_sqlite->openDatabase(path, v2);
        QCOMPARE(upgrades, (QList<QPair<int, int>>{{1, 2}}));
        QCOMPARE(db->rawQueryValue(QStringLiteral("PRAGMA user_version")).toInt(), 2);
        db->close();

        // A refusal inside the version step rolls everything back and closes the file.
        auto recorder = std::make_shared<RecordingDatabaseFactory>(m_sqlite);
        // Asks for 1 while the file holds 2, so onDowngrade is the step that runs; the onCreate
        // copied from v1 stays idle.
        DatabaseOpenOptions v1Again = v1;
        // The table is dropped before the throw so that the rollback has something to undo. If the
        // drop were kept, the look-up in sqlite_master below would find no row instead of one.
        v1Again.onDowngrade = [](SqlExecutor& txn, int, int) {
            txn.execute(QStringLiteral("DROP TABLE a"));
            throw AppError::state(QStringLiteral("نسخه تازهتر"));
        };
        QVERIFY_THROWS_EXCEPTION(AppError, recorder->openDatabase(path, v1Again));
        // The caller gets no database object from a refused open and so could not close it; the
        // layer has to do that itself, as its last call.
        QVERIFY(recorder->callTexts().last().startsWith(QStringLiteral("closeDatabase")));
        // Opened without any callbacks, so what is read next is the file just as the refusal left
        // it: version 2, table a present.
        db = m_sqlite->openDatabase(path);
        QCOMPARE(db->rawQueryValue(QStringLiteral("PRAGMA user_version")).toInt(), 2);
        QCOMPARE(db->rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'a'")).size(), 1);
        db->close();
    }

    void transactionCommitsOrRollsBack() {
        auto db = openTable(QStringLiteral("txn.db"));
        db->transaction([](SqlExecutor& txn) {
            txn.insert(QStringLiteral("items"), Row::of({{QStringLiteral("code"), QStringLiteral("a")}}));
        });
        QCOMPARE(count(*db), 1);

        // The first insert succeeds and the second breaks the UNIQUE rule on "a". The error leaves
        // the callback, passes out of transaction() and takes "b" with it, so the count stays 1.
        QVERIFY_THROWS_EXCEPTION(AppError, db->transaction([](SqlExecutor& txn) {
            txn.insert(QStringLiteral("items"), Row::of({{QStringLiteral("code"), QStringLiteral("b")}}));
            txn.insert(QStringLiteral("items"),
                       Row::of({{QStringLiteral("code"), QStringLiteral("a")}}));  // unique
        }));
        QCOMPARE(count(*db), 1);

        // What the callback returns is handed back by transaction(). The count sees the row just
        // inserted although it is not committed yet: "a" and "c" make 2.
        const qint64 total = db->transaction([](SqlExecutor& txn) {
            txn.insert(QStringLiteral("items"), Row::of({{QStringLiteral("code"), QStringLiteral("c")}}));
            return count(txn);  // a nested step on the open transaction
        });
        QCOMPARE(total, 2);
        db->close();
    }

    // Inside the callback the work must go through the executor it is given. Using the database
    // there, for a statement or a second transaction, throws at once; waiting for the open
    // transaction to end would block the thread on itself. The final count of 0 needs the
    // transaction to have been released by the error.
    void statementOnDatabaseInsideOwnTransactionIsRefused() {
        auto db = openTable(QStringLiteral("misuse.db"));
        QVERIFY_THROWS_EXCEPTION(AppError, db->transaction([&](SqlExecutor&) { count(*db); }));
        QVERIFY_THROWS_EXCEPTION(
            AppError, db->transaction([&](SqlExecutor&) { db->transaction([](SqlExecutor&) {}); }));
        QCOMPARE(count(*db), 0);  // usable afterwards
        db->close();
    }

    // The reader is made to ask for its count while the writer is between two inserts. It must see
    // 2; a 1 would mean that it got in between them, and the starting -1 that it never counted.
    void twoThreadsNeverInterleaveATransaction() {
        auto db = openTable(QStringLiteral("threads.db"));
        QSemaphore inside;
        QSemaphore readerStarted;
        qint64 seenByReader = -1;
        std::thread writer([&] {
            db->transaction([&](SqlExecutor& txn) {
                txn.insert(QStringLiteral("items"), Row::of({{QStringLiteral("code"), QStringLiteral("1")}}));
                // The two semaphores fix the order: the first insert is done, then the reader
                // wakes and reports, and only then does the writer go on.
                inside.release();
                readerStarted.acquire();
                // The reader's signal comes just before its count, not after it has begun. The
                // pause gives it time to reach the database; without it the second insert could be
                // over first and nothing would overlap.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                txn.insert(QStringLiteral("items"), Row::of({{QStringLiteral("code"), QStringLiteral("2")}}));
            });
        });
        std::thread reader([&] {
            inside.acquire();
            readerStarted.release();
            seenByReader = count(*db);  // waits for the whole transaction
        });
        // Both threads are joined before the result is read, so seenByReader is no longer shared
        // when it is compared.
        writer.join();
        reader.join();
        QCOMPARE(seenByReader, 2);
        db->close();
    }

    // A read of a request stopped before it begins never reaches the database, and one stopped
    // while it runs ends there; neither leaves rows behind. A read whose request can no longer stop
    // (its last source went, unstopped) reads to its end. After each, the connection's next read works.
    void stoppedReadEndsAndTheNextReadWorks_data() {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<bool>("asCursors");
        // The two endings that happen under way need the cursor form, because the stop or the loss
        // of the source is caused from the callback for a row.
        QTest::newRow("under way") << Ending::StoppedUnderWay << true;
        QTest::newRow("not begun, as rows") << Ending::StoppedBefore << false;
        QTest::newRow("not begun, as cursors") << Ending::StoppedBefore << true;
        QTest::newRow("its source gone under way, unstopped") << Ending::SourceGone << true;
    }
    void stoppedReadEndsAndTheNextReadWorks() {
        QFETCH(Ending, ending);
        QFETCH(bool, asCursors);
        auto recorder = std::make_shared<RecordingDatabaseFactory>(m_sqlite);
        auto db = recorder->openDatabase(m_dir.filePath(QStringLiteral("stopped.db")));
        // Held in an optional so that the source can be destroyed in the middle of a read. It
        // needs in_place: a default optional would hold no source, and there would be no token to
        // take.
        std::optional<std::stop_source> request(std::in_place);
        if (ending == Ending::StoppedBefore) {
            request->request_stop();
        }
        // Drops the calls made by opening, so that the count below covers the read alone.
        recorder->clear();
        qint64 read = 0;
        bool stopped = false;
        {
            // The token applies to reads made within this block. The full read after it runs
            // outside the scope and so is not touched by the stopped request.
            const RequestStop::Scope scope(request->get_token());
            try {
                if (asCursors) {
                    db->rawQueryCursor(kManyRows, {}, [&](const RowCursor&) {
                        // While the statement runs.
                        if (ending == Ending::StoppedUnderWay) {
                            // Repeating this on later rows does no harm: a source already stopped
                            // stays stopped, and resetting an empty optional in the other branch
                            // does nothing.
                            request->request_stop();
                        } else if (ending == Ending::SourceGone) {
                            request.reset();
                        }
                        ++read;
                    });
                } else {
                    read = db->rawQuery(kManyRows).size();
                }
            } catch (const RequestStopped&) {
                stopped = true;
            }
        }
        QCOMPARE(stopped, ending != Ending::SourceGone);
        // A read stopped beforehand must make no call at all; the other endings make exactly one,
        // the query itself.
        QCOMPARE(recorder->calls().size(), ending == Ending::StoppedBefore ? 0 : 1);
        // Stopped reads must fall short of 100000 rows, with 0 when they never began, while the
        // read whose source has gone must count all of them.
        QCOMPARE(read < kManyRowCount, stopped);
        // Uses the same connection on purpose: an interrupt still pending or a statement left half
        // read would show here as an error or too few rows.
        QCOMPARE(db->rawQuery(kManyRows).size(), kManyRowCount);
        db->close();
    }

    // A write is never stopped: what its work reads after it, in its transaction or after, is read
    // whole although the request was stopped meanwhile.
    void writeIsNeverStopped_data() {
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("a statement") << false;
        QTest::newRow("a transaction") << true;
    }
    void writeIsNeverStopped() {
        QFETCH(bool, inTransaction);
        // Each data row has its own file. In a shared one the second run would insert code "1"
        // again and break the UNIQUE rule.
        auto db = openTable(inTransaction ? QStringLiteral("stop-txn.db") : QStringLiteral("stop-write.db"));
        std::stop_source request;
        qint64 readInside = 0;
        qint64 readAfter = 0;
        const auto readWhole = [](SqlExecutor& executor) {
            qint64 rows = 0;
            executor.rawQueryCursor(kManyRows, {}, [&rows](const RowCursor&) { ++rows; });
            return rows;
        };
        {
            const RequestStop::Scope scope(request.get_token());
            const auto write = [&](SqlExecutor& executor) {
                executor.insert(QStringLiteral("items"),
                                Row::of({{QStringLiteral("code"), QStringLiteral("1")}}));
                // The stop falls between the two inserts, so the read and the second insert that
                // follow run with the request already stopped. Had the stop taken effect,
                // RequestStopped would leave the work and the final count would not be 2.
                request.request_stop();
                readInside = readWhole(executor);
                executor.insert(QStringLiteral("items"),
                                Row::of({{QStringLiteral("code"), QStringLiteral("2")}}));
            };
            if (inTransaction) {
                db->transaction(write);
            } else {
                write(*db);
            }
            // Still inside the scope but after the commit, so it checks that the protection
            // outlasts the transaction that did the writing.
            readAfter = readWhole(*db);
        }
        QCOMPARE(readInside, kManyRowCount);
        QCOMPARE(readAfter, kManyRowCount);
        QCOMPARE(count(*db), 2);
        db->close();
    }

    // The same code is inserted twice, with amount 1 and then 2, so amountAfter tells which row
    // won. The first four rules throw and keep the 1, Ignore keeps it silently, and Replace leaves
    // the 2; one row remains in each case. The rule travels as an int and is cast back in the
    // test.
    void conflictRules_data() {
        QTest::addColumn<int>("rule");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<qint64>("amountAfter");
        QTest::addColumn<qint64>("rowsAfter");
        QTest::newRow("none") << int(ConflictAlgorithm::None) << true << qint64(1) << qint64(1);
        QTest::newRow("abort") << int(ConflictAlgorithm::Abort) << true << qint64(1) << qint64(1);
        QTest::newRow("fail") << int(ConflictAlgorithm::Fail) << true << qint64(1) << qint64(1);
        QTest::newRow("rollback") << int(ConflictAlgorithm::Rollback) << true << qint64(1) << qint64(1);
        QTest::newRow("ignore") << int(ConflictAlgorithm::Ignore) << false << qint64(1) << qint64(1);
        QTest::newRow("replace") << int(ConflictAlgorithm::Replace) << false << qint64(2) << qint64(1);
    }

    void conflictRules() {
        QFETCH(int, rule);
        QFETCH(bool, throws);
        QFETCH(qint64, amountAfter);
        QFETCH(qint64, rowsAfter);
        // The rule is part of the file name so that the first insert of "k" always meets an empty
        // table.
        auto db = openTable(QStringLiteral("conflict_%1.db").arg(rule));
        db->insert(QStringLiteral("items"),
                   Row::of({{QStringLiteral("code"), QStringLiteral("k")}, {QStringLiteral("amount"), 1}}));
        const Row again =
            Row::of({{QStringLiteral("code"), QStringLiteral("k")}, {QStringLiteral("amount"), 2}});
        if (throws) {
            QVERIFY_THROWS_EXCEPTION(AppError,
                                     db->insert(QStringLiteral("items"), again, ConflictAlgorithm(rule)));
        } else {
            const qint64 id = db->insert(QStringLiteral("items"), again, ConflictAlgorithm(rule));
            // An ignored insert writes no row and so reports id 0; Replace must give a real id.
            QCOMPARE(id == 0, ConflictAlgorithm(rule) == ConflictAlgorithm::Ignore);
        }
        QCOMPARE(db->rawQueryValue(QStringLiteral("SELECT amount FROM items WHERE code = 'k'")).toLongLong(),
                 amountAfter);
        QCOMPARE(count(*db), rowsAfter);
        db->close();
    }

    void valuesKeepTheirTypesAndAreBound() {
        auto db = m_sqlite->openDatabase(m_dir.filePath(QStringLiteral("values.db")));
        db->execute(QStringLiteral("CREATE TABLE v (i INTEGER, r REAL, t TEXT, b BLOB, n TEXT)"));
        // Pasted into the SQL, this text would close the string and drop the table. Bound as an
        // argument it must come back unchanged and still match in the WHERE below.
        const QString hostile = QStringLiteral("x'); DROP TABLE v; --");
        // The byte array is given its length because its first byte is zero, and without a length
        // it would be taken as empty.
        db->insert(QStringLiteral("v"), Row::of({{QStringLiteral("i"), qint64(30)},
                                                 {QStringLiteral("r"), 30.0},
                                                 {QStringLiteral("t"), hostile},
                                                 {QStringLiteral("b"), QByteArray("\x00\x01", 2)},
                                                 {QStringLiteral("n"), QVariant()}}));
        const Rows rows = db->rawQuery(QStringLiteral("SELECT i, r, t, b, n FROM v WHERE t = ?"), {hostile});
        QCOMPARE(rows.size(), 1);
        const Row& row = rows.first();
        // The keys follow the order of the SELECT list.
        QCOMPARE(row.keys(), (QStringList{"i", "r", "t", "b", "n"}));
        QCOMPARE(row.value(QStringLiteral("i")).typeId(), QMetaType::LongLong);
        QCOMPARE(row.value(QStringLiteral("r")).typeId(), QMetaType::Double);
        QCOMPARE(row.value(QStringLiteral("t")).toString(), hostile);
        QCOMPARE(row.value(QStringLiteral("b")).toByteArray(), QByteArray("\x00\x01", 2));
        QVERIFY(row.value(QStringLiteral("n")).isNull());

        // Binds both a new value and a WHERE argument, and returns the number of rows changed. The
        // delete after it looks for 31, so it finds its one row only if this update was stored.
        QCOMPARE(db->update(QStringLiteral("v"), Row::of({{QStringLiteral("i"), 31}}),
                            QStringLiteral("t = ?"), {hostile}),
                 1);
        QCOMPARE(db->deleteRows(QStringLiteral("v"), QStringLiteral("i = ?"), {31}), 1);
        // A column name is part of the SQL text and cannot be bound, so a name that would cut the
        // statement short has to end in an error.
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 db->insert(QStringLiteral("v"), Row::of({{QStringLiteral("i) --"), 1}})));
        // SQLite itself treats a placeholder without a value as NULL and would just find nothing;
        // the layer must report the missing argument instead.
        QVERIFY_THROWS_EXCEPTION(AppError, db->rawQuery(QStringLiteral("SELECT * FROM v WHERE i = ?")));
        db->close();
    }

    // Local queries skip the JSON answer; the rows must be the ones the JSON answer gives.
    void rowsReadStraightMatchTheJsonAnswer_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("stored values") << "SELECT i, r, t, e, b, z, n FROM v ORDER BY rowid";
        // A row is looked up by column name, so both ways of reading must settle the repeated "i"
        // alike, in value and in key order.
        QTest::newRow("a column named twice") << "SELECT i, r, i FROM v ORDER BY rowid";
        QTest::newRow("computed values") << "SELECT 30.0 AS whole, 30 AS integer, 2.5 AS half, '' AS empty, "
                                            "x'' AS no_bytes, NULL AS absent, 'زهرا' AS name";
        QTest::newRow("no rows") << "SELECT i, t FROM v WHERE 0";
    }

    void rowsReadStraightMatchTheJsonAnswer() {
        QFETCH(QString, sql);
        const QString path = m_dir.filePath(QStringLiteral("straight.db"));
        auto db = m_sqlite->openDatabase(path);
        db->execute(
            QStringLiteral("CREATE TABLE IF NOT EXISTS v (i INTEGER, r REAL, t TEXT, e TEXT, b BLOB, "
                           "z BLOB, n TEXT)"));
        // The data rows share one file, so what the previous run inserted is cleared first;
        // otherwise the rows would pile up.
        db->execute(QStringLiteral("DELETE FROM v"));
        db->insert(QStringLiteral("v"), Row::of({{QStringLiteral("i"), qint64(30)},
                                                 {QStringLiteral("r"), 30.0},
                                                 {QStringLiteral("t"), QStringLiteral("سارا")},
                                                 {QStringLiteral("e"), QString(QStringLiteral(""))},
                                                 {QStringLiteral("b"), QByteArray("\x00\x01", 2)},
                                                 {QStringLiteral("z"), QByteArray("")},
                                                 {QStringLiteral("n"), QVariant()}}));
        // Sets only two columns, so the others read as NULL. The 0.1 has no exact binary form and
        // must still come out of the JSON text as the same double.
        db->insert(QStringLiteral("v"),
                   Row::of({{QStringLiteral("i"), qint64(-7)}, {QStringLiteral("r"), 0.1}}));
        const auto viaJson = std::make_shared<JsonOnlyFactory>(m_sqlite)->openDatabase(path);

        const Rows straight = db->rawQuery(sql);
        QCOMPARE(straight, viaJson->rawQuery(sql));
        // Only the queries that read the stored r reach these checks. The computed values have no
        // such column, and the empty result has no first row to ask.
        if (!straight.isEmpty() && straight.first().contains(u"r")) {
            // A REAL reads back as held, an INTEGER without a fraction.
            QCOMPARE(rowText(straight.first(), u"r"), QStringLiteral("30.0"));
            QCOMPARE(rowText(straight.first(), u"i"), QStringLiteral("30"));
        }
        db->close();
    }

    // A long list writes its JSON straight from the statement: each column as its row's value would be
    // written, through the straight reading and the JSON answer alike.
    void columnsWrittenStraightMatchTheirRows_data() {
        // Each value is an SQL expression put into SELECT, so its kind comes from SQLite and not
        // from a declared column type. The two casts make text that literals cannot easily give:
        // one starting with a byte-order mark, one with a byte that is not valid UTF-8.
        QTest::addColumn<QString>("value");
        QTest::newRow("integer") << "30";
        QTest::newRow("whole real") << "30.0";
        QTest::newRow("text") << "'زهرا'";
        QTest::newRow("empty text") << "''";
        QTest::newRow("text after a byte-order mark") << "CAST(x'EFBBBF61' AS TEXT)";
        QTest::newRow("text of bad bytes") << "CAST(x'61FF62' AS TEXT)";
        QTest::newRow("bytes") << "x'0001'";
        QTest::newRow("null") << "NULL";
    }

    void columnsWrittenStraightMatchTheirRows() {
        QFETCH(QString, value);
        const QString path = m_dir.filePath(QStringLiteral("columns.db"));
        const QString sql = QStringLiteral("SELECT %1 AS v").arg(value);
        const auto straight = m_sqlite->openDatabase(path);
        const auto viaJson = std::make_shared<JsonOnlyFactory>(m_sqlite)->openDatabase(path);
        for (const auto& db : {straight, viaJson}) {
            // The row read here is the yardstick; the same query is then run as a cursor on the
            // same connection and compared with it.
            const Row row = db->rawQuery(sql).first();
            db->rawQueryCursor(sql, {}, [&row](const RowCursor& cursor) {
                // The query has no column "missing": the cursor must then answer as a row without
                // that key does, in JSON and in text with its fallback "-".
                for (const QStringView column : {u"v", u"missing"}) {
                    QCOMPARE(toQString(jsonFromColumn(cursor, column).dump()),
                             toQString(jsonFromValue(row.value(column)).dump()));
                    QCOMPARE(toQString(textFromColumn(cursor, column, QStringLiteral("-"))),
                             rowText(row, column, QStringLiteral("-")));
                }
            });
        }
        straight->close();
    }

    // Kinds that are easily merged must stay distinct: 30.0 and 30, empty text and zero bytes, and
    // NULL, which comes back as an invalid QVariant. No table is involved, so no declared type can
    // convert them.
    void storedKindsStayApart() {
        auto db = m_sqlite->openDatabase(m_dir.filePath(QStringLiteral("kinds.db")));
        const Row row = db->rawQuery(QStringLiteral("SELECT 30.0 AS whole, 30 AS integer, '' AS empty, "
                                                    "x'' AS no_bytes, NULL AS absent"))
                            .first();
        QCOMPARE(row.value(u"whole").typeId(), QMetaType::Double);
        QCOMPARE(rowText(row, u"whole"), QStringLiteral("30.0"));
        QCOMPARE(row.value(u"integer").typeId(), QMetaType::LongLong);
        QCOMPARE(rowText(row, u"integer"), QStringLiteral("30"));
        QCOMPARE(row.value(u"empty").typeId(), QMetaType::QString);
        QCOMPARE(row.value(u"no_bytes").typeId(), QMetaType::QByteArray);
        QVERIFY(!row.value(u"absent").isValid());
        db->close();
    }

    // A query answer may list its columns once with bare value arrays, or be a list of objects;
    // both must give the same row with the same key order. Two values under one column throw, so
    // that no value is dropped unnoticed.
    void queryResultShapes() {
        const Json columnsForm = Json::parse(R"({"columns":["id","name"],"rows":[[1,"x"]]})");
        const Json listForm = Json::parse(R"([{"id":1,"name":"x"}])");
        for (const Json& result : {columnsForm, listForm}) {
            const Rows rows = rowsFromQueryResult(result);
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().keys(), (QStringList{"id", "name"}));
            QCOMPARE(rows.first().value(QStringLiteral("id")).toLongLong(), 1);
        }
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 rowsFromQueryResult(Json::parse(R"({"columns":["a"],"rows":[[1,2]]})")));
    }

    // A file may come from elsewhere: its schema is neither editable by statements nor trusted to
    // run functions with side effects.
    void filesAreOpenedDefensively() {
        const auto db = m_sqlite->openDatabase(m_dir.filePath("defensive.db"));
        db->execute("CREATE TABLE t (x)");
        QCOMPARE(db->rawQueryValue("PRAGMA trusted_schema").toInt(), 0);
        // This statement raises no error even though it gains nothing. The refusal shows at the
        // write to sqlite_master, and the last check confirms that the stored text still says x.
        db->execute("PRAGMA writable_schema = ON");
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 db->execute("UPDATE sqlite_master SET sql = 'CREATE TABLE t (y)'"));
        QCOMPARE(db->rawQueryValue("SELECT sql FROM sqlite_master WHERE name = 't'").toString(),
                 QString("CREATE TABLE t (x)"));
    }

    void databaseErrorRendersItsPrefix() {
        auto db = openTable(QStringLiteral("errors.db"));
        try {
            db->execute(QStringLiteral("SELECT * FROM missing_table"));
            // Without this the test would pass when nothing is thrown, since the checks sit in the
            // catch block. A catch is used because the kind and the text of the error are both
            // examined.
            QFAIL("no error");
        } catch (const AppError& error) {
            QCOMPARE(error.kind(), AppError::Kind::Database);
            // Only the start, with SQLite's own message, and the closing bracket are fixed;
            // whatever the layer adds between them is left open.
            QVERIFY(
                error.text().startsWith(QStringLiteral("DatabaseException(no such table: missing_table")));
            QVERIFY(error.text().endsWith(QLatin1Char(')')));
        }
        db->close();
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc file has to be included here,
// after the full definition.
VYR_TEST_MAIN(TestSqlDatabase)
#include "tst_sql_database.moc"
