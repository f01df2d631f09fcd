/*
 * Checks that AppDatabase::restoreFrom either puts a backup in the live salon's place or leaves
 * the live salon's data as it was. Each test starts from a fresh temporary folder with one live
 * customer, builds a candidate file, calls restoreFrom, then compares the customers and the exact
 * list of files beside the live one. A hooked factory lets a test act or throw inside the restore
 * at the moment a file is opened. Crashes, rival writers and a full disk need a second process, so
 * the same binary is started again with --child and ends up in runChild, which reports over its
 * output.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include "core/app_error.h"
#include "core/money_limit.h"
#include "data/app_database.h"
#include "data/fixtures/legacy_releases.h"
#include "data/settings.h"
#include "data/sql/sql_database.h"
#include "data/sql/sqlite_database_factory.h"
#include "support/database_files.h"
#include "support/test_main.h"

namespace {

// The SQLite factory with a hook that sees (and may refuse) every opening.
class HookedDatabaseFactory : public DatabaseFactory {
public:
    explicit HookedDatabaseFactory(std::shared_ptr<DatabaseFactory> inner) : m_inner(std::move(inner)) {}
    std::function<void(const QString& path)> onOpen;

    // The hook runs before the inner factory is asked, so a hook that throws stops the opening
    // before a file is touched. Other methods, and openings while no hook is set, pass straight
    // through. The readers of this test go through the same factory and reach the hook too.
    Json invokeMethod(const QString& method, const Json& arguments) override {
        if (method == "openDatabase" && onOpen) {
            onOpen(QString::fromStdString(arguments["path"].get<std::string>()));
        }
        return m_inner->invokeMethod(method, arguments);
    }

private:
    std::shared_ptr<DatabaseFactory> m_inner;
};

// The shared refusal for files whose contents, version or schema do not fit. Like the other texts
// here it is matched against AppError::text(), so the wording is part of what is tested.
const char* const kNotABackup = "Bad state: این فایل، پشتیبان سالم و سازگار ژوک نیست.";

// The refusal of a backup holding a value outside the bound.
QString outOfBounds(const ValueBound& bound) {
    // The refusal is read up to its terminating zero, as no length is passed.
    return "Bad state: این فایل پشتیبان مقداری دارد که برنامه نمیپذیرد: " + QString::fromUtf16(bound.refusal);
}

const char* const kAnotherProgram =
    "Bad state: برنامه دیگری هنوز با فایل اصلی کار میکند؛ آن را ببندید و دوباره تلاش کنید.";

// The test's child process. "restore" live candidate: opens the store on live, says "ready" and
// restores candidate into it. "hold" live [spill]: opens a write transaction on live, says "ready"
// and keeps it open until killed, as a program that crashes while writing; with "spill" it writes
// more than its page cache holds, so the journal is synced and the live file already changed.
// "small disk" folder candidate: makes a salon in folder (a small disk), restores candidate into
// it and prints the error and then the salon's customers.
int runChild(const QStringList& arguments) {
    // The mode is expected first, so the --child flag must already be gone from arguments. value()
    // gives an empty string for a missing argument, which is how "hold" works without its third
    // one.
    const QString mode = arguments.value(0);
    const QString live = arguments.value(1);
    QTextStream out(stdout);
    try {
        // For "small disk", live is itself a folder, so this is the folder above it: /tmp/x/small
        // gives /tmp/x.
        auto factory = std::make_shared<SqliteDatabaseFactory>(QFileInfo(live).absolutePath());
        DatabaseFactory::setDefaultFactory(factory);
        if (mode == "hold") {
            DatabaseOpenOptions plain;
            plain.singleInstance = false;
            const auto db = factory->openDatabase(live, plain);
            // A positive cache_size counts pages. With ten, a large update cannot stay in memory,
            // and SQLite has to sync the journal and write changed pages to the live file before
            // any commit.
            db->execute("PRAGMA cache_size = 10");
            // Takes the write lock at once, and the update that follows creates the journal, so
            // both are in place before the parent hears "ready".
            db->execute("BEGIN IMMEDIATE");
            db->execute("UPDATE customers SET name = 'نیمه کاره'");
            if (arguments.value(2) == "spill") {
                // Each note becomes 800,000 characters, more than ten pages even at SQLite's
                // largest page size of 65,536 bytes (655,360 in all), so a single customer is
                // enough to spill.
                db->execute("UPDATE customers SET note = hex(randomblob(400000))");
            }
            out << "ready" << Qt::endl;
            // Blocks with the transaction open, since the parent sends nothing and kills the
            // process. If the parent goes away first, the pipe closes, the read returns and the
            // child ends instead of lingering.
            QTextStream(stdin).readLine();
            return 0;
        }
        if (mode == "small disk") {
            QDir().mkpath(live + "/database");
            AppDatabase store(live + "/database/beauty_salon.db");
            store.database()->execute(
                "INSERT INTO customers (name, created_at) VALUES ('زنده', '2024-01-01T10:00:00.000')");
            // Here a failing restore is the expected result: its text goes to standard output and
            // the exit code stays 0. A failure while making the salon reaches the outer handler
            // and gives exit code 1, which lets the test tell the two apart.
            try {
                store.restoreFrom(arguments.value(2));
                out << "restored" << Qt::endl;
            } catch (const AppError& e) {
                out << e.text() << Qt::endl;
            }
            // This and the next line complete the three lines of output the parent counts: the
            // outcome, the customers, the files.
            out << rowTexts(*store.database(), "SELECT name FROM customers").join(",") << Qt::endl;
            out << QDir(live + "/database").entryList(QDir::Files, QDir::Name).join(",") << Qt::endl;
            return 0;
        }
        AppDatabase store(live);
        // Opens the live file before saying "ready", so the time the parent measures from that
        // word covers the restore and not the first opening.
        store.database();
        out << "ready" << Qt::endl;
        store.restoreFrom(arguments.value(2));
    } catch (const AppError& e) {
        QTextStream(stderr) << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}

// Starts the child with arguments and waits until it says it is ready.
bool startChild(QProcess& child, const QStringList& arguments) {
    child.start(QCoreApplication::applicationFilePath(), QStringList{"--child"} + arguments);
    if (!child.waitForStarted(kWaitMs)) {
        return false;
    }
    // Output may arrive in pieces, so this waits for a whole line. Each wait gets its own kWaitMs,
    // which limits the silence between pieces rather than the total. A child that exits without a
    // word ends the wait with false.
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(kWaitMs)) {
            return false;
        }
    }
    return child.readLine().trimmed() == "ready";
}

// Customers of one salon, with notes long enough that a salon is a few MB and copying it takes a while.
void addCustomers(SqlDatabase& db, const QString& name, int count) {
    // One transaction for the whole batch, as a commit per customer would sync the disk thousands
    // of times.
    db.transaction([&](SqlExecutor& txn) {
        for (int i = 0; i < count; ++i) {
            // Each note is 1000 letters of two bytes, about 2 KB a row: 1500 customers make some 3
            // MB. The number added to the name keeps the rows distinct.
            txn.insert("customers", Row::of({{"name", name + QString::number(i)},
                                             {"note", QString(1000, QChar(u'ی'))},
                                             {"created_at", "2024-01-01T10:00:00.000"}}));
        }
    });
}

}  // namespace

// Qt Test runs init and cleanup around every test function and every data row, so nothing carries
// over from one case to the next through these members.
class TestRestore : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<HookedDatabaseFactory> m_factory;
    std::unique_ptr<AppDatabase> m_store;

    QString livePath() const { return m_dir->filePath("database/beauty_salon.db"); }

    // rowTexts writes a row as column=value, with "|" between columns, which is why the expected
    // lists hold texts such as "name=سارا". Ordering by id keeps the comparison stable.
    QStringList customerNames(SqlExecutor& db) {
        return rowTexts(db, "SELECT name FROM customers ORDER BY id");
    }

    // What a file holds, read apart from the store.
    QStringList customerNamesIn(const QString& path) {
        return rowTextsIn(path, "SELECT name FROM customers ORDER BY id");
    }

    QStringList rowTextsIn(const QString& path, const QString& sql) {
        DatabaseOpenOptions plain;
        // Asks for a connection of its own, so that the answer comes from the file at path and not
        // from the connection the store holds.
        plain.singleInstance = false;
        const auto db = m_factory->openDatabase(path, plain);
        return rowTexts(*db, sql);
    }

    // The file lies outside the "database" folder, so it does not show up in besideLive(). Version
    // is given apart from the script, which lets a row claim a version its tables do not match.
    // There is one fixed name, so a test can have one such candidate at a time.
    QString candidate(const QString& script, int version) {
        const QString path = m_dir->filePath("candidate.db");
        writeDatabaseFile(path, script, version);
        return path;
    }

    // Files that the restore leaves beside the live one.
    QStringList besideLive() const {
        // Sorted by name, so expected lists must be written in that order. Tests compare the whole
        // list, and a stray journal or scratch file therefore fails them.
        return QDir(m_dir->filePath("database")).entryList(QDir::Files, QDir::Name);
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_factory =
            std::make_shared<HookedDatabaseFactory>(std::make_shared<SqliteDatabaseFactory>(m_dir->path()));
        // Must come before the store is made: AppDatabase is given just a path, and its openings
        // have to reach the hook through the default factory.
        DatabaseFactory::setDefaultFactory(m_factory);
        m_store = std::make_unique<AppDatabase>(livePath());
        // This name marks the live salon, while the release scripts bring a customer called سارا.
        // One look at the customers then tells which file is in place.
        m_store->database()->execute(
            "INSERT INTO customers (name, created_at) VALUES ('زنده', '2024-01-01T10:00:00.000')");
    }

    // The store goes first, while its folder still exists; destroying the QTemporaryDir deletes
    // the folder and what is in it.
    void cleanup() {
        m_store.reset();
        m_factory.reset();
        m_dir.reset();
    }

    void refusalLeavesTheLiveDatabase_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("error");  // the start of the error's text

        // For this row and the next the test picks or writes the file itself, so their script and
        // version are not used.
        QTest::newRow("the live file itself")
            << QString() << 0 << "Bad state: فایل اصلی برنامه را بهعنوان پشتیبان انتخاب نکنید.";
        QTest::newRow("not a database") << "garbage" << 0 << "DatabaseException(file is not a database";
        // The index is built on x and holds 1 and 3, then its stored definition is changed to y,
        // whose values are 2 and 4. Index and table now disagree although the file still opens as
        // a database.
        QTest::newRow("damaged")
            << "CREATE TABLE customers (x, y); CREATE TABLE appointments (x);"
               "CREATE TABLE app_settings (key, value); CREATE INDEX i ON customers(x);"
               "INSERT INTO customers VALUES (1, 2), (3, 4); PRAGMA writable_schema = ON;"
               "UPDATE sqlite_master SET sql = 'CREATE INDEX i ON customers(y)' WHERE name = 'i';"
            << 13 << kNotABackup;
        QTest::newRow("version 0") << legacy::scriptUpTo(13) << 0 << kNotABackup;
        // One above 14, the version a restored database ends up with: a file from a newer program
        // cannot be taken.
        QTest::newRow("version 15") << legacy::scriptUpTo(13) << 15 << kNotABackup;
        QTest::newRow("without app_settings") << legacy::scriptUpTo(1) << 1 << kNotABackup;
        // Restored data brings no code: objects the program never makes are refused.
        const QString release13 = legacy::scriptUpTo(13);
        QTest::newRow("extra trigger")
            << release13 + "CREATE TRIGGER wipe AFTER INSERT ON customers BEGIN DELETE FROM payments; END;"
            << 13 << kNotABackup;
        // The row differs from the program's trigger in its body alone, so comparing names is not
        // enough to refuse it.
        QTest::newRow("program trigger with another body")
            << release13 +
                   "CREATE TRIGGER money_payment_insert AFTER INSERT ON payments BEGIN DELETE FROM "
                   "customers; END;"
            << 13 << kNotABackup;
        QTest::newRow("extra view") << release13 + "CREATE VIEW spy AS SELECT * FROM customers;" << 13
                                    << kNotABackup;
        QTest::newRow("extra table") << release13 + "CREATE TABLE stash (x);" << 13 << kNotABackup;
        QTest::newRow("extra index") << release13 + "CREATE INDEX idx_spy ON customers(lower(name));" << 13
                                     << kNotABackup;
        // The name belongs to the program but the kind of object does not, so the kind has to be
        // compared as well.
        QTest::newRow("program view made a table")
            << release13 + "CREATE TABLE money_by_hour_change (x);" << 13 << kNotABackup;
        // A backup must hold what the store itself would write.
        QTest::newRow("service price of 2^63 - 1")
            << release13 + "UPDATE services SET price = 9223372036854775807;" << 13
            << outOfBounds(kMoneyAmount);
        QTest::newRow("commission of 1e300") << release13 + "UPDATE staff SET commission_value = 1e300;" << 13
                                             << outOfBounds(kCommissionPercent);
        // The kind chooses the bound: 'fixed' is judged as money, where 1000000000000 is still
        // accepted and one more is not. The next row has no kind and is judged as a percentage,
        // where 101 is one too many.
        QTest::newRow("fixed service commission beyond the money bound")
            << release13 + "INSERT INTO staff_services VALUES (1, 1, 'fixed', 1000000000001);" << 13
            << outOfBounds(kMoneyAmount);
        QTest::newRow("percent service commission above 100")
            << release13 + "INSERT INTO staff_services VALUES (1, 1, NULL, 101);" << 13
            << outOfBounds(kCommissionPercent);
        // SQLite keeps text that does not convert even in a numeric column, so a range comparison
        // alone is not enough and the type of the value matters.
        QTest::newRow("text amount") << release13 + "UPDATE payments SET amount = 'a lot';" << 13
                                     << outOfBounds(kMoneyAmount);
        QTest::newRow("service of 2^53 minutes")
            << release13 + "UPDATE services SET duration_minutes = 9007199254740992;" << 13
            << outOfBounds(kServiceMinutes);
        QTest::newRow("stock of 1e308")
            << release13 + "INSERT INTO inventory_items (title, stock) VALUES ('رنگ', 1e308);" << 13
            << outOfBounds(kMaterialQuantity);
        QTest::newRow("validity of 2^40 days")
            << release13 +
                   "INSERT INTO commercial_packages (title, validity_days) VALUES ('پکیج', 1099511627776);"
            << 13 << outOfBounds(kValidityDays);
        QTest::newRow("points of -(2^63 - 1)")
            << release13 +
                   "INSERT INTO loyalty_ledger (customer_id, points, created_at) "
                   "VALUES (1, -9223372036854775807, '2024-01-01T10:00:00.000');"
            << 13 << outOfBounds(kLoyaltyPoints);
        // Settings are stored as text, so the bound has to be applied to the number the text reads
        // as.
        QTest::newRow("point value of 2^63 - 1") << release13 +
                                                        "INSERT OR REPLACE INTO app_settings VALUES "
                                                        "('loyalty_point_value', '9223372036854775807');"
                                                 << 13 << outOfBounds(kPointValue);
        QTest::newRow("opening at 25")
            << release13 + "INSERT OR REPLACE INTO app_settings VALUES ('opening_hour', '25');" << 13
            << outOfBounds(kOpeningHour);
        // Both hours lie within 0 to 24 on their own; it is the pair, 21 before 9, that is
        // refused, with the opening hour's message.
        QTest::newRow("closing before opening")
            << release13 +
                   "INSERT OR REPLACE INTO app_settings VALUES ('opening_hour', '21'), ('closing_hour', '9');"
            << 13 << outOfBounds(kOpeningHour);
        // Version 13 has to be upgraded, and that step needs the dropped table. SQLite's own error
        // comes through, and the live file must still be untouched this late in the restore.
        QTest::newRow("passes the checks but fails to upgrade")
            << legacy::scriptUpTo(13) + "DROP TABLE inventory_moves;" << 13
            << "DatabaseException(no such table: inventory_moves";
    }

    void refusalLeavesTheLiveDatabase() {
        QFETCH(QString, script);
        QFETCH(int, version);
        QFETCH(QString, error);

        QString file;
        if (QTest::currentDataTag() == QByteArray("the live file itself")) {
            file = livePath();
        } else if (QTest::currentDataTag() == QByteArray("not a database")) {
            file = m_dir->filePath("garbage.db");
            QFile garbage(file);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            // Makes 5400 bytes, well past the 100-byte header of a SQLite file. The QFile closes
            // at the end of this branch, so the bytes are on disk before the restore reads them.
            garbage.write(QByteArray("this is not a salon backup\n").repeated(200));
        } else {
            file = candidate(script, version);
        }

        try {
            m_store->restoreFrom(file);
            QFAIL("the candidate was restored");
        } catch (const AppError& e) {
            // Compares the start alone, because a database error may go on with further detail
            // after the part the row names.
            QVERIFY2(e.text().startsWith(error), qPrintable(e.text()));
        }
        // Nothing else may be there: a refused candidate leaves neither scratch files nor a safety
        // copy.
        QCOMPARE(besideLive(), QStringList({"beauty_salon.db"}));
        QCOMPARE(customerNames(*m_store->database()), QStringList({"name=زنده"}));
    }

    void restoreReplacesTheLiveDatabase() {
        const QString file = candidate(legacy::scriptUpTo(7), 7);
        QFuture<void> writeDuringRestore;
        // The hook runs inside restoreFrom, so it may start the write but must not wait for it:
        // the write waits for the restore, and both would hang. It also captures locals by
        // reference, so nothing may be opened through this factory once the test has returned.
        m_factory->onOpen = [&](const QString& path) {
            // A default-constructed future is not valid, so the write starts once, at the first
            // scratch file opened. The safety copy's name ends in ".before-restore" and does not
            // contain ".restore-".
            if (path.contains(".restore-") && !writeDuringRestore.isValid()) {
                // Another caller writes while the restore runs: it must wait and land in the new file.
                writeDuringRestore =
                    m_store->run([](AppDatabase& d) { SalonSettings(d).saveSetting("probe", "written"); });
            }
        };

        m_store->restoreFrom(file);
        writeDuringRestore.waitForFinished();

        const auto db = m_store->database();
        // The candidate was at version 7, so the restore has upgraded it and not merely copied it.
        QCOMPARE(db->rawQueryValue("PRAGMA user_version").toInt(), 14);
        QCOMPARE(customerNames(*db), QStringList({"name=سارا"}));
        QCOMPARE(SalonSettings(*m_store).setting("opening_hour"), QString("10"));
        QCOMPARE(SalonSettings(*m_store).setting("probe"), QString("written"));
        QCOMPARE(besideLive(), QStringList({"beauty_salon.db", "beauty_salon.db.before-restore"}));
        QCOMPARE(customerNamesIn(livePath() + ".before-restore"), QStringList({"name=زنده"}));
    }

    void failedReopeningPutsThePreviousFileBack() {
        const QString file = candidate(legacy::scriptUpTo(13), 13);
        bool refuse = true;
        m_factory->onOpen = [&](const QString& path) {
            // The store has been open since init, so this meets the opening that follows the swap.
            // It refuses once; a second refusal would also stop the store from opening the file
            // that was put back.
            if (path == livePath() && refuse) {
                refuse = false;
                throw AppError::database("injected");
            }
        };

        try {
            m_store->restoreFrom(file);
            QFAIL("the restore reported success");
        } catch (const AppError& e) {
            QCOMPARE(e.text(), QString("DatabaseException(injected)"));
        }
        // Shows that the injected failure was really met; without it the test could pass on some
        // other error.
        QVERIFY(!refuse);
        QCOMPARE(customerNames(*m_store->database()), QStringList({"name=زنده"}));
        QCOMPARE(besideLive(), QStringList({"beauty_salon.db", "beauty_salon.db.before-restore"}));
    }

    void readOnlyCandidateLeavesTheSalonWritable() {
        const QString file = candidate(legacy::scriptUpTo(13), 13);
        // Taken before the restore, as the new file must end up with these and not with the
        // candidate's read-only ones.
        const QFile::Permissions livePermissions = QFile::permissions(livePath());
        QVERIFY(QFile::setPermissions(
            file, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther));

        m_store->restoreFrom(file);

        QCOMPARE(QFile::permissions(livePath()), livePermissions);
        SalonSettings(*m_store).saveSetting("probe", "written");
        // A connection already open can go on writing whatever the permissions say. Closing makes
        // the next save open the file afresh, where a read-only file would fail.
        m_store->close();
        SalonSettings(*m_store).saveSetting("probe", "written again");
        QCOMPARE(SalonSettings(*m_store).setting("probe"), QString("written again"));
        QCOMPARE(customerNames(*m_store->database()), QStringList({"name=سارا"}));
    }

    void openingRemovesWhatAnInterruptedRestoreLeft() {
        const QStringList leftovers{"beauty_salon.db.restore-1700000000000000",
                                    "beauty_salon.db.restore-1700000000000000-journal",
                                    "beauty_salon.db.restore-1700000000000000.safety"};
        // The second name has the shape of a leftover but belongs to another database, so the
        // removal must match the live file's full name and not just the ".restore-" part.
        const QStringList kept{"beauty_salon.db.before-restore", "other.db.restore-1700000000000000"};
        for (const QString& name : leftovers + kept) {
            QFile file(m_dir->filePath("database/" + name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("scratch");
        }
        // The leftovers were written while the store was open, and it is the next opening that
        // clears them, so the store has to be closed first.
        m_store->close();
        m_store->database();
        QCOMPARE(besideLive(), QStringList({"beauty_salon.db", "beauty_salon.db.before-restore",
                                            "other.db.restore-1700000000000000"}));
    }

    // Another program that still writes the live file has its journal beside it; a file put in the
    // live file's place would have that journal replayed onto it after a crash of that program.
    void journalOfAnotherWriterStopsTheRestore() {
        const QString file = candidate(legacy::scriptUpTo(13), 13);
        m_store->close();
        QProcess writer;
        QVERIFY(startChild(writer, {"hold", livePath()}));

        try {
            m_store->restoreFrom(file);
            QFAIL("the candidate was restored");
        } catch (const AppError& e) {
            QCOMPARE(e.text(), QString(kAnotherProgram));
        }
        writer.kill();
        QVERIFY(writer.waitForFinished(kWaitMs));

        // The killed transaction was not committed, so opening must show the old name and not the
        // one the child was writing.
        const auto db = m_store->database();
        QCOMPARE(db->rawQueryValue("PRAGMA integrity_check").toString(), QString("ok"));
        QCOMPARE(customerNames(*db), QStringList({"name=زنده"}));
    }

    // A writer killed mid-transaction leaves its journal beside the live file: one whose header was
    // never written holds nothing SQLite replays, one it synced is played back. Either way no
    // program holds the file any more, and the restore goes ahead from the file SQLite would open.
    void journalOfAKilledWriterDoesNotStopTheRestore_data() {
        QTest::addColumn<bool>("synced");
        QTest::newRow("header never written") << false;
        QTest::newRow("synced, live file changed") << true;
    }

    void journalOfAKilledWriterDoesNotStopTheRestore() {
        QFETCH(bool, synced);
        const QString file = candidate(legacy::scriptUpTo(13), 13);
        m_store->close();
        QProcess writer;
        QVERIFY(startChild(
            writer, synced ? QStringList{"hold", livePath(), "spill"} : QStringList{"hold", livePath()}));
        // A kill gives SQLite no chance to roll back and delete its journal, which a normal exit
        // would do.
        writer.kill();
        QVERIFY(writer.waitForFinished(kWaitMs));
        QFile journal(livePath() + "-journal");
        QVERIFY(journal.open(QIODevice::ReadOnly));
        // Checks that each row really produced the journal it is named for. An empty journal fails
        // the first row too, since a read of no bytes differs from one zero byte.
        QCOMPARE(journal.read(1) != QByteArray(1, '\0'), synced);  // a synced header starts with its magic
        journal.close();

        m_store->restoreFrom(file);

        // A journal left under this name could be taken for the restored file's own and played
        // back onto it.
        QVERIFY(!QFile::exists(livePath() + "-journal"));
        QCOMPARE(customerNames(*m_store->database()), QStringList({"name=سارا"}));
        // The safety copy holds the salon as it was before the killed transaction.
        QCOMPARE(customerNamesIn(livePath() + ".before-restore"), QStringList({"name=زنده"}));
    }

    // A backup holding values at the edges of their bounds (and a setting that does not read, which
    // falls back to its default) is restored.
    void backupAtTheBoundsIsRestored() {
        // The accepted side of the refusals above: 1000000000000 where one more is refused, 100
        // where 101 is, 24 where 25 is. The buying price is twice the bound used for money
        // elsewhere and is still expected to pass, so it is not held to kMoneyAmount.
        const QString file = candidate(
            legacy::scriptUpTo(13) +
                "UPDATE services SET price = -1000000000000, duration_minutes = 1440;"
                "UPDATE staff SET commission_value = 100;"
                "INSERT INTO staff_services VALUES (1, 1, 'fixed', 1000000000000);"
                "INSERT INTO inventory_items (title, stock, buy_price) VALUES ('لاک', 1000000, "
                "2000000000000);"
                "INSERT INTO loyalty_ledger (customer_id, points, created_at) "
                "VALUES (1, -1000000000000, '2024-01-01T10:00:00.000');"
                "INSERT INTO commercial_packages (title, validity_days) VALUES ('پکیج', 36500);"
                "INSERT OR REPLACE INTO app_settings VALUES ('loyalty_point_value', '1000000000000'), "
                "('loyalty_spend_per_point', 'not a number'), ('opening_hour', '0'), ('closing_hour', '24');",
            13);
        m_store->restoreFrom(file);
        QCOMPARE(customerNames(*m_store->database()), QStringList({"name=سارا"}));
        QCOMPARE(SalonSettings(*m_store).setting("closing_hour"), QString("24"));
    }

    // A backup's kept figures are made afresh from its rows: a total that disagrees with them, or
    // that would overflow a sum, never reaches the reports.
    void keptFiguresComeFromTheRows() {
        QVERIFY(QDir().mkpath(m_dir->filePath("crafted")));
        const QString crafted = m_dir->filePath("crafted/beauty_salon.db");
        {
            // The inner block ends the store and its connection, so the crafted file is closed
            // before it is restored from.
            AppDatabase store(crafted);
            const auto db = store.database();
            db->execute(
                "INSERT INTO customers (name, created_at) VALUES ('سارا', '2024-01-01T10:00:00.000')");
            db->execute(
                "INSERT INTO payments (customer_id, amount, paid_at) VALUES (1, 250000, "
                "'2024-01-02T10:00:00.000')");
            // An update without WHERE changes existing rows only, so the payment must come first
            // to put them there. 9000000000000000000 still fits a signed 64-bit integer (about
            // 9.22e18), but two of them added together do not.
            db->execute("UPDATE money_by_hour SET income = 9000000000000000000");
            db->execute("UPDATE customer_paid SET paid = 9000000000000000000");
        }
        m_store->restoreFrom(crafted);
        const auto db = m_store->database();
        // The payment of 2024-01-02T10:00:00.000 counts under its hour, 2024-01-02T10, with its
        // real amount of 250000.
        QCOMPARE(rowTexts(*db, "SELECT hour, income FROM money_by_hour"),
                 QStringList({"hour=2024-01-02T10|income=250000"}));
        QCOMPARE(rowTexts(*db, "SELECT customer_id, paid FROM customer_paid"),
                 QStringList({"customer_id=1|paid=250000"}));
    }

    // A restore that runs out of disk says so, and leaves the salon as it was. The small disk is a
    // tmpfs of 3 MB mounted in a namespace of the child's own; where none can be made, the test skips.
    void fullDiskIsSaidSo() {
        QVERIFY(QDir().mkpath(m_dir->filePath("big")));
        const QString big = m_dir->filePath("big/beauty_salon.db");
        {
            AppDatabase other(big);
            addCustomers(*other.database(), "نو", 3000);  // some 6 MB
        }
        const QString disk = m_dir->filePath("small");
        QVERIFY(QDir().mkpath(disk));
        QProcess child;
        // Mapping the user to root inside a new namespace is what allows the mount without real
        // privileges. In the script "sh" is $0, disk is $1, this program $2 and the big salon $3.
        // exec makes the child's exit code the one seen here, and a failed mount ends with its own
        // non-zero code. The mount disappears with the namespace.
        child.start(
            "unshare",
            {"--user", "--map-root-user", "--mount", "sh", "-c",
             "mount -t tmpfs -o size=3m tmpfs \"$1\" && exec \"$2\" --child 'small disk' \"$1\" \"$3\"", "sh",
             disk, QCoreApplication::applicationFilePath(), big});
        if (!child.waitForStarted(kWaitMs)) {
            QSKIP("unshare is not there to make a small disk");
        }
        QVERIFY(child.waitForFinished(120000));
        const QStringList lines =
            QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // A non-zero exit or a different number of lines means the set-up did not work, so the
        // test skips. A restore that wrongly succeeded still prints three lines and fails at the
        // next check.
        if (child.exitCode() != 0 || lines.size() != 3) {
            QSKIP(qPrintable("no small disk could be made here: " +
                             QString::fromUtf8(child.readAllStandardError())));
        }
        QVERIFY2(lines[0].startsWith("DatabaseException(") &&
                     lines[0].contains("دیسک پر است و جای خالی کافی ندارد"),
                 qPrintable(lines[0]));
        QCOMPARE(lines[1], QString("name=زنده"));
        // The scratch files and any safety copy must be gone again, so they do not go on filling
        // the disk.
        QCOMPARE(lines[2], QString("beauty_salon.db"));
    }

    // Kills a restore of a salon of a few MB at points spread over its whole run: each time the live
    // file must open whole, with the old salon or the new one, and the safety copy, if any, whole too.
    void killedRestoreLeavesOneWholeSalon() {
        constexpr int kKills = 20;
        constexpr int kCustomers = 1500;
        const QString pristine = m_dir->filePath("pristine");
        QVERIFY(QDir().mkpath(pristine));
        const QString oldSalon = pristine + "/old.db";
        const QString newSalon = pristine + "/new.db";
        {
            AppDatabase store(oldSalon);
            addCustomers(*store.database(), "قدیم", kCustomers);
            AppDatabase other(newSalon);
            // One customer more, under another name, so the two salons cannot be mistaken for each
            // other.
            addCustomers(*other.database(), "نو", kCustomers + 1);
        }
        // The length stands in for the note itself: it keeps the compared rows small and still
        // shows a note that was cut short.
        const QString query = "SELECT name, length(note) AS note FROM customers ORDER BY id";
        const QStringList oldRows = rowTextsIn(oldSalon, query);
        const QStringList newRows = rowTextsIn(newSalon, query);

        // What the next start finds in the folder: "old", "new", or what is wrong.
        const auto inspect = [&](const QString& folder) -> QString {
            const QString live = folder + "/beauty_salon.db";
            QString found;
            {
                // Opening comes first because it rolls back a journal and removes leftovers, as
                // the next start of the program would; the checks below judge the folder after
                // that.
                AppDatabase store(live);
                const auto db = store.database();
                const QString integrity = db->rawQueryValue("PRAGMA integrity_check").toString();
                if (integrity != "ok") {
                    return "live file damaged: " + integrity;
                }
                const QStringList rows = rowTexts(*db, query);
                found = rows == oldRows   ? "old"
                        : rows == newRows ? "new"
                                          : QString("%1 other rows").arg(rows.size());
            }
            const QString safety = live + ".before-restore";
            if (QFile::exists(safety) && rowTextsIn(safety, query) != oldRows) {
                return "safety copy not whole";
            }
            // The pattern does not match ".before-restore", so the safety copy is not counted as
            // scratch.
            const QStringList scratch = QDir(folder).entryList({"*.restore-*"}, QDir::Files);
            if (!scratch.isEmpty()) {
                return "left: " + scratch.join(", ");
            }
            return found;
        };
        // Turns a database that fails to open into text, so the failure is reported with the kill
        // it followed.
        const auto outcome = [&](const QString& folder) -> QString {
            try {
                return inspect(folder);
            } catch (const AppError& e) {
                return "does not open: " + e.text();
            }
        };
        const auto prepare = [&](int run) {
            const QString folder = m_dir->filePath(QString("run-%1").arg(run));
            QDir().mkpath(folder);
            QFile::copy(oldSalon, folder + "/beauty_salon.db");
            return folder;
        };

        // One whole run tells how long a restore takes here; the kills are spread over that time.
        QElapsedTimer clock;
        QString folder = prepare(0);
        QProcess child;
        QVERIFY(startChild(child, {"restore", folder + "/beauty_salon.db", newSalon}));
        // Starts at "ready", when the child goes on to the restore. The time runs to the end of
        // the process, so it includes closing and exit.
        clock.start();
        QVERIFY(child.waitForFinished(120000));
        const qint64 whole = clock.elapsed();
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(outcome(folder), QString("new"));
        QDir(folder).removeRecursively();

        // A fixed seed gives the same draws on each execution, though the moments themselves still
        // scale with the measured time.
        QRandomGenerator random(20240101);
        QMap<QString, int> outcomes;
        for (int run = 1; run <= kKills; ++run) {
            folder = prepare(run);
            QProcess restoring;
            QVERIFY(startChild(restoring, {"restore", folder + "/beauty_salon.db", newSalon}));
            // Splits the measured time into 20 equal slices and picks a random point in the slice
            // of this run. With whole at 1000, run 3 and a draw of 0.5 this is 1000 * 2.5 / 20 =
            // 125 ms.
            const int at = int(whole * (run - 1 + random.generateDouble()) / kKills);
            // A restore that ends before its moment is not killed and is checked like the rest.
            if (!restoring.waitForFinished(at)) {
                restoring.kill();
                // The process must be gone before the folder is inspected, so that it holds no
                // lock and writes nothing more.
                QVERIFY(restoring.waitForFinished(kWaitMs));
            }
            const QString found = outcome(folder);
            QVERIFY2(
                found == "old" || found == "new",
                qPrintable(QString("kill %1 at %2 ms of %3: %4").arg(run).arg(at).arg(whole).arg(found)));
            ++outcomes[found];
            QDir(folder).removeRecursively();
        }
        // Shows how many runs ended with each salon. The test does not demand both, since that
        // depends on the speed of the machine.
        qInfo() << "restore of" << whole << "ms killed" << kKills << "times:" << outcomes;
    }
};

// Hands runChild to the test's main function, which is what the --child argument of startChild and
// of the small disk test relies on.
VYR_TEST_MAIN_WITH_CHILD(TestRestore, runChild)
#include "tst_restore.moc"
