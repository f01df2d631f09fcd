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

void flushFolder([[maybe_unused]] const QString& folder) {
#ifndef Q_OS_WIN
    flushFile(folder);
#endif
}

void writeFileDurably(const QString& target, const QByteArray& bytes) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    const QString pending = target + QStringLiteral(".pending-") + QString::number(micros.count());
    const std::filesystem::path pendingPath(pending.toStdU16String());
    const auto failure = [&](const QString& reason) {
        std::error_code ignored;
        std::filesystem::remove(pendingPath, ignored);
        return AppError::state(QStringLiteral("فایل %1 نوشته نشد: %2").arg(target, reason));
    };
    QFile file(pending);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        throw failure(file.errorString());
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        throw failure(reason);
    }
    file.close();
    if (!flushFile(pending)) {
        throw failure(QStringLiteral("روی دیسک ذخیره نشد"));
    }
    std::error_code error;
    std::filesystem::rename(pendingPath, std::filesystem::path(target.toStdU16String()), error);
    if (error) {
        throw failure(QString::fromStdString(error.message()));
    }
    flushFolder(QFileInfo(target).absolutePath());
}
