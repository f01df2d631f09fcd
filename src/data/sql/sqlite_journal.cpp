#include "data/sql/sqlite_journal.h"

#include <sqlite3.h>
#include <filesystem>

#include "core/app_error.h"
#include "data/sql/sqlite_database_factory.h"

bool settleRollbackJournal(const QString& path) {
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close_v2(db); }
    } closer{db};
    const auto failure = [db] {
        return AppError::database(db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("open_failed"));
    };
    if (opened != SQLITE_OK) {
        throw failure();
    }
    sqlite3_busy_timeout(db, int(kSqliteBusyTimeout.count()));
    // Taking the lock reads the file first, and that read plays a hot journal back.
    const int began = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if ((began & 0xff) == SQLITE_BUSY) {
        return false;
    }
    if (began != SQLITE_OK) {
        throw failure();
    }
    // Only the holder of the lock writes a journal, so what is left of one now is stale.
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path((path + QStringLiteral("-journal")).toStdU16String()),
                            ignored);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return true;
}
