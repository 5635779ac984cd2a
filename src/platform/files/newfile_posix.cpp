/*
 * Makes or places files on POSIX systems through calls that test for an existing name and take it
 * in one step, so no other process can slip in between.
 */
#include "files/newfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace files
{

namespace
{

NewFile failed(int error)
{
    return {error == EEXIST ? NewFile::Outcome::Exists : NewFile::Outcome::Failed,
            QString::fromLocal8Bit(std::strerror(error))};
}

} // namespace

NewFile createNew(const QString &path)
{
    if (path.isEmpty()) return failed(ENOENT);
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // Kept before the link check, whose own system calls may change errno.
        const int error = errno;
        // A link at the name counts as Exists whatever error the open gave.
        return failed(QFileInfo(path).isSymLink() ? EEXIST : error);
    }
    ::close(fd);
    return {NewFile::Outcome::Done, {}};
}

// Both paths must be on one file system, since a hard link cannot cross to another; that case
// comes back as Failed.
NewFile placeNew(const QString &from, const QString &to)
{
    // A hard link fails where anything is at `to`; the name `from` then goes.
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return failed(errno);
    ::unlink(QFile::encodeName(from).constData());
    return {NewFile::Outcome::Done, {}};
}

} // namespace files
