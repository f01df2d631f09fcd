/*
 * Exercises how database backups are made, pruned, restored and downloaded, with scripted replies
 * standing in for the servers. BackupRig ties together one salon database, the fake backup service
 * and a documents folder, and points TMPDIR into its own directory so that leftovers can be
 * counted. The local tests make or forge a sealed file through the rig, then compare the live
 * database, the folders and the recorded requests. The shared-account tests use SharedModeRig
 * instead, where the server owns the backup and a download goes to a chosen path. Cleanup and the
 * start from the home page are not awaited by their callers, so their effects are polled for.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/clock.h"
#include "data/settings.h"
#include "data/sql/sql_database.h"
#include "data/sql/sqlite_database_factory.h"
#include "services/backup_service.h"
#include "services/device_backup_transport.h"
#include "services/shared/shared_backup_service.h"
#include "support/backup_fixture.h"
#include "support/salon_fixture.h"
#include "support/shared_account_fixture.h"
#include "support/test_main.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Test data columns travel through QVariant, so FakeReply has to be a registered metatype before
// addColumn and QFETCH name it. The macro must stand at global scope, outside the anonymous
// namespace.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// The refusal expected for a file that opens correctly but whose contents do not fit the program's
// schema.
const QString kNotABackup = u"Bad state: این فایل، پشتیبان سالم و سازگار ژوک نیست."_s;

// The SQLite factory refusing one statement, as a disk or a version without it would.
class NoVacuumFactory : public DatabaseFactory {
public:
    explicit NoVacuumFactory(std::shared_ptr<DatabaseFactory> inner) : m_inner(std::move(inner)) {}
    Json invokeMethod(const QString& method, const Json& arguments) override {
        // The match is on the start of the SQL text, so a VACUUM fails the way a database error
        // would while other statements still reach the real factory. That leaves snapshotTo one
        // thing to fall back from.
        if (arguments.contains("sql") && arguments["sql"].get<std::string>().starts_with("VACUUM")) {
            throw AppError::database(u"no VACUUM here"_s);
        }
        return m_inner->invokeMethod(method, arguments);
    }
    // Rows delivered one at a time come in by this separate entry point, which must be forwarded
    // too or streaming queries would break under the wrapper.
    void queryEach(const Json& arguments, const RowSink& onRow) override {
        m_inner->queryEach(arguments, onRow);
    }

private:
    std::shared_ptr<DatabaseFactory> m_inner;
};

// Reads a database file through a factory of its own, not through the salon's connection, so the
// answer comes from the file at that path. Names come in id order, which lets tests compare whole
// lists.
QStringList customerNamesIn(const QString& path) {
    auto factory = std::make_shared<SqliteDatabaseFactory>(QFileInfo(path).absolutePath());
    DatabaseOpenOptions plain;
    plain.singleInstance = false;
    QStringList names;
    for (const Row& row :
         factory->openDatabase(path, plain)->rawQuery("SELECT name FROM customers ORDER BY id")) {
        names << rowText(row, u"name");
    }
    return names;
}

// ReadWrite keeps the existing contents, where WriteOnly would truncate them; setFileTime needs
// the file open. A failing QVERIFY here only leaves this helper, and the calling test runs on with
// the failure recorded.
void setModified(const QString& path, const QDateTime& moment) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(moment, QFileDevice::FileModificationTime));
}

// Leaves exactly one byte, "x", whatever was there before, because WriteOnly truncates. The
// download test relies on that byte to recognise an untouched target. The file is closed before
// its time is set, since a later flush would move the time again.
void touch(const QString& path, const QDateTime& modified) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    setModified(path, modified);
}

// One salon, the fake backup service and a documents folder; the system's temporary folder moved
// into the test's own, so what the operations leave there is seen.
class BackupRig {
public:
    // Members are constructed before this body runs, so m_base itself lies in the original
    // temporary folder and only later work sees the changed TMPDIR. The first customer is the row
    // that restores and snapshots are checked against.
    explicit BackupRig(const SalonFixture::FactoryWrapper& wrap = {}) : salon(wrap) {
        m_oldTemp = qgetenv("TMPDIR");
        QDir(m_base.path()).mkpath("tmp");
        qputenv("TMPDIR", QFile::encodeName(m_base.filePath("tmp")));
        salon.addCustomer(u"Sara Ahmadi"_s);
    }
    // Runs before the members are destroyed, so TMPDIR no longer points into m_base when that
    // folder is deleted.
    ~BackupRig() { qputenv("TMPDIR", m_oldTemp); }

    // Builds a new service on each call. Nothing is remembered between two calls except what lies
    // in the database, the channel and the documents folder, which is how a later start of the
    // program would find it.
    BackupService service() {
        return {salon.db(), fixture.channel, fixture.client, m_base.filePath("documents")};
    }
    QString documents() const { return m_base.filePath("documents"); }
    QString automatic() const { return m_base.filePath("documents/automatic_backups"); }
    // Lists folders as well as files, so an emptied but undeleted working folder still counts as a
    // leftover.
    QStringList leftInTemp() const {
        return QDir(m_base.filePath("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    // The service is a named local because the coroutine may use it until it finishes; waitFor
    // blocks until then, so the object outlives the task.
    QString make() {
        BackupService backups = service();
        return QCoro::waitFor(backups.createAutomaticBackupIfNeeded());
    }

    // Gives nullopt when the restore succeeded and the error text otherwise, so one comparison
    // covers both outcomes.
    std::optional<QString> restore(const QString& file) {
        BackupService backups = service();
        return BackupFixture::failureOf(backups.restore(file));
    }

    // A sealed file of a copy of the live database changed by script.
    QString sealedCopy(const QString& script) {
        const QString plain = m_base.filePath("plain.db");
        QFile::remove(plain);
        BackupService::snapshotTo(salon.db(), plain);
        {
            // The script runs on the copy, never on the live database. The factory leaves scope
            // before the file is read back, so its hold on the copy is gone by then.
            auto factory = std::make_shared<SqliteDatabaseFactory>(m_base.path());
            DatabaseOpenOptions options;
            options.singleInstance = false;
            factory->openDatabase(plain, options)->execute(script);
        }
        QFile file(plain);
        file.open(QIODevice::ReadOnly);
        const QString sealed = m_base.filePath("sealed.db");
        QFile out(sealed);
        out.open(QIODevice::WriteOnly);
        // Sealed for the rig's own device, so the service can open it again and a refusal has to
        // come from what the script changed. Both QFile objects close on return, which flushes the
        // sealed bytes before a caller reads the path.
        out.write(FakeBackupService::seal(file.readAll(), fixture.deviceId()));
        return sealed;
    }

    BackupFixture fixture;
    SalonFixture salon;

private:
    QTemporaryDir m_base;
    QByteArray m_oldTemp;
};

// The messages logged while it lives: the only trace of work started and never awaited.
class LogCapture {
public:
    // Qt's message handler is a plain function pointer without a context argument, so the captured
    // lines are static. That allows one LogCapture at a time: a nested one would record its own
    // handler as the previous one and call itself.
    LogCapture() { s_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() {
        // The old handler comes back first, so nothing is appended after the list has been emptied
        // and the next capture starts clean.
        qInstallMessageHandler(s_previous);
        std::lock_guard lock(s_mutex);
        s_lines.clear();
    }
    bool contains(const QString& text) const {
        std::lock_guard lock(s_mutex);
        return std::any_of(s_lines.cbegin(), s_lines.cend(),
                           [&](const QString& line) { return line.contains(text); });
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        {
            // Messages can arrive from worker threads, hence the lock. It is released before the
            // previous handler is called, so a message logged in there would not wait on a mutex
            // its own thread holds.
            std::lock_guard lock(s_mutex);
            s_lines.append(message);
        }
        s_previous(type, context, message);
    }
    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

}  // namespace

// Qt Test runs the private slots as test functions; one ending in _data supplies rows to the slot
// of the same name. Tests build their own rig, so they do not depend on the order they run in.
class TestBackupService : public QObject {
    Q_OBJECT

private slots:
    // One sealed file a day; the next day's makes a new one and keeps the owner's seven newest.
    void dailyBackupIsMadeOnceAndPrunedToSeven() {
        BackupRig rig;
        rig.fixture.link();
        const QString tag = BackupFixture::resultOf(NativeBackupAccount::ownerTag(rig.fixture.channel));
        // Held in an optional so that the day can change midway: emplace destroys the old pin
        // before it constructs the new one, and two pins never overlap.
        std::optional<PinnedClock> clock(std::in_place, QDateTime(QDate(2025, 3, 1), QTime(9, 0)));

        const QString first = rig.make();
        QCOMPARE(first, rig.automatic() + "/sealed_auto_" + tag + "_2025-03-01.db");
        {
            QFile file(first);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(DeviceBackupTransport::isSealed(file.readAll()));
        }
        // Asking again on the same day returns the existing path, and the seal count of one shows
        // that the server was not asked a second time.
        QCOMPARE(rig.make(), first);
        QCOMPARE(rig.fixture.service.requests(u"seal"_s).size(), 1);

        // Six older of this owner, one of another owner and one whose extension is in capitals.
        const QDateTime old(QDate(2025, 1, 1), QTime(8, 0));
        // Day 3 becomes "…_2025-02-03.db", modified on 4 January. Names and modification times
        // therefore rise together, and the file of 1 February is the oldest by either measure.
        for (int day = 1; day <= 6; ++day) {
            touch(rig.automatic() +
                      QStringLiteral("/sealed_auto_%1_2025-02-%2.db").arg(tag).arg(day, 2, 10, QChar('0')),
                  old.addDays(day));
        }
        // Both are a year older than the rest, so they would be the first to go if pruning counted
        // them among this owner's files.
        const QString others = rig.automatic() + "/sealed_auto_0123456789abcdef_2024-01-01.db";
        const QString capitals = rig.automatic() + "/sealed_auto_" + tag + "_2024-01-02.DB";
        touch(others, old.addYears(-1));
        touch(capitals, old.addYears(-1));
        // The pinned clock does not reach the file system, so the first backup carries the real
        // time of writing. Moving it to 21 January puts it after the six older files and before
        // the backup made next.
        setModified(first, old.addDays(20));

        clock.emplace(QDateTime(QDate(2025, 3, 2), QTime(9, 0)));
        const QString second = rig.make();
        QCOMPARE(QFileInfo(second).fileName(), "sealed_auto_" + tag + "_2025-03-02.db");
        QCOMPARE(rig.fixture.service.requests(u"seal"_s).size(), 2);
        QStringList owners;
        for (const QString& name : QDir(rig.automatic()).entryList(QDir::Files, QDir::Name)) {
            // The owner now has 6 + 1 + 1 = 8 files, and pruning to seven removes one. The other
            // owner's file and the one ending in .DB are not part of that count.
            if (BackupService::isOwnersAutomaticBackup(name, tag)) {
                owners << name;
            }
        }
        QCOMPARE(owners.size(), 7);
        QVERIFY(!owners.contains("sealed_auto_" + tag + "_2025-02-01.db"));  // the oldest went
        QVERIFY(QFile::exists(others));
        QVERIFY(QFile::exists(capitals));
        QCOMPARE(QCoro::waitFor(rig.service().latestAutomaticBackup())->absoluteFilePath(), second);
        QTRY_VERIFY(rig.leftInTemp().isEmpty());  // removed on a worker
    }

    void withoutOwnerNothingIsMade() {
        BackupRig rig;
        BackupService backups = rig.service();
        QCOMPARE(BackupFixture::failureOf(backups.createAutomaticBackupIfNeeded()),
                 std::optional<QString>(
                     u"Bad state: ابتدا شمارهٔ صاحب سالن را در صفحهٔ پشتیبان با پیامک متصل کنید."_s));
        // With no owner linked, looking for the latest backup is no error; it simply finds none.
        QVERIFY(!QCoro::waitFor(backups.latestAutomaticBackup()));
        // isEmpty is also true for a folder that does not exist, so this holds whether or not the
        // folder was created.
        QVERIFY(QDir(rig.automatic()).isEmpty());
        QVERIFY(rig.fixture.service.web().requests().isEmpty());
    }

    // A refused seal leaves no file: neither the backup nor its pending file, nor the plain snapshot.
    void refusedSealLeavesNoFile() {
        BackupRig rig;
        rig.fixture.link();
        // Replaces the fake's normal seal answer. The server's own message is expected to reach
        // the caller behind the "Bad state: " prefix.
        rig.fixture.service.web().on("POST", u"/native-backup/seal"_s,
                                     FakeReply::json(Json{{"ok", false}, {"message", "نه"}}, 403));
        BackupService backups = rig.service();
        QCOMPARE(BackupFixture::failureOf(backups.createBackup(u"پشتیبان"_s)),
                 std::optional<QString>(u"Bad state: نه"_s));
        // The export folder is created before the seal is asked for and stays behind; the promise
        // is only that it holds nothing.
        const QStringList exports =
            QDir(rig.documents() + "/manual_backups").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(exports.size(), 1);
        QVERIFY(exports.first().startsWith("export_"));
        QVERIFY(QDir(rig.documents() + "/manual_backups/" + exports.first()).isEmpty());
        QTRY_VERIFY(rig.leftInTemp().isEmpty());  // removed on a worker
    }

    // A manual backup restored after the data changed brings the data back; no plain copy stays.
    void restoreBringsTheBackupBack() {
        BackupRig rig;
        rig.fixture.link();
        BackupService backups = rig.service();
        // The capital extension goes in and comes out as ".db", while the rest of the given name
        // is kept.
        const QString made = QCoro::waitFor(backups.createBackup(u"My backup.DB"_s));
        QCOMPARE(QFileInfo(made).fileName(), u"My backup.db"_s);
        QVERIFY(QFileInfo(made).absolutePath().startsWith(rig.documents() + "/manual_backups/export_"));

        rig.salon.addCustomer(u"Later"_s);
        QCOMPARE(rig.restore(made), std::nullopt);
        QCOMPARE(rig.salon.column("SELECT name FROM customers ORDER BY id"), QStringList{u"Sara Ahmadi"_s});
        QTRY_VERIFY(rig.leftInTemp().isEmpty());  // removed on a worker
        const QString live = rig.salon.db().databasePath();
        // SQLite pairs these side files with a database by name. One left over from the replaced
        // file could be applied to the restored one and damage it.
        QVERIFY(!QFile::exists(live + "-journal"));
        QVERIFY(!QFile::exists(live + "-wal"));
    }

    void restoreRefuses_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("error");
        // A trigger travels inside the database file and would act later by itself: here the next
        // payment would delete the customers. Valid SQLite is therefore not enough for a restore.
        QTest::newRow("extra trigger")
            << "CREATE TRIGGER wipe AFTER INSERT ON payments BEGIN DELETE FROM customers; END;"
            << kNotABackup;
        QTest::newRow("extra view") << "CREATE VIEW spy AS SELECT name FROM customers;" << kNotABackup;
    }

    void restoreRefuses() {
        QFETCH(QString, script);
        QFETCH(QString, error);
        BackupRig rig;
        rig.fixture.link();
        // The copy is taken before "Kept" is added, so a restore that went through by mistake
        // would lose that row and show up in the final comparison.
        const QString sealed = rig.sealedCopy(script);
        rig.salon.addCustomer(u"Kept"_s);
        QCOMPARE(rig.restore(sealed), std::optional<QString>(error));
        QCOMPARE(rig.salon.column("SELECT name FROM customers ORDER BY id"),
                 QStringList({u"Sara Ahmadi"_s, u"Kept"_s}));
        QTRY_VERIFY(rig.leftInTemp().isEmpty());  // removed on a worker
    }

    // Operations asked for while a restore runs wait for it and then write to the restored file:
    // none fails, and every one that saw the restored data is in it.
    void restoreWhileOthersWriteLosesNothing() {
        BackupRig rig;
        rig.fixture.link();
        // The marker exists only in the sealed copy, so finding it tells a write that the restored
        // file is already in place.
        const QString sealed = rig.sealedCopy("INSERT INTO app_settings(key, value) VALUES('restored', '1')");
        AppDatabase& store = rig.salon.db();
        std::atomic<bool> restoring{true};
        // The booking sync's way: one write after the other, each through the store's runner.
        QList<QFuture<bool>> writes;
        QFuture<void> writer = QtConcurrent::run([&] {
            int afterwards = 0;
            // The short circuit leaves afterwards at 0 while the restore runs. Once the flag
            // clears, exactly five more passes follow, and these are certain to see the restored
            // data.
            for (int i = 0; restoring || afterwards++ < 5; ++i) {
                // The marker is read and the probe written inside one run, so the returned flag
                // speaks of the same file the probe went to.
                writes.append(store.run([i](AppDatabase& db) {
                    SalonSettings settings(db);
                    const bool afterRestore = settings.setting("restored") == "1";
                    settings.saveSetting(QStringLiteral("probe_%1").arg(i),
                                         afterRestore ? "after" : "before");
                    return afterRestore;
                }));
                writes.last().waitForFinished();
            }
        });
        QCOMPARE(rig.restore(sealed), std::nullopt);
        restoring = false;
        writer.waitForFinished();
        int after = 0;
        // Writes that saw the old data may vanish with the old file, so only those that returned
        // true must be found again.
        for (qsizetype i = 0; i < writes.size(); ++i) {
            writes[i].waitForFinished();
            if (writes[i].result()) {
                ++after;
                QCOMPARE(SalonSettings(store).setting(QStringLiteral("probe_%1").arg(i)), u"after"_s);
            }
        }
        // The five passes after the restore guarantee this minimum even when no write overlapped
        // it.
        QVERIFY(after >= 5);
        QCOMPARE(rig.salon.value("PRAGMA integrity_check").toString(), u"ok"_s);
    }

    // The snapshot binds its target: a quote in the path is no problem. Without VACUUM INTO the
    // closed file is copied and the database opened again.
    void snapshotReachesAnyPath_data() {
        QTest::addColumn<bool>("vacuum");
        QTest::newRow("VACUUM INTO") << true;
        QTest::newRow("copy of the closed file") << false;
    }

    void snapshotReachesAnyPath() {
        QFETCH(bool, vacuum);
        // Left empty, the wrapper changes nothing and the snapshot can use VACUUM INTO; the other
        // row refuses that statement and forces the file copy.
        SalonFixture::FactoryWrapper wrap;
        if (!vacuum) {
            wrap = [](std::shared_ptr<DatabaseFactory> inner) {
                return std::make_shared<NoVacuumFactory>(inner);
            };
        }
        BackupRig rig(wrap);
        QTemporaryDir folder;
        const QString target = folder.filePath("it's a backup.db");
        QFile::remove(target);
        touch(target, QDateTime::currentDateTime());  // replaced
        // The copying path closes the live database for a while, so the snapshot runs exclusively
        // and other operations cannot meet a closed connection.
        rig.salon.db()
            .runExclusive([&](AppDatabase& db) { BackupService::snapshotTo(db, target); })
            .waitForFinished();
        QCOMPARE(customerNamesIn(target), QStringList{u"Sara Ahmadi"_s});
        // The snapshot was compared first, with one customer; this second one goes to the live
        // database and would fail if the connection had not come back.
        rig.salon.addCustomer(u"After"_s);  // open again
        QCOMPARE(rig.salon.column("SELECT name FROM customers ORDER BY id").size(), 2);
    }

    // In shared-account mode the automatic backup is the server's: one request, no owner account
    // and no file here. A refusal reaches the caller; the home page's start only logs it.
    void sharedAutomaticBackupIsTheServers_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("made") << FakeReply::json(Json{{"ok", true}}) << QString();
        QTest::newRow("refused") << FakeReply::json(Json{{"ok", false}, {"message", "فعلاً نه"}}, 503)
                                 << u"فعلاً نه"_s;
    }

    void sharedAutomaticBackupIsTheServers() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        QTemporaryDir documents;
        SharedModeRig rig;
        rig.account.api.web().on("POST", FakeSharedAccountApi::path("/backup/automatic"), reply);
        BackupService backups(AppDatabase::instance(), rig.account.channel, HttpClient::instance(),
                              documents.path());
        QCOMPARE(BackupFixture::failureOf(backups.createAutomaticBackupIfNeeded()),
                 error.isEmpty() ? std::nullopt : std::optional<QString>(error));
        const QList<FakeRequest> sent = rig.account.api.requests("/backup/automatic");
        QCOMPARE(sent.size(), 1);
        // Comparing the dumped text checks the whole body: an additional member would fail as well
        // as a wrong value.
        QCOMPARE(sent.first().json->dump(), Json({{"sync_protocol", 2}}).dump());
        QVERIFY(QDir(documents.path()).isEmpty());
        if (error.isEmpty()) {
            return;
        }
        // Capture begins before the start call, since that call gives back nothing to wait on and
        // its message may come at any moment.
        LogCapture log;
        BackupService::startAutomaticBackup();
        QTRY_VERIFY(log.contains(u"automatic backup skipped: "_s + error));
        // One request from the awaited call above and one from this start.
        QCOMPARE(rig.account.api.requests("/backup/automatic").size(), 2);
    }

    // The download lands whole at the chosen path or not at all: through a pending file, ended by a
    // stalled server (not by a slow one) and refused past what a restore accepts.
    // Rows about the idle limit stall on purpose against a short one; the others have the program's
    // own limit, many times what a loaded machine needs to move their bodies.
    void sharedDownloadIsWholeOrNothing_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<std::chrono::milliseconds>("idle");
        QTest::addColumn<QString>("error");  // empty: the body is the file now
        // 15 + 4000 = 4015 bytes. Sent 100 at a time that is 41 pieces with 40 pauses of 100 ms,
        // so the slow row outlasts its 3000 ms limit in total while no single pause comes near it.
        const QByteArray backup = "SQLite format 3" + QByteArray(4000, 'b');
        // Exactly the largest accepted size; appending "end" makes it three bytes too large.
        const QByteArray bound(DeviceBackupTransport::sizeLimit, 'b');
        const QString failed = u"Bad state: دریافت پشتیبان انجام نشد؛ دوباره تلاش کنید."_s;
        const QString stalled = u"TimeoutException: پاسخ سرور در زمان مقرر نرسید؛ دوباره تلاش کنید."_s;
        const std::chrono::milliseconds generous = SharedBackupService::downloadIdleLimit;
        auto file = [](const QByteArray& body, int status = 200) {
            return FakeReply::text(body, status, "application/octet-stream");
        };
        // Followed literally, the offered name would land one level above the chosen folder, where
        // the test looks for it.
        QTest::newRow("whole file, its offered name ignored")
            << file(backup).withHeader("Content-Disposition", R"(attachment; filename="../escaped.db")")
            << generous << QString();
        // 41 pieces 100 ms apart: four seconds in all, never silent for one.
        QTest::newRow("slow but never silent for long")
            << file(backup).trickle(100, 100ms) << 3000ms << QString();
        QTest::newRow("as large as a restore accepts") << file(bound) << generous << QString();
        QTest::newRow("larger than a restore accepts") << file(bound + "end") << generous << QString();
        // Unlike a refused seal, the server's message is not passed on here; the caller gets the
        // general download error.
        QTest::newRow("refused") << FakeReply::json(Json{{"ok", false}, {"message", "نه"}}, 403) << generous
                                 << failed;
        QTest::newRow("created, not 200") << file(backup, 201) << generous << failed;
        QTest::newRow("refused with a long body") << file(bound + "end", 500) << generous << failed;
        // 1000 of the 4015 bytes arrive before the silence, so there is a partial body that must
        // not reach the target.
        QTest::newRow("stalls mid-body") << file(backup).stallAfter(1000) << 1500ms << stalled;
        QTest::newRow("never answers") << FakeReply::neverAnswer() << 1500ms << stalled;
    }

    void sharedDownloadIsWholeOrNothing() {
        QFETCH(FakeReply, reply);
        QFETCH(std::chrono::milliseconds, idle);
        QFETCH(QString, error);
        SharedModeRig rig;
        rig.account.api.web().on("GET", FakeSharedAccountApi::path("/backup/download"), reply);
        QTemporaryDir outside;
        QDir(outside.path()).mkdir("chosen");
        const QString target = outside.filePath("chosen/backup.db");
        // The target already holds "x", so a failed download must leave the old file as it was,
        // not merely avoid creating a new one.
        touch(target, QDateTime::currentDateTime());

        SharedBackupService server(rig.context.heldWebSession());
        QCOMPARE(BackupFixture::failureOf(server.download(target, idle)),
                 error.isEmpty() ? std::nullopt : std::optional<QString>(error));
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.size(), error.isEmpty() ? reply.body.size() : 1);
        QVERIFY(written.readAll() == (error.isEmpty() ? reply.body : QByteArray("x")));
        // A pending file left beside the target would appear as a second name in this listing.
        QCOMPARE(QDir(outside.filePath("chosen")).entryList(QDir::Files), QStringList{u"backup.db"_s});
        QVERIFY(!QFile::exists(outside.filePath("escaped.db")));
        // One request in failing rows too: the download is not retried by itself.
        QCOMPARE(rig.account.api.requests("/backup/download").size(), 1);
    }
};

// The test class is declared in a .cpp file, so its moc output is included below; without it the
// Q_OBJECT members would have no definitions to link.
VYR_TEST_MAIN(TestBackupService)
#include "tst_backup_service.moc"
