// What every platform's output sets share: the files protected in every set of the process.
#include "files/outputfiles.h"
#include "files/outputfiles_shared.h"

#include <mutex>

namespace files
{

namespace
{

std::mutex gEverySetLock;
QStringList &protectedInEverySet()
{
    static QStringList paths;
    return paths;
}

} // namespace

void OutputSet::protectInEverySet(const QString &path)
{
    const std::lock_guard<std::mutex> guard(gEverySetLock);
    if (!path.isEmpty() && !protectedInEverySet().contains(path)) protectedInEverySet() << path;
}

QStringList pathsProtectedInEverySet()
{
    const std::lock_guard<std::mutex> guard(gEverySetLock);
    return protectedInEverySet();
}

} // namespace files
