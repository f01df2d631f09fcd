// Restoring the live database from a backup file, with a safety copy and rollback.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStorageInfo>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "core/app_error.h"
#include "core/clock.h"
#include "data/app_database.h"
#include "data/booking_event_alerts.h"
#include "data/durable_files.h"
#include "data/schema.h"
#include "data/sql/database_factory.h"
#include "data/sql/sql_database.h"
#include "data/sql/sqlite_journal.h"
#include "data/stored_bounds.h"

namespace {

// Every scratch file of a restore is named like this, so that what a crash leaves is found again.
const QString kScratchMark = QStringLiteral(".restore-");

std::filesystem::path filePath(const QString& path) {
    return {path.toStdU16String()};
}

// Why a restore could not write, when the disk is full: said in words, as the system's own text
// for it ("Unknown error" after a write cut short) tells the desk nothing.
const QString kDiskFull = QStringLiteral("دیسک پر است و جای خالی کافی ندارد");

constexpr qint64 kChunk = 1 << 20;

// Why writing target failed, with remaining bytes of the copy still to write.
QString writeFailure(const QFile& target, qint64 remaining) {
    const QStorageInfo disk(QFileInfo(target.fileName()).absolutePath());
    if (target.error() == QFileDevice::ResourceError ||
        (disk.isValid() && disk.bytesAvailable() < std::max(remaining, kChunk))) {
        return kDiskFull;
    }
    return target.errorString();
}

// Writes a new file to with the bytes of from and the given permissions, flushed to disk.
void writeCopy(const QString& from, const QString& to, std::filesystem::perms permissions) {
    const auto failure = [&](const QString& reason) {
        return AppError::database(QStringLiteral("فایل %1 در %2 رونوشت نشد: %3").arg(from, to, reason));
    };
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        throw failure(source.errorString());
    }
    std::error_code ignored;
    std::filesystem::remove(filePath(to), ignored);
    // Created anew rather than copied: a copy would carry the source's permission bits.
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        throw failure(target.errorString());
    }
    qint64 written = 0;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kChunk);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            throw failure(source.errorString());
        }
        if (target.write(chunk) != chunk.size()) {
            throw failure(writeFailure(target, source.size() - written));
        }
        written += chunk.size();
    }
    if (!target.flush()) {
        throw failure(writeFailure(target, 0));
    }
    target.close();
    if (!flushFile(to)) {
        throw failure(QStringLiteral("روی دیسک ذخیره نشد"));
    }
    std::error_code error;
    std::filesystem::permissions(filePath(to), permissions, std::filesystem::perm_options::replace, error);
    if (error) {
        throw failure(QString::fromStdString(error.message()));
    }
}

// Puts from in the place of to in one step: after a crash to is whole, the old file or the new one.
void renameOver(const QString& from, const QString& to) {
    std::error_code error;
    std::filesystem::rename(filePath(from), filePath(to), error);
    if (error) {
        throw AppError::database(QStringLiteral("فایل %1 جایگزین %2 نشد: %3")
                                     .arg(from, to, QString::fromStdString(error.message())));
    }
    flushFolder(QFileInfo(to).absolutePath());
}

// A journal or WAL beside the live file belongs to that file: put another file in its place and
// the next opening would replay it onto the other file. Once the store has closed the file, a
// program that holds its lock is still writing; a journal it left when it died is played back now,
// as the next opening would, and one SQLite ignores is removed. A WAL outlives the store's close
// only while another program has the file open.
void checkNoOtherProgram(const QString& livePath) {
    if (!settleRollbackJournal(livePath) || QFileInfo::exists(livePath + QStringLiteral("-wal"))) {
        throw AppError::state(
            QStringLiteral("برنامه دیگری هنوز با فایل اصلی کار میکند؛ آن را ببندید و دوباره تلاش کنید."));
    }
}

