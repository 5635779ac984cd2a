/*
 * Uses a file's mode bits to tell whether the group or others have access to it, and to leave
 * access to the owner alone.
 */
#include "config/privatefile.h"

#include <QFile>

namespace config
{

bool othersMayAccess(const QString &path)
{
    const QFileDevice::Permissions open = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther |
                                          QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // Any one of the bits is enough: mode 640 gives true, 600 false.
    return QFile::permissions(path) & open;
}

void makePrivate(QFileDevice &file)
{
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace config
