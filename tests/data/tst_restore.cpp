#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include "core/app_error.h"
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

    Json invokeMethod(const QString& method, const Json& arguments) override {
        if (method == "openDatabase" && onOpen) {
            onOpen(QString::fromStdString(arguments["path"].get<std::string>()));
        }
        return m_inner->invokeMethod(method, arguments);
    }

private:
    std::shared_ptr<DatabaseFactory> m_inner;
};

const char* const kNotABackup = "Bad state: این فایل، پشتیبان سالم و سازگار ژوک نیست.";

// The test's child process. "restore" live candidate: opens the store on live, says "ready" and
// restores candidate into it. "hold" live: opens a write transaction on live, says "ready" and keeps
// it open until killed, as a program that crashes while writing.
int runChild(const QStringList& arguments) {
    const QString mode = arguments.value(0);
    const QString live = arguments.value(1);
    QTextStream out(stdout);
    try {
        auto factory = std::make_shared<SqliteDatabaseFactory>(QFileInfo(live).absolutePath());
        DatabaseFactory::setDefaultFactory(factory);
        if (mode == "hold") {
            DatabaseOpenOptions plain;
            plain.singleInstance = false;
            const auto db = factory->openDatabase(live, plain);
            db->execute("BEGIN IMMEDIATE");
            db->execute("UPDATE customers SET name = 'نیمه کاره'");
            out << "ready" << Qt::endl;
            QTextStream(stdin).readLine();
            return 0;
        }
        AppDatabase store(live);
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
    if (!child.waitForStarted()) {
        return false;
    }
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(60000)) {
            return false;
        }
    }
    return child.readLine().trimmed() == "ready";
}

// Customers of one salon, with notes long enough that a salon is a few MB and copying it takes a while.
void addCustomers(SqlDatabase& db, const QString& name, int count) {
    db.transaction([&](SqlExecutor& txn) {
        for (int i = 0; i < count; ++i) {
            txn.insert("customers", Row::of({{"name", name + QString::number(i)},
                                             {"note", QString(1000, QChar(u'ی'))},
                                             {"created_at", "2024-01-01T10:00:00.000"}}));
        }
    });
}

}  // namespace