// Removes a scratch file and what SQLite may have left beside it.
void removeScratch(const QString& path) {
    for (const QString& suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        std::error_code ignored;
        std::filesystem::remove(filePath(path + suffix), ignored);
    }
}

struct SchemaEntry {
    QString type;
    QString sql;
};

// The schema objects of a database by name, SQLite's own ("sqlite_…") left out.
QHash<QString, SchemaEntry> schemaObjects(SqlDatabase& db) {
    QHash<QString, SchemaEntry> objects;
    for (const Row& row : db.rawQuery(QStringLiteral("SELECT type, name, sql FROM sqlite_master"))) {
        const QString name = rowText(row, u"name");
        if (!name.startsWith(QLatin1String("sqlite_"))) {
            objects.insert(name, {rowText(row, u"type"), rowText(row, u"sql")});
        }
    }
    return objects;
}

// Every object this program makes: those of a new database of the current schema, made at path.
QHash<QString, SchemaEntry> programObjects(DatabaseFactory& factory, const QString& path,
                                           DatabaseOpenOptions options) {
    options.singleInstance = false;
    const std::shared_ptr<SqlDatabase> db = factory.openDatabase(path, options);
    BookingEventAlerts::createTable(*db);
    QHash<QString, SchemaEntry> objects = schemaObjects(*db);
    db->close();
    return objects;
}

// Restored data must not bring code with it: each table, index and view must be one of the
// program's own (an older file may lack some, and older views read differently), and each trigger
// exactly the program's, since triggers write.
bool holdsOnlyProgramObjects(SqlDatabase& candidate, const QHash<QString, SchemaEntry>& known) {
    const QHash<QString, SchemaEntry> objects = schemaObjects(candidate);
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const auto own = known.constFind(it.key());
        if (own == known.cend() || own->type != it->type) {
            return false;
        }
        if (it->type == QLatin1String("trigger") && own->sql != it->sql) {
            return false;
        }
    }
    return true;
}

// The checks a backup must pass: a sound file of a known version with the core tables and nothing
// but the program's own schema objects.
void checkCandidate(DatabaseFactory& factory, const QString& copy, const QHash<QString, SchemaEntry>& known) {
    DatabaseOpenOptions options;
    options.singleInstance = false;
    const std::shared_ptr<SqlDatabase> db = factory.openDatabase(copy, options);  // closes when dropped
    const Rows integrity = db->rawQuery(QStringLiteral("PRAGMA integrity_check"));
    const qint64 version = db->rawQueryValue(QStringLiteral("PRAGMA user_version")).toLongLong();
    QSet<QString> tables;
    for (const Row& row : db->rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"))) {
        tables.insert(rowText(row, u"name"));
    }
    const bool sound = integrity.size() == 1 && integrity.first().size() == 1 &&
                       integrity.first().valueAt(0).toString() == QLatin1String("ok");
    const bool knownVersion = version >= 1 && version <= schema::kVersion;
    const bool complete = tables.contains(QStringLiteral("customers")) &&
                          tables.contains(QStringLiteral("appointments")) &&
                          tables.contains(QStringLiteral("app_settings"));
    if (!sound || !knownVersion || !complete || !holdsOnlyProgramObjects(*db, known)) {
        throw AppError::state(QStringLiteral("این فایل، پشتیبان سالم و سازگار ژوک نیست."));
    }
    db->close();
}

// Upgrades the copy as the live file would be opened, so that a backup that passes the checks but
// cannot be opened never replaces the live file. Then its values must lie inside the bounds every
// write keeps, and only then are its lookup indexes and kept figures made, the figures afresh from
// its rows: no value the store would refuse, and no total that disagrees with its rows, reaches the
// reports (nor overflows a sum before the check could refuse it).
void prepareCandidate(DatabaseFactory& factory, const QString& copy, DatabaseOpenOptions options) {
    options.singleInstance = false;
    options.onOpen = nullptr;
    try {
        const std::shared_ptr<SqlDatabase> db = factory.openDatabase(copy, options);  // closes when dropped
        checkStoredBounds(*db);
        db->transaction([](SqlExecutor& txn) {
            schema::createLookupIndexes(txn);
            schema::rebuildKeptFigures(txn);
        });
        db->close();
    } catch (const AppError& error) {
        // SQLite's SQLITE_FULL: the copy grew past the free space.
        if (error.kind() == AppError::Kind::Database && error.code() == QLatin1String("13")) {
            throw AppError::database(QStringLiteral("فایل پشتیبان آماده نشد: ") + kDiskFull);
        }
        throw;
    }
}

}  // namespace

