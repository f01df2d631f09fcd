#pragma once

#include <QByteArray>
#include <QString>

// Files that must survive a power cut whole: written, flushed to disk, then renamed into place.

// Flushes the file's data to disk, so that a rename after it never shows a file whose bytes a power
// cut could still lose. Qt writes through the system's cache and offers no such call.
bool flushFile(const QString& path);

// Makes a rename in the folder last through a power cut (POSIX keeps it in the folder's own data).
void flushFolder(const QString& folder);

// The pending file beside target that a durable write goes through: target + ".pending-" +
// microseconds since the epoch.
QString pendingFileFor(const QString& target);

// Flushes the written pending file to disk and renames it over target. A failure removes the pending
// file and raises AppError; target is then as before.
void replaceWithPending(const QString& pending, const QString& target);

// Writes bytes to target through a pending file beside it (target + ".pending-" + microseconds since
// the epoch), flushed and then renamed over target. A failure removes the pending file and raises
// AppError; target is then as before.
void writeFileDurably(const QString& target, const QByteArray& bytes);
