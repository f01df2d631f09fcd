#pragma once

#include <QString>

// The file name of a manual backup from what the user typed: trimmed, one trailing ".db" (any case)
// dropped and ".db" put back. Refuses with a format error and one Persian sentence a name that is
// empty, holds a character Windows does not allow, ends in a full stop, is a reserved device name
// or is longer than 180 bytes of UTF-8.
QString backupFileName(const QString& typed);
