#pragma once

#include <QFileDevice>
#include <QString>

// A file only its owner may read or change (the secrets file), by each platform's own means: the mode bits
// here, the file's access list on Windows.
namespace config
{

// True when anyone but the file's owner (and, on Windows, the system's own accounts) may read or change it.
bool othersMayAccess(const QString &path);

// Makes an open file private to its owner, before anything secret is written into it.
void makePrivate(QFileDevice &file);

} // namespace config
