// Restoring the live database from a backup file, with a safety copy and rollback.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <exception>
#include <filesystem>

#include <fcntl.h>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

#include "core/app_error.h"
#include "core/clock.h"
#include "data/app_database.h"
#include "data/schema.h"
#include "data/sql/database_factory.h"
#include "data/sql/sql_database.h"

namespace {

// Every scratch file of a restore is named like this, so that what a crash leaves is found again.
const QString kScratchMark = QStringLiteral(".restore-");

std::filesystem::path filePath(const QString& path) {
    return {path.toStdU16String()};
}

// Flushes the file's data to disk, so that a rename after it never shows a file whose bytes a power
// cut could still lose. Qt writes through the system's cache and offers no such call.
bool flushFile(const QString& path) {
#ifdef Q_OS_WIN
    const int fd = _wopen(reinterpret_cast<const wchar_t*>(path.utf16()), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        return false;
    }
    const bool flushed = _commit(fd) == 0;
    return _close(fd) == 0 && flushed;
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool flushed = ::fsync(fd) == 0;
    return ::close(fd) == 0 && flushed;
#endif
}

// Makes a rename in the folder last through a power cut (POSIX keeps it in the folder's own data).
void flushFolder([[maybe_unused]] const QString& folder) {
#ifndef Q_OS_WIN
    flushFile(folder);
#endif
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
    constexpr qint64 kChunk = 1 << 20;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kChunk);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            throw failure(source.errorString());
        }
        if (target.write(chunk) != chunk.size()) {
            throw failure(target.errorString());
        }
    }
    if (!target.flush()) {
        throw failure(target.errorString());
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
// the next opening would replay it onto the other file. After the store's own clean close there is
// none, so one that is there belongs to another program still writing.
void checkNoJournal(const QString& livePath) {
    for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral("-wal")}) {
        if (QFileInfo::exists(livePath + suffix)) {
            throw AppError::state(
                QStringLiteral("برنامه دیگری هنوز با فایل اصلی کار میکند؛ آن را ببندید و دوباره تلاش کنید."));
        }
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

// The checks a backup must pass: a sound file of a known version with the core tables.
void checkCandidate(DatabaseFactory& factory, const QString& copy) {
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
                       integrity.first().begin()->second.toString() == QLatin1String("ok");
    const bool known = version >= 1 && version <= schema::kVersion;
    const bool complete = tables.contains(QStringLiteral("customers")) &&
                          tables.contains(QStringLiteral("appointments")) &&
                          tables.contains(QStringLiteral("app_settings"));
    if (!sound || !known || !complete) {
        throw AppError::state(QStringLiteral("این فایل، پشتیبان سالم و سازگار ژوک نیست."));
    }
    db->close();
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
    struct Cleanup {
        QStringList paths;
        ~Cleanup() {
            for (const QString& path : paths) {
                removeScratch(path);
            }
        }
    } cleanup{{workingCopy, safetyScratch, backScratch}};

    writeCopy(candidateFile, workingCopy, livePermissions);
    const std::shared_ptr<DatabaseFactory> factory = DatabaseFactory::defaultFactory();
    checkCandidate(*factory, workingCopy);
    // Upgrade the copy as the live file would be opened: a backup that passes the checks but
    // cannot be opened never replaces the live file.
    DatabaseOpenOptions options = openOptions();
    options.singleInstance = false;
    factory->openDatabase(workingCopy, options)->close();

    openedLocked()->execute(QStringLiteral("PRAGMA wal_checkpoint(FULL)"));
    closeLocked();
    checkNoJournal(livePath);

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
            checkNoJournal(livePath);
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
