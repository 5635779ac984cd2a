// What every platform's output sets share: the files protected in every set of the process, the staging
// folders' names and marker, and the messages.
#include "files/outputfiles.h"
#include "files/outputfiles_shared.h"

#include <mutex>
#include <stdexcept>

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

QByteArray markerText(quint64 volume, quint64 file)
{
    return "korva staging folder " + QByteArray::number(volume) + ' ' + QByteArray::number(file) + '\n';
}

QString waitingForFolder(const QString &folder)
{
    return QStringLiteral(
               "Aguardando a pasta %1: outra execução está gravando arquivos nela; esta segue quando "
               "aquela terminar.")
        .arg(folder);
}

void refuse(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

QString cannotWrite(const QString &target, const QString &why)
{
    return QStringLiteral("Não é possível gravar o arquivo %1: %2.").arg(target, why);
}

QString isTheDatabase(const QString &target)
{
    return QStringLiteral("O arquivo %1 é o banco de dados em uso ou um arquivo dele; nada foi gravado.")
        .arg(target);
}

QString namedTwice(const QString &target, const QString &first)
{
    return QStringLiteral("O arquivo %1 foi indicado para duas saídas (%2 e %1); nada foi gravado.")
        .arg(target, first);
}

QString noName()
{
    return QStringLiteral("Não é possível gravar um arquivo sem nome.");
}

QString tooManyStaged(int most)
{
    return QStringLiteral("há %1 arquivos preparados ao mesmo tempo neste programa, o máximo").arg(most);
}

QString companionOf(const QString &name)
{
    for (const QLatin1String suffix :
         {QLatin1String("-wal"), QLatin1String("-shm"), QLatin1String("-journal")})
        if (name.endsWith(suffix) && name.size() > suffix.size()) return name.chopped(suffix.size());
    return {};
}

void (*gBetweenRenamesForTests)() = nullptr;

} // namespace files
