#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
        DatabaseOpenOptions plain;
        plain.singleInstance = false;
        const auto db = m_factory->openDatabase(path, plain);
        return customerNames(*db);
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
};

VYR_TEST_MAIN(TestRestore)
#include "tst_restore.moc"
