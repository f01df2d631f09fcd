#pragma once

#include <QString>

// Settles the rollback journal of the SQLite file at path the way SQLite itself decides about it,
// and tells whether another program still holds the file. Takes the file's write lock, waiting as
// long as a statement does: a journal of a writer that died ("hot") is then played back into the
// file, as the next opening would; one left with its header never written, which SQLite ignores as
// nothing reached the file, is removed while the lock is held. Returns false, with nothing changed,
// when another program keeps the lock (it is writing) or keeps a hot journal from being played
// back (it is reading); raises AppError when the file cannot be opened.
bool settleRollbackJournal(const QString& path);
