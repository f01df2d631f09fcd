/*
 * Replaces a file in one step: the bytes go to a new file in the same folder, are flushed, and a
 * rename then swaps them in. writeFileDurably fills that pending file and passes it to
 * replaceWithPending, which also takes one the caller wrote. Both build their errors with
 * notWritten, which deletes the pending file first.
 */
#include "data/durable_files.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <filesystem>

#include <fcntl.h>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

#include "core/app_error.h"

bool flushFile(const QString& path) {
#ifdef Q_OS_WIN
    // _commit needs a descriptor open for writing, though nothing is written here.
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
    // close() stands first so that it runs even when the flush failed.
    return ::close(fd) == 0 && flushed;
#endif
}

void flushFolder([[maybe_unused]] const QString& folder) {
#ifndef Q_OS_WIN
    // The result is dropped because the rename is already done: an error now would report target
    // as unchanged.
    flushFile(folder);
#endif
}

namespace {

AppError notWritten(const QString& target, const QString& pending, const QString& reason) {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing in place of the real reason.
    std::filesystem::remove(std::filesystem::path(pending.toStdU16String()), ignored);
    return AppError::state(QStringLiteral("فایل %1 نوشته نشد: %2").arg(target, reason));
}

}  // namespace

QString pendingFileFor(const QString& target) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return target + QStringLiteral(".pending-") + QString::number(micros.count());
}

void replaceWithPending(const QString& pending, const QString& target) {
    if (!flushFile(pending)) {
        throw notWritten(target, pending, QStringLiteral("روی دیسک ذخیره نشد"));
    }
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(pending.toStdU16String()),
                            std::filesystem::path(target.toStdU16String()), error);
    if (error) {
        throw notWritten(target, pending, QString::fromStdString(error.message()));
    }
    flushFolder(QFileInfo(target).absolutePath());
}

void writeFileDurably(const QString& target, const QByteArray& bytes) {
    const QString pending = pendingFileFor(target);
    QFile file(pending);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        throw notWritten(target, pending, file.errorString());
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // Read before close(), which clears the error text; the file is closed before notWritten
        // because Windows can refuse to delete an open one.
        const QString reason = file.errorString();
        file.close();
        throw notWritten(target, pending, reason);
    }
    file.close();
    replaceWithPending(pending, target);
}
