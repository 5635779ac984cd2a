#include "files/outputfiles.h"
#include "files/outputfiles_shared.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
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

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/ioctl.h>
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

constexpr char kStagingPrefix[] = ".korva-";
// Inside a staging folder: the file a commit replaces, kept until every new file is in place.
constexpr char kPreviousPrefix[] = ".previous-";

// A staged file and its folder, as the signal handler sees them: plain C strings it may read at any moment.
struct Staged {
    std::array<char, PATH_MAX> file{};
    std::array<char, PATH_MAX> folder{};
};

constexpr int kSlots = 32;
std::array<std::atomic<Staged *>, kSlots> gStaged{};
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Removes what is staged, then lets the signal end the process (its default action: the handler is installed
// only over the default).
void onSignal(int signal)
{
    const int savedErrno = errno;
    for (auto &slot : gStaged)
        if (const Staged *s = slot.load()) {
            ::unlink(s->file.data());
            ::rmdir(s->folder.data());
        }
    struct sigaction action {
    };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    errno = savedErrno;
    raise(signal);
}

void registerStaged(Staged *staged)
{
    for (auto &slot : gStaged) {
        Staged *expected = nullptr;
        if (slot.compare_exchange_strong(expected, staged)) return;
    }
}

void unregisterStaged(Staged *staged)
{
    for (auto &slot : gStaged) {
        Staged *expected = staged;
        if (slot.compare_exchange_strong(expected, nullptr)) return;
    }
}

// The signals that would end the process, held back while a set is put in place: the handler then never
// sees a set half committed.
class SignalsHeld
{
public:
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (int s : kCleanedSignals)
            sigaddset(&held, s);
        pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t previous_;
};

// An open descriptor, closed when it goes.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(Fd &&o) noexcept : fd(o.fd) { o.fd = -1; }
    Fd &operator=(Fd &&o) noexcept
    {
        std::swap(fd, o.fd);
        return *this;
    }
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
};

