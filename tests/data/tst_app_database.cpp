#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "core/app_error.h"
#include "core/records.h"
#include "data/app_database.h"
#include "data/catalogue.h"
#include "data/settings.h"
#include "data/sql/sql_database.h"
#include "data/sql/sqlite_database_factory.h"
#include "services/mode_context.h"
#include "support/database_files.h"
#include "support/recording_database_factory.h"
#include "support/test_main.h"

class TestAppDatabase : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::shared_ptr<RecordingDatabaseFactory> m_recorder;
    std::unique_ptr<AppDatabase> m_store;
    int m_files = 0;

    QStringList serviceRows() {
        return rowTexts(
            *m_store->database(),
            "SELECT id, title, category, price, duration_minutes, active FROM services ORDER BY id");
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_recorder =
            std::make_shared<RecordingDatabaseFactory>(std::make_shared<SqliteDatabaseFactory>(m_dir.path()));
        DatabaseFactory::setDefaultFactory(m_recorder);
    }

    void init() {
        m_store = std::make_unique<AppDatabase>(m_dir.filePath(QString("salon-%1.db").arg(++m_files)));
        m_store->database();
        m_recorder->clear();
    }

    void cleanup() { m_store.reset(); }

    // ---- Lifecycle ----

    void defaultFileLiesInTheSupportFolder() {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName("Domvar");
        QCoreApplication::setApplicationName("Vyr");
        const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(support.endsWith("Domvar/Vyr"));
        QDir(support).removeRecursively();

        AppDatabase store;
        QCOMPARE(store.databasePath(), support + "/database/beauty_salon.db");
        QVERIFY(QDir(support + "/database").exists());
        QDir(support).removeRecursively();
    }

    void instanceIsReplaceable() {
        {
            ModeContext context(AppMode::Local, m_dir.filePath("replacement.db"));
            ModeContext::install(context);
            QCOMPARE(&AppDatabase::instance(), &context.store());
        }
        QVERIFY(&AppDatabase::instance() != nullptr);
        QCOMPARE(&AppDatabase::instance(), &ModeContext::current().store());
    }

    // Each mode has its own context; the store answers for the one that runs, so shared-mode
    // branches can be reached in tests.
    void instanceAnswersForTheRunningMode() {
        ModeContext shared(AppMode::SharedAccount, m_dir.filePath("shared.db"));
        ModeContext::install(shared);
        QCOMPARE(AppDatabase::instance().mode(), AppMode::Local);
        ModeContext::run(AppMode::SharedAccount);
        QCOMPARE(&AppDatabase::instance(), &shared.store());
        QCOMPARE(AppDatabase::instance().mode(), AppMode::SharedAccount);
        QCOMPARE(&ModeContext::current(), &shared);
        ModeContext::run(AppMode::Local);
        QCOMPARE(AppDatabase::instance().mode(), AppMode::Local);
        QVERIFY(&ModeContext::current().bookingSyncRevision() != &shared.bookingSyncRevision());
    }

    void closeForgetsTheConnection() {
        const auto first = m_store->database();
        QCOMPARE(m_store->database(), first);
        m_store->close();
        QVERIFY(!first->isOpen());
        const auto second = m_store->database();
        QVERIFY(second != first);
        QVERIFY(second->isOpen());
        m_store->close();
        m_store->close();  // nothing held: nothing to do
    }

    void runWorksOnThePoolAndPassesErrorsOn() {
        QThread* const caller = QThread::currentThread();
        QFuture<bool> elsewhere =
            m_store->run([caller](AppDatabase&) { return QThread::currentThread() != caller; });
        QVERIFY(elsewhere.result());

        QFuture<qint64> added = m_store->run([](AppDatabase& d) {
            return Catalogue(d).addService(SalonService("Trim", "Hair", 100, 30, true));
        });
        QCOMPARE(added.result(), 1);

        QFuture<void> failing = m_store->run([](AppDatabase&) { throw AppError::state("نشد."); });
        try {
            failing.waitForFinished();
            QFAIL("no error arrived");
        } catch (const AppError& e) {
            QCOMPARE(e.text(), QString("Bad state: نشد."));
        }
    }

    // ---- Settings ----

    void settingTellsAbsentFromEmpty() {
        QCOMPARE(SalonSettings(*m_store).setting("never_written"), std::nullopt);
        QCOMPARE(SalonSettings(*m_store).setting("closed_weekdays"), QString(""));
        SalonSettings(*m_store).saveSetting("greeting", "سلام");
        SalonSettings(*m_store).saveSetting("greeting", "درود");
        QCOMPARE(SalonSettings(*m_store).setting("greeting"), QString("درود"));
    }

    void saveSettingsWritesChangedValuesInOneStatement() {
        SalonSettings(*m_store).saveSettings({});
        QCOMPARE(m_recorder->calls().size(), 0);

        SalonSettings(*m_store).saveSettings({{"a", "1"}, {"b", "2"}});
        const auto db = m_store->database();
        const qint64 changesBefore = db->rawQueryValue("SELECT total_changes()").toLongLong();
        m_recorder->clear();
        SalonSettings(*m_store).saveSettings({{"a", "1"}, {"b", "3"}, {"c", "4"}});
        const auto calls = m_recorder->calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().method, QString("insert"));
        QCOMPARE(
            QString::fromStdString(calls.first().arguments["sql"].get<std::string>()),
            QString("INSERT INTO app_settings(key,value) VALUES (?,?),(?,?),(?,?) ON CONFLICT(key) DO UPDATE "
                    "SET value=excluded.value WHERE app_settings.value IS NOT excluded.value"));
        QCOMPARE(calls.first().arguments["arguments"].dump(), std::string(R"(["a","1","b","3","c","4"])"));
        QCOMPARE(db->rawQueryValue("SELECT total_changes()").toLongLong() - changesBefore, 2);
        QCOMPARE(rowTexts(*db, "SELECT key, value FROM app_settings WHERE key IN ('a','b','c') ORDER BY key"),
                 QStringList({"key=a|value=1", "key=b|value=3", "key=c|value=4"}));
    }

    void businessHoursFallBackAndSaveSorted() {
        m_store->database()->execute(
            "DELETE FROM app_settings WHERE key IN ('opening_hour','closing_hour','closed_weekdays')");
        const auto hours = [this] {
            const Row row = SalonSettings(*m_store).businessHours();
            return QStringList({row.value(u"opening_hour").toString(), row.value(u"closing_hour").toString(),
                                row.value(u"closed_weekdays").toString()});
        };
        QCOMPARE(SalonSettings(*m_store).businessHours().keys(),
                 QStringList({"opening_hour", "closing_hour", "closed_weekdays"}));
        QCOMPARE(hours(), QStringList({"9", "21", ""}));

        SalonSettings(*m_store).saveBusinessHours(10, 19, {7, 2, 5});
        QCOMPARE(hours(), QStringList({"10", "19", "2,5,7"}));
        SalonSettings(*m_store).saveBusinessHours(8, 20, {});
        QCOMPARE(hours(), QStringList({"8", "20", ""}));
    }

    void loyaltySettingsFallBack_data() {
        QTest::addColumn<QString>("spendText");  // null: no row
        QTest::addColumn<QString>("valueText");
        QTest::addColumn<qint64>("spend");
        QTest::addColumn<qint64>("value");

        QTest::newRow("seeded") << "100000"
                                << "1000" << qint64(100000) << qint64(1000);
        QTest::newRow("changed") << "250000"
                                 << "5000" << qint64(250000) << qint64(5000);
        QTest::newRow("absent") << QString() << QString() << qint64(100000) << qint64(1000);
        QTest::newRow("grouped or not a number") << "abc"
                                                 << "1,500" << qint64(100000) << qint64(1000);
        QTest::newRow("empty") << ""
                               << "" << qint64(100000) << qint64(1000);
    }

    void loyaltySettingsFallBack() {
        QFETCH(QString, spendText);
        QFETCH(QString, valueText);
        QFETCH(qint64, spend);
        QFETCH(qint64, value);

        const auto store = [this](const QString& key, const QString& text) {
            if (text.isNull()) {
                m_store->database()->rawDelete("DELETE FROM app_settings WHERE key = ?", {key});
            } else {
                SalonSettings(*m_store).saveSetting(key, text);
            }
        };
        store("loyalty_spend_per_point", spendText);
        store("loyalty_point_value", valueText);
        QCOMPARE(SalonSettings(*m_store).loyaltySettings(), Row::of({{"spend", spend}, {"value", value}}));
    }

    void saveLoyaltySettingsWritesBoth() {
        SalonSettings(*m_store).saveLoyaltySettings(50000, 2000);
        QCOMPARE(SalonSettings(*m_store).setting("loyalty_spend_per_point"), QString("50000"));
        QCOMPARE(SalonSettings(*m_store).setting("loyalty_point_value"), QString("2000"));
    }

    // ---- Service catalogue ----

    void servicesListActiveFirstThenCategoryAndTitle() {
        Catalogue(*m_store).addService(SalonService("Trim", "Hair", 100, 30, true));
        Catalogue(*m_store).addService(SalonService("Old", "Art", 10, 10, false));
        Catalogue(*m_store).addService(SalonService("Mask", "Face", 70, 20, true));
        Catalogue(*m_store).addService(SalonService("Brows", "Face", 50, 15, true));

        QStringList titles;
        for (const SalonService& service : Catalogue(*m_store).services()) {
            titles << service.title() + (service.active() ? "" : " (inactive)");
        }
        QCOMPARE(titles, QStringList({"Brows", "Mask", "Trim", "Old (inactive)"}));
    }

    void addAndUpdateWriteTheRecord() {
        const qint64 id = Catalogue(*m_store).addService(SalonService("Trim", "Hair", 100, 30, true, 99));
        QCOMPARE(id, 1);
        QCOMPARE(serviceRows(),
                 QStringList({"id=1|title=Trim|category=Hair|price=100|duration_minutes=30|active=1"}));

        Catalogue(*m_store).updateService(SalonService("Trim+", "Hair", 120, 45, false, id));
        QCOMPARE(serviceRows(),
                 QStringList({"id=1|title=Trim+|category=Hair|price=120|duration_minutes=45|active=0"}));

        Catalogue(*m_store).updateService(SalonService("Ghost", "None", 1, 1, true, 42));
        Catalogue(*m_store).updateService(SalonService("No id", "None", 1, 1, true));
        QCOMPARE(serviceRows(),
                 QStringList({"id=1|title=Trim+|category=Hair|price=120|duration_minutes=45|active=0"}));
    }
};

VYR_TEST_MAIN(TestAppDatabase)
#include "tst_app_database.moc"