class TestRestore : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<HookedDatabaseFactory> m_factory;
    std::unique_ptr<AppDatabase> m_store;

    QString livePath() const { return m_dir->filePath("database/beauty_salon.db"); }

    QStringList customerNames(SqlExecutor& db) {
        return rowTexts(db, "SELECT name FROM customers ORDER BY id");
    }

    // What a file holds, read apart from the store.
    QStringList customerNamesIn(const QString& path) {
        return rowTextsIn(path, "SELECT name FROM customers ORDER BY id");
    }

    QStringList rowTextsIn(const QString& path, const QString& sql) {
        DatabaseOpenOptions plain;
        plain.singleInstance = false;
        const auto db = m_factory->openDatabase(path, plain);
        return rowTexts(*db, sql);
    }

    QString candidate(const QString& script, int version) {
        const QString path = m_dir->filePath("candidate.db");
        writeDatabaseFile(path, script, version);
        return path;
    }

    // Files that the restore leaves beside the live one.
    QStringList besideLive() const {
        return QDir(m_dir->filePath("database")).entryList(QDir::Files, QDir::Name);
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_factory =
            std::make_shared<HookedDatabaseFactory>(std::make_shared<SqliteDatabaseFactory>(m_dir->path()));
        DatabaseFactory::setDefaultFactory(m_factory);
        m_store = std::make_unique<AppDatabase>(livePath());
        m_store->database()->execute(
            "INSERT INTO customers (name, created_at) VALUES ('زنده', '2024-01-01T10:00:00.000')");
    }

    void cleanup() {
        m_store.reset();
        m_factory.reset();
        m_dir.reset();
    }

    void refusalLeavesTheLiveDatabase_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("error");  // the start of the error's text

        QTest::newRow("the live file itself")
            << QString() << 0 << "Bad state: فایل اصلی برنامه را بهعنوان پشتیبان انتخاب نکنید.";
        QTest::newRow("not a database") << "garbage" << 0 << "DatabaseException(file is not a database";
        QTest::newRow("damaged")
            << "CREATE TABLE customers (x, y); CREATE TABLE appointments (x);"
               "CREATE TABLE app_settings (key, value); CREATE INDEX i ON customers(x);"
               "INSERT INTO customers VALUES (1, 2), (3, 4); PRAGMA writable_schema = ON;"
               "UPDATE sqlite_master SET sql = 'CREATE INDEX i ON customers(y)' WHERE name = 'i';"
            << 13 << kNotABackup;
        QTest::newRow("version 0") << legacy::scriptUpTo(13) << 0 << kNotABackup;
        QTest::newRow("version 15") << legacy::scriptUpTo(13) << 15 << kNotABackup;
        QTest::newRow("without app_settings") << legacy::scriptUpTo(1) << 1 << kNotABackup;
        // Restored data brings no code: objects the program never makes are refused.
        const QString release13 = legacy::scriptUpTo(13);
        QTest::newRow("extra trigger")
            << release13 + "CREATE TRIGGER wipe AFTER INSERT ON customers BEGIN DELETE FROM payments; END;" << 13
            << kNotABackup;
        QTest::newRow("program trigger with another body")
            << release13 +
                   "CREATE TRIGGER money_payment_insert AFTER INSERT ON payments BEGIN DELETE FROM customers; END;"
            << 13 << kNotABackup;
        QTest::newRow("extra view") << release13 + "CREATE VIEW spy AS SELECT * FROM customers;" << 13 << kNotABackup;
        QTest::newRow("extra table") << release13 + "CREATE TABLE stash (x);" << 13 << kNotABackup;
        QTest::newRow("extra index") << release13 + "CREATE INDEX idx_spy ON customers(lower(name));" << 13
                                     << kNotABackup;
        QTest::newRow("program view made a table") << release13 + "CREATE TABLE money_by_hour_change (x);" << 13
                                                   << kNotABackup;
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
            garbage.write(QByteArray("this is not a salon backup\n").repeated(200));
        } else {
            file = candidate(script, version);
        }

        try {
            m_store->restoreFrom(file);
            QFAIL("the candidate was restored");
        } catch (const AppError& e) {
            QVERIFY2(e.text().startsWith(error), qPrintable(e.text()));
        }
        QCOMPARE(besideLive(), QStringList({"beauty_salon.db"}));
        QCOMPARE(customerNames(*m_store->database()), QStringList({"name=زنده"}));
    }

    void restoreReplacesTheLiveDatabase() {
        const QString file = candidate(legacy::scriptUpTo(7), 7);
        QFuture<void> writeDuringRestore;
        m_factory->onOpen = [&](const QString& path) {
            if (path.contains(".restore-") && !writeDuringRestore.isValid()) {
                // Another caller writes while the restore runs: it must wait and land in the new file.
                writeDuringRestore =
                    m_store->run([](AppDatabase& d) { SalonSettings(d).saveSetting("probe", "written"); });
            }
        };

        m_store->restoreFrom(file);
        writeDuringRestore.waitForFinished();

        const auto db = m_store->database();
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
        QVERIFY(!refuse);
        QCOMPARE(customerNames(*m_store->database()), QStringList({"name=زنده"}));
        QCOMPARE(besideLive(), QStringList({"beauty_salon.db", "beauty_salon.db.before-restore"}));
    }

    void readOnlyCandidateLeavesTheSalonWritable() {
        const QString file = candidate(legacy::scriptUpTo(13), 13);
        const QFile::Permissions livePermissions = QFile::permissions(livePath());
        QVERIFY(QFile::setPermissions(
            file, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther));

        m_store->restoreFrom(file);

        QCOMPARE(QFile::permissions(livePath()), livePermissions);
        SalonSettings(*m_store).saveSetting("probe", "written");
        m_store->close();
        SalonSettings(*m_store).saveSetting("probe", "written again");
        QCOMPARE(SalonSettings(*m_store).setting("probe"), QString("written again"));
        QCOMPARE(customerNames(*m_store->database()), QStringList({"name=سارا"}));
    }

    void openingRemovesWhatAnInterruptedRestoreLeft() {
        const QStringList leftovers{"beauty_salon.db.restore-1700000000000000",
                                    "beauty_salon.db.restore-1700000000000000-journal",
                                    "beauty_salon.db.restore-1700000000000000.safety"};
        const QStringList kept{"beauty_salon.db.before-restore", "other.db.restore-1700000000000000"};
        for (const QString& name : leftovers + kept) {
            QFile file(m_dir->filePath("database/" + name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("scratch");
        }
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
            QCOMPARE(
                e.text(),
                QString(
                    "Bad state: برنامه دیگری هنوز با فایل اصلی کار میکند؛ آن را ببندید و دوباره تلاش کنید."));
        }
        writer.kill();
        QVERIFY(writer.waitForFinished());

        const auto db = m_store->database();
        QCOMPARE(db->rawQueryValue("PRAGMA integrity_check").toString(), QString("ok"));
        QCOMPARE(customerNames(*db), QStringList({"name=زنده"}));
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
            addCustomers(*other.database(), "نو", kCustomers + 1);
        }
        const QString query = "SELECT name, length(note) AS note FROM customers ORDER BY id";
        const QStringList oldRows = rowTextsIn(oldSalon, query);
        const QStringList newRows = rowTextsIn(newSalon, query);

        // What the next start finds in the folder: "old", "new", or what is wrong.
        const auto inspect = [&](const QString& folder) -> QString {
            const QString live = folder + "/beauty_salon.db";
            QString found;
            {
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
            const QStringList scratch = QDir(folder).entryList({"*.restore-*"}, QDir::Files);
            if (!scratch.isEmpty()) {
                return "left: " + scratch.join(", ");
            }
            return found;
        };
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
        clock.start();
        QVERIFY(child.waitForFinished(120000));
        const qint64 whole = clock.elapsed();
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(outcome(folder), QString("new"));
        QDir(folder).removeRecursively();

        QRandomGenerator random(20240101);
        QMap<QString, int> outcomes;
        for (int run = 1; run <= kKills; ++run) {
            folder = prepare(run);
            QProcess restoring;
            QVERIFY(startChild(restoring, {"restore", folder + "/beauty_salon.db", newSalon}));
            const int at = int(whole * (run - 1 + random.generateDouble()) / kKills);
            if (!restoring.waitForFinished(at)) {
                restoring.kill();
                QVERIFY(restoring.waitForFinished(60000));
            }
            const QString found = outcome(folder);
            QVERIFY2(
                found == "old" || found == "new",
                qPrintable(QString("kill %1 at %2 ms of %3: %4").arg(run).arg(at).arg(whole).arg(found)));
            ++outcomes[found];
            QDir(folder).removeRecursively();
        }
        qInfo() << "restore of" << whole << "ms killed" << kKills << "times:" << outcomes;
    }
};

VYR_TEST_MAIN_WITH_CHILD(TestRestore, runChild)
#include "tst_restore.moc"