void AppDatabase::restoreFrom(const QString& candidateFile) {
    if (m_mode != AppMode::Local) {
        throw AppError::state(QStringLiteral("بازگردانی فایل پشتیبان فقط در حالت همین رایانه انجام میشود."));
    }
    // Held throughout: no operation opens the store, and so none writes, until the swap is settled.
    std::lock_guard lock(m_openMutex);

    const QString livePath = databasePath();
    if (QFileInfo(candidateFile).absoluteFilePath() == livePath) {
        throw AppError::state(QStringLiteral("فایل اصلی برنامه را بهعنوان پشتیبان انتخاب نکنید."));
    }
    // Open before this restore makes scratch files: an opening removes those of an interrupted one.
    openedLocked();
    // Whatever the candidate's permission bits, the restored file keeps the live file's.
    std::error_code unknown;
    std::filesystem::perms livePermissions =
        std::filesystem::status(filePath(livePath), unknown).permissions();
    if (unknown || livePermissions == std::filesystem::perms::unknown) {
        livePermissions = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    }

    const QString workingCopy =
        livePath + kScratchMark + QString::number(Clock::now().toMSecsSinceEpoch() * 1000);
    const QString safetyScratch = workingCopy + QStringLiteral(".safety");
    const QString backScratch = workingCopy + QStringLiteral(".back");
    const QString referenceScratch = workingCopy + QStringLiteral(".reference");
    struct Cleanup {
        QStringList paths;
        ~Cleanup() {
            for (const QString& path : paths) {
                removeScratch(path);
            }
        }
    } cleanup{{workingCopy, safetyScratch, backScratch, referenceScratch}};

    writeCopy(candidateFile, workingCopy, livePermissions);
    const std::shared_ptr<DatabaseFactory> factory = DatabaseFactory::defaultFactory();
    checkCandidate(*factory, workingCopy, programObjects(*factory, referenceScratch, openOptions()));
    prepareCandidate(*factory, workingCopy, openOptions());

    openedLocked()->execute(QStringLiteral("PRAGMA wal_checkpoint(FULL)"));
    closeLocked();
    checkNoOtherProgram(livePath);

    // Each replacement is written beside its target, flushed, then renamed over it, so that a crash
    // at any moment leaves the live file and the safety copy whole.
    const QString safetyCopy = livePath + QStringLiteral(".before-restore");
    writeCopy(livePath, safetyScratch, livePermissions);
    renameOver(safetyScratch, safetyCopy);
    try {
        renameOver(workingCopy, livePath);
        openedLocked();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        try {
            closeLocked();
        } catch (const std::exception&) {
            // Put the previous file back all the same.
        }
        try {
            checkNoOtherProgram(livePath);
            writeCopy(safetyCopy, backScratch, livePermissions);
            renameOver(backScratch, livePath);
            openedLocked();
        } catch (const std::exception&) {
            // The restore's own failure is the one to report; the next use tries to open again.
        }
        std::rethrow_exception(failure);
    }
}

void AppDatabase::removeRestoreLeftovers() const {
    const QFileInfo live(databasePath());
    const QString prefix = live.fileName() + kScratchMark;
    const QDir folder = live.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.startsWith(prefix)) {
            std::error_code ignored;
            std::filesystem::remove(filePath(folder.filePath(name)), ignored);
        }
    }
}
