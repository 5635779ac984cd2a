#include "files/outputfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files
{

namespace
{

[[noreturn]] void refuse(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString cannotWrite(const QString &target, const QString &why)
{
    return QStringLiteral("Não é possível gravar o arquivo %1: %2.").arg(target, why);
}

// A staged file and its folder, as the signal handler sees them: plain C strings it may read at any moment.
struct Staged {
    std::array<char, PATH_MAX> file{};
    std::array<char, PATH_MAX> folder{};
};

constexpr int kSlots = 32;
std::array<std::atomic<Staged *>, kSlots> gStaged{};
std::mutex gRegistryLock;
int gRegistered = 0;
struct sigaction gPreviousInt {
}, gPreviousTerm{};

// Removes what is staged, then lets the signal do what it did before (by default, end the process).
void onSignal(int signal)
{
    for (auto &slot : gStaged)
        if (const Staged *s = slot.load()) {
            ::unlink(s->file.data());
            ::rmdir(s->folder.data());
        }
    sigaction(signal, signal == SIGINT ? &gPreviousInt : &gPreviousTerm, nullptr);
    raise(signal);
}

void registerStaged(Staged *staged)
{
    const std::lock_guard<std::mutex> guard(gRegistryLock);
    for (auto &slot : gStaged) {
        Staged *expected = nullptr;
        if (slot.compare_exchange_strong(expected, staged)) break;
    }
    if (gRegistered++ == 0) {
        struct sigaction action {
        };
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &gPreviousInt);
        sigaction(SIGTERM, &action, &gPreviousTerm);
    }
}

void unregisterStaged(Staged *staged)
{
    const std::lock_guard<std::mutex> guard(gRegistryLock);
    for (auto &slot : gStaged) {
        Staged *expected = staged;
        if (slot.compare_exchange_strong(expected, nullptr)) break;
    }
    if (--gRegistered == 0) {
        sigaction(SIGINT, &gPreviousInt, nullptr);
        sigaction(SIGTERM, &gPreviousTerm, nullptr);
    }
}

// A file as the file system knows it: its path with every link resolved, and, when it exists, its identity.
struct Identity {
    QByteArray path;
    bool exists = false;
    struct stat status {
    };

    bool sameAs(const Identity &other) const
    {
        if (exists && other.exists)
            return status.st_dev == other.status.st_dev && status.st_ino == other.status.st_ino;
        return path == other.path;
    }
};

// Resolves every link of a target; a missing target is resolved through its folder. Throws when the folder is
// missing or the target is a link to nothing.
Identity identify(const QString &target)
{
    const QFileInfo info(target);
    const QByteArray path = QFile::encodeName(info.absoluteFilePath());
    Identity id;
    char resolved[PATH_MAX];
    struct stat link {
    };
    if (::lstat(path.constData(), &link) == 0) {
        if (!::realpath(path.constData(), resolved))
            refuse(cannotWrite(target, S_ISLNK(link.st_mode)
                                           ? QStringLiteral("é um atalho para um arquivo que não existe")
                                           : systemError(errno)));
        id.path = resolved;
        id.exists = ::stat(resolved, &id.status) == 0;
        return id;
    }
    if (errno != ENOENT) refuse(cannotWrite(target, systemError(errno)));
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    if (!::realpath(folder.constData(), resolved))
        refuse(cannotWrite(target, QStringLiteral("a pasta %1 não existe").arg(info.absolutePath())));
    id.path = QByteArray(resolved) + '/' + QFile::encodeName(info.fileName());
    return id;
}

} // namespace

struct OutputSet::State {
    struct Output {
        QString target;
        Identity id;
        std::unique_ptr<Staged> staged;
    };
    std::vector<Identity> protectedFiles;
    std::vector<Output> outputs;

    void removeStaged(Output &o)
    {
        if (!o.staged) return;
        unregisterStaged(o.staged.get());
        // Whatever a writer left in the private folder goes with it.
        QDir(QFile::decodeName(o.staged->folder.data())).removeRecursively();
        o.staged.reset();
    }
};

OutputSet::OutputSet() : s_(std::make_unique<State>()) {}

OutputSet::~OutputSet()
{
    for (auto &o : s_->outputs)
        s_->removeStaged(o);
}

void OutputSet::protect(const QString &path)
{
    if (path.isEmpty()) return;
    // SQLite names the companions after the file it opened, with every link resolved.
    QStringList names = {path};
    try {
        names << QFile::decodeName(identify(path).path);
    } catch (const std::runtime_error &) {
    }
    for (const QString &name : names)
        for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
            try {
                s_->protectedFiles.push_back(identify(name + QLatin1String(suffix)));
            } catch (const std::runtime_error &) {
                // A database without a folder is no file an output could be.
            }
        }
}