// An exclusive lock on a folder, for as long as it lives: runs that stage in or commit to the same folder
// take turns. The lock is the folder's own (flock), so no file is added for it. A folder that cannot be read
// (a drop folder of mode 0733) or a file system without such locks goes on unlocked, as before there was one.
Fd lockFolder(const QByteArray &folder)
{
    Fd f(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (f.fd < 0) return f;
    while (::flock(f.fd, LOCK_EX) != 0)
        if (errno != EINTR) return Fd();
    return f;
}

void syncFolder(const QByteArray &folder)
{
    Fd f(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (f.fd >= 0) ::fsync(f.fd);
}

// The file attributes that forbid replacing a file (chattr +a, +i); 0 where the file system keeps none.
int attributesOf(const char *path)
{
    Fd f(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    int flags = 0;
    if (f.fd < 0 || ::ioctl(f.fd, FS_IOC_GETFLAGS, &flags) != 0) return 0;
    return flags & (FS_APPEND_FL | FS_IMMUTABLE_FL);
}

bool isStagingName(const char *name)
{
    return std::strncmp(name, kStagingPrefix, sizeof kStagingPrefix - 1) == 0 &&
           std::strlen(name) == sizeof kStagingPrefix - 1 + 6;
}

// Staging folders of this user in a folder whose run is gone (its lock is free): a file a killed run had
// taken aside goes back where it was if nothing took its place; the rest is removed. Call with the folder
// locked, so that no run is between making its staging folder and locking it.
void removeStaleStaging(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir) return;
    std::vector<QByteArray> stale;
    while (const dirent *entry = ::readdir(dir)) {
        if (!isStagingName(entry->d_name)) continue;
        const QByteArray path = folder + '/' + entry->d_name;
        struct stat st {
        };
        if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        Fd f(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (f.fd < 0 || ::flock(f.fd, LOCK_EX | LOCK_NB) != 0) continue; // its run is still at work
        stale.push_back(path);
    }
    ::closedir(dir);
    for (const QByteArray &path : stale) {
        const QStringList previous = QDir(QFile::decodeName(path))
                                         .entryList({QString::fromLatin1(kPreviousPrefix) + QLatin1Char('*')},
                                                    QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : previous) {
            const QByteArray target = folder + '/' + QFile::encodeName(name.mid(sizeof kPreviousPrefix - 1));
            struct stat st {
            };
            if (::lstat(target.constData(), &st) != 0 && errno == ENOENT)
                ::rename((path + '/' + QFile::encodeName(name)).constData(), target.constData());
        }
        QDir(QFile::decodeName(path)).removeRecursively();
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
    QByteArray folder() const { return path.left(path.lastIndexOf('/')); }
    QByteArray name() const { return path.mid(path.lastIndexOf('/') + 1); }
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

// Why a file in place cannot be replaced by renaming another over it, or empty when it can.
QString whyNotReplaceable(const Identity &id)
{
    const mode_t mode = id.status.st_mode;
    if (S_ISDIR(mode)) return QStringLiteral("é uma pasta");
    if (!S_ISREG(mode))
        return QStringLiteral("não é um arquivo comum (é um dispositivo, uma fila ou um soquete)");
    if (attributesOf(id.path.constData()) != 0)
        return QStringLiteral("o arquivo está marcado como imutável ou só para acréscimos (chattr)");
    if ((mode & 0222) == 0 || ::access(id.path.constData(), W_OK) != 0)
        return QStringLiteral("o arquivo é somente leitura");
    struct stat folder {
    };
    if (::stat(id.folder().constData(), &folder) != 0) return systemError(errno);
    const uid_t me = ::geteuid();
    // In a sticky folder (/tmp, a shared drop folder) only the file's or the folder's owner may replace it.
    if ((folder.st_mode & S_ISVTX) && me != 0 && id.status.st_uid != me && folder.st_uid != me)
        return QStringLiteral("o arquivo pertence a outro usuário, e a pasta só deixa o dono substituí-lo");
    if (attributesOf(id.folder().constData()) != 0)
        return QStringLiteral("a pasta está marcada como imutável ou só para acréscimos (chattr)");
    return {};
}

} // namespace

struct OutputSet::State {
    struct Output {
        QString target;
        Identity id;
        std::unique_ptr<Staged> staged;
        Fd stagingLock; // held while the staging folder lives: no other run takes it for stale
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
        o.stagingLock = Fd();
    }
};

OutputSet::OutputSet() : s_(std::make_unique<State>())
{
    for (const QString &path : pathsProtectedInEverySet())
        protect(path);
}

OutputSet::~OutputSet()
{
    for (auto &o : s_->outputs)
        s_->removeStaged(o);
}

void OutputSet::removeStagedOnSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : kCleanedSignals) {
            struct sigaction current {
            };
            if (sigaction(signal, nullptr, &current) != 0) continue;
            // Ignored (a background job's SIGINT) or handled by the program: theirs.
            if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
            struct sigaction action {
            };
            action.sa_handler = onSignal;
            sigemptyset(&action.sa_mask);
            sigaction(signal, &action, nullptr);
        }
    });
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
    // Nothing here opens a protected file: opening and closing the database would drop SQLite's locks.
    for (const Identity &p : s_->protectedFiles)
        if (o.id.sameAs(p))
            refuse(
                QStringLiteral("O arquivo %1 é o banco de dados em uso ou um arquivo dele; nada foi gravado.")
                    .arg(target));
    for (const auto &other : s_->outputs)
        if (o.id.sameAs(other.id))
            refuse(QStringLiteral("O arquivo %1 foi indicado para duas saídas (%2 e %1); nada foi gravado.")
                       .arg(target, other.target));
    if (o.id.exists)
        if (const QString why = whyNotReplaceable(o.id); !why.isEmpty()) refuse(cannotWrite(target, why));

    const QByteArray folder = o.id.folder();
    QByteArray pattern = folder + '/' + kStagingPrefix + "XXXXXX";
    // A signal between making the folder and registering it would leave the folder behind: held back until
    // the handler can see it.
    const SignalsHeld held;
    {
        const Fd folderLock = lockFolder(folder);
        removeStaleStaging(folder);
        if (!::mkdtemp(pattern.data())) refuse(cannotWrite(target, systemError(errno)));
        // Where the file system keeps no such lock, the folder counts as a live run's for ever: it is never
        // taken for stale, only left behind by a killed run.
        o.stagingLock = Fd(::open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (o.stagingLock.fd >= 0) ::flock(o.stagingLock.fd, LOCK_EX | LOCK_NB);
    }
    const QByteArray file = pattern + '/' + o.id.name();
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
        Fd f(::open(staged, O_RDONLY | O_CLOEXEC));
        if (f.fd < 0)
            refuse(cannotWrite(o.target,
                               QStringLiteral("o arquivo não foi escrito (%1)").arg(systemError(errno))));
        if (::fsync(f.fd) != 0 && errno != EINVAL) refuse(cannotWrite(o.target, systemError(errno)));
        if (o.id.exists) {
            // Owner and group first (a change of owner clears the set-id bits), then the mode. Only the
            // superuser can give a file away; a user keeps at least the group where it is one of theirs.
            if (::fchown(f.fd, o.id.status.st_uid, o.id.status.st_gid) != 0)
                (void)::fchown(f.fd, static_cast<uid_t>(-1), o.id.status.st_gid);
            if (::fchmod(f.fd, o.id.status.st_mode & 07777) != 0)
                refuse(cannotWrite(o.target, systemError(errno)));
        }
    }

    const SignalsHeld held;
    // The target folders, each locked once, in one order for every run.
    std::vector<QByteArray> folders;
    for (const auto &o : s_->outputs)
        folders.push_back(o.id.folder());
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    std::vector<Fd> locks;
    for (const QByteArray &folder : folders)
        locks.push_back(lockFolder(folder));

    // What each target held, kept aside in its staging folder: a second name for the same file where the
    // file system allows it (the target never goes missing), else the file itself moved aside.
    enum class Aside { None, Linked, Moved };
    struct Step {
        Aside aside = Aside::None;
        QByteArray previous;
        bool placed = false;
    };
    std::vector<Step> steps(s_->outputs.size());
    const auto undo = [&] {
        for (size_t i = 0; i < steps.size(); ++i) {
            const QByteArray target = s_->outputs[i].id.path;
            if (steps[i].placed && steps[i].aside == Aside::None) ::unlink(target.constData());
            if (steps[i].aside == Aside::Moved || (steps[i].placed && steps[i].aside == Aside::Linked))
                ::rename(steps[i].previous.constData(), target.constData());
        }
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        auto &o = s_->outputs[i];
        struct stat now {
        };
        if (::lstat(o.id.path.constData(), &now) != 0) {
            if (errno == ENOENT) continue;
            const int error = errno;
            undo();
            refuse(cannotWrite(o.target, systemError(error)));
        }
        if (!S_ISREG(now.st_mode)) continue; // a folder or the like made meanwhile: the rename below fails
        steps[i].previous = QByteArray(o.staged->folder.data()) + '/' + kPreviousPrefix + o.id.name();
        if (::link(o.id.path.constData(), steps[i].previous.constData()) == 0)
            steps[i].aside = Aside::Linked;
        else if (::rename(o.id.path.constData(), steps[i].previous.constData()) == 0)
            steps[i].aside = Aside::Moved;
        else {
            const int error = errno;
            undo();
            refuse(cannotWrite(o.target, systemError(error)));
        }
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        auto &o = s_->outputs[i];
        if (::rename(o.staged->file.data(), o.id.path.constData()) != 0) {
            const int error = errno;
            undo();
            refuse(
                cannotWrite(o.target, systemError(error) + QStringLiteral("; nenhum arquivo foi alterado")));
        }
        steps[i].placed = true;
    }
    for (const QByteArray &folder : folders)
        syncFolder(folder);
    for (auto &o : s_->outputs)
        s_->removeStaged(o);
}

} // namespace files
