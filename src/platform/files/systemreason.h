#pragma once

#include <QString>

namespace files
{

// The system's reason for an error code (errno) as messages show it: Qt's text, in the session's language
// where the application has Qt's texts for it, for the errors Qt names (no space left, permission denied,
// ...), and the same way for those a file's writer meets on a plant's disks that Qt leaves to the C library
// (a read-only file system, a file too large, a disk quota): QIODevice's texts "Read-only file system",
// "File too large", "Disk quota exceeded", which a translator for the session's language may give.
QString systemReason(int error);

} // namespace files