QString OutputSet::add(const QString &target)
{
    if (target.isEmpty()) refuse(QStringLiteral("Não é possível gravar um arquivo sem nome."));
    State::Output o;
    o.target = target;
    o.id = identify(target);
    if (o.id.exists) {
        const mode_t mode = o.id.status.st_mode;
        if (S_ISDIR(mode)) refuse(cannotWrite(target, QStringLiteral("é uma pasta")));
        if (!S_ISREG(mode))
            refuse(
                cannotWrite(target, QStringLiteral("não é um arquivo comum (é um dispositivo, uma fila ou um "
                                                   "soquete)")));
        if ((mode & 0222) == 0 || ::access(o.id.path.constData(), W_OK) != 0)
            refuse(cannotWrite(target, QStringLiteral("o arquivo é somente leitura")));
    }
    for (const Identity &p : s_->protectedFiles)
        if (o.id.sameAs(p))
            refuse(
                QStringLiteral("O arquivo %1 é o banco de dados em uso ou um arquivo dele; nada foi gravado.")
                    .arg(target));
    for (const auto &other : s_->outputs)
        if (o.id.sameAs(other.id))
            refuse(QStringLiteral("O arquivo %1 foi indicado para duas saídas (%2 e %1); nada foi gravado.")
                       .arg(target, other.target));

    const QByteArray folder = o.id.path.left(o.id.path.lastIndexOf('/'));
    const QByteArray name = o.id.path.mid(o.id.path.lastIndexOf('/') + 1);
    QByteArray pattern = folder + "/.korva-XXXXXX";
    if (!::mkdtemp(pattern.data())) refuse(cannotWrite(target, systemError(errno)));
    const QByteArray file = pattern + '/' + name;
    if (static_cast<size_t>(file.size()) >= PATH_MAX) {
        ::rmdir(pattern.constData());
        refuse(cannotWrite(target, systemError(ENAMETOOLONG)));
    }
    o.staged = std::make_unique<Staged>();
    std::memcpy(o.staged->folder.data(), pattern.constData(), pattern.size() + 1);
    std::memcpy(o.staged->file.data(), file.constData(), file.size() + 1);
    registerStaged(o.staged.get());
    s_->outputs.push_back(std::move(o));
    return QFile::decodeName(file);
}

void OutputSet::commit()
{
    for (auto &o : s_->outputs) {
        const char *staged = o.staged->file.data();
        const int fd = ::open(staged, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            refuse(cannotWrite(o.target,
                               QStringLiteral("o arquivo não foi escrito (%1)").arg(systemError(errno))));
        const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
        const int error = errno;
        ::close(fd);
        if (!synced) refuse(cannotWrite(o.target, systemError(error)));
        if (o.id.exists && ::chmod(staged, o.id.status.st_mode & 07777) != 0)
            refuse(cannotWrite(o.target, systemError(errno)));
    }
    for (auto &o : s_->outputs) {
        if (::rename(o.staged->file.data(), o.id.path.constData()) != 0)
            refuse(cannotWrite(o.target, systemError(errno)));
        s_->removeStaged(o);
    }
}

} // namespace files
