// Restoring the live database from a backup file, with a safety copy and rollback.
#include <QFileInfo>
#include <QSet>
#include <exception>
#include <filesystem>

#include "core/app_error.h"
#include "core/clock.h"
#include "data/app_database.h"
#include "data/schema.h"
#include "data/sql/database_factory.h"
#include "data/sql/sql_database.h"

namespace {

std::filesystem::path filePath(const QString& path) {
    return {path.toStdU16String()};
}

// Copies from over to, replacing to when it exists.
void copyOver(const QString& from, const QString& to) {
    std::error_code error;
    std::filesystem::copy_file(filePath(from), filePath(to),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        throw AppError::database(QStringLiteral("فایل %1 در %2 رونوشت نشد: %3")
                                     .arg(from, to, QString::fromStdString(error.message())));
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
    // Held throughout: no operation opens the store, and so none writes, until the swap is settled.
    std::lock_guard lock(m_openMutex);

    const QString livePath = databasePath();
    if (QFileInfo(candidateFile).absoluteFilePath() == livePath) {
        throw AppError::state(QStringLiteral("فایل اصلی برنامه را بهعنوان پشتیبان انتخاب نکنید."));
    }

    const QString workingCopy =
        livePath + QStringLiteral(".restore-") + QString::number(Clock::now().toMSecsSinceEpoch() * 1000);
    struct Cleanup {
        QString path;
        ~Cleanup() { removeScratch(path); }
    } cleanup{workingCopy};

    copyOver(candidateFile, workingCopy);
    const std::shared_ptr<DatabaseFactory> factory = DatabaseFactory::defaultFactory();
    checkCandidate(*factory, workingCopy);
    // Upgrade the copy as the live file would be opened: a backup that passes the checks but
    // cannot be opened never replaces the live file.
    DatabaseOpenOptions options = openOptions();
    options.singleInstance = false;
    factory->openDatabase(workingCopy, options)->close();

    openedLocked()->execute(QStringLiteral("PRAGMA wal_checkpoint(FULL)"));
    closeLocked();

    const QString safetyCopy = livePath + QStringLiteral(".before-restore");
    copyOver(livePath, safetyCopy);
    try {
        copyOver(workingCopy, livePath);
        openedLocked();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        try {
            closeLocked();
        } catch (const std::exception&) {
            // Put the previous file back all the same.
        }
        try {
            copyOver(safetyCopy, livePath);
            openedLocked();
        } catch (const std::exception&) {
            // The restore's own failure is the one to report; the next use tries to open again.
        }
        std::rethrow_exception(failure);
    }
}
