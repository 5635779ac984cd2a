// The output sets' primitives on POSIX (outputfiles_platform.h): descriptors and the *at calls, flock for a
// folder's turn and a staging folder's life, and the signal handler that removes what is staged.
#include "files/outputfiles_platform.h"
#include "files/systemreason.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files::sys
{

// A staged file as the signal handler sees it: descriptors and plain names in a slot of a table that is
// never freed, so that the handler, on whatever thread it runs, reads nothing that may go meanwhile.
struct Registered {
    enum : int { Free, Filling, Staged, Committing, Removing };
    std::atomic<int> state{Free};
    int folder = -1;  // the target's folder, which holds the staging folder
    int staging = -1; // the staging folder
    char stagingName[32] = {};
    char file[NAME_MAX + 1] = {};
    char marker[96] = {}; // the marker's text, written again where the folder cannot go
};

namespace
{

using Slot = Registered;

// The table grows by whole chunks that stay for the life of the process; beyond the last a set is refused.
constexpr int kChunkSlots = 32;
constexpr int kChunks = 64;
std::array<std::atomic<Slot *>, kChunks> gChunks{};
std::mutex gGrowing;
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// How long the handler waits for a set being put in place before it lets the signal end the process anyway
// (the set is then as after a crash: the next run in the folder puts back what it had taken aside).
constexpr int kHandlerWaitMs = 5000;

void removeStagedOf(const Slot &s)
{
    ::unlinkat(s.staging, s.file, 0);
    ::unlinkat(s.staging, kMarker, 0);
    // Only an empty folder goes, never another's. One a writer left a file in keeps its marker, so that the
    // next run in the folder knows it for a run's own and removes it.
    if (::unlinkat(s.folder, s.stagingName, AT_REMOVEDIR) != 0 && errno == ENOTEMPTY) {
        const int m =
            ::openat(s.staging, kMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m >= 0) {
            (void)!::write(m, s.marker, std::strlen(s.marker));
            ::close(m);
        }
    }
}

// Removes what is staged, then lets the signal end the process (its default action: the handler is installed
// only over the default). Async-signal-safe: atomics, *at calls, nanosleep, sigaction, raise.
void onSignal(int signal)
{
    const int savedErrno = errno;
    int waited = 0; // in all, over every slot
    for (auto &chunk : gChunks) {
        Slot *slots = chunk.load();
        if (!slots) break;
        for (int i = 0; i < kChunkSlots; ++i) {
            Slot &s = slots[i];
            for (;; ++waited) {
                int state = s.state.load();
                if (state == Slot::Staged && s.state.compare_exchange_strong(state, Slot::Removing)) {
                    removeStagedOf(s);
                    break;
                }
                // A set being staged or put in place on another thread (which holds the signals back): it
                // is whole in a moment.
                if ((state != Slot::Filling && state != Slot::Committing) || waited >= kHandlerWaitMs) break;
                const timespec ms{0, 1000000};
                ::nanosleep(&ms, nullptr);
            }
        }
    }
    struct sigaction action {
    };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    errno = savedErrno;
    raise(signal);
}

// A free slot, marked Filling; null when the table is full.
Slot *takeSlot()
{
    for (int c = 0; c < kChunks; ++c) {
        Slot *slots = gChunks[c].load();
        if (!slots) {
            const std::lock_guard<std::mutex> guard(gGrowing);
            slots = gChunks[c].load();
            if (!slots) {
                slots = new Slot[kChunkSlots]; // never freed: the handler may read it at any moment
                gChunks[c].store(slots);
            }
        }
        for (int i = 0; i < kChunkSlots; ++i) {
            int expected = Slot::Free;
            if (slots[i].state.compare_exchange_strong(expected, Slot::Filling)) return &slots[i];
        }
    }
    return nullptr;
}

QByteArray encoded(const QString &name)
{
    return QFile::encodeName(name);
}

// An open descriptor, closed when it goes.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
};

// The file attributes that forbid replacing a file (chattr +a, +i); 0 where the file system keeps none.
int attributesOf(const char *path)
{
    const Fd f(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    int flags = 0;
    if (f.fd < 0 || ::ioctl(f.fd, FS_IOC_GETFLAGS, &flags) != 0) return 0;
    return flags & (FS_APPEND_FL | FS_IMMUTABLE_FL);
}

} // namespace

QString Identity::folder() const
{
    const QByteArray f = path.left(path.lastIndexOf('/'));
    return QFile::decodeName(f.isEmpty() ? QByteArray("/") : f);
}

QString Identity::name() const
{
    return QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
}

Folder::~Folder()
{
    if (h_ >= 0) ::close(h_);
}

Turn::~Turn()
{
    if (h_ >= 0) ::close(h_); // the flock goes with its descriptor
}

QString reason(Error error)
{
    return systemReason(error);
}

bool isExists(Error error)
{
    return error == EEXIST;
}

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
                                           : reason(errno)));
        id.path = resolved;
        id.exists = ::stat(resolved, &id.status) == 0;
        return id;
    }
    if (errno != ENOENT) refuse(cannotWrite(target, reason(errno)));
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    if (!::realpath(folder.constData(), resolved))
        refuse(cannotWrite(target, QStringLiteral("a pasta %1 não existe").arg(info.absolutePath())));
    id.path = QByteArray(resolved) + '/' + QFile::encodeName(info.fileName());
    return id;
}

QString pathOf(const Identity &id)
{
    return QFile::decodeName(id.path);
}

QString whyNotReplaceable(const Identity &id)
{
    const mode_t mode = id.status.st_mode;
    if (S_ISDIR(mode)) return isAFolder();
    if (!S_ISREG(mode)) return notARegularFile();
    if (attributesOf(id.path.constData()) != 0)
        return QStringLiteral("o arquivo está marcado como imutável ou só para acréscimos (chattr)");
    const QByteArray folderPath = encoded(id.folder());
    struct stat folder {
    };
    if (::stat(folderPath.constData(), &folder) != 0) return reason(errno);
    const uid_t me = ::geteuid();
    // In a sticky folder (/tmp, a shared drop folder) only the file's or the folder's owner may replace it:
    // said before the file's own mode, which is not why (another user's file is most often read-only to us).
    if ((folder.st_mode & S_ISVTX) && me != 0 && id.status.st_uid != me && folder.st_uid != me)
        return QStringLiteral("o arquivo pertence a outro usuário, e a pasta só deixa o dono substituí-lo");
    if ((mode & 0222) == 0 || ::access(id.path.constData(), W_OK) != 0) return readOnlyFile();
    if (attributesOf(folderPath.constData()) != 0)
        return QStringLiteral("a pasta está marcada como imutável ou só para acréscimos (chattr)");
    return {};
}

Error openTargetFolder(const QString &path, Folder &out)
{
    // A drop folder that cannot be listed (mode 0733) is still a folder to make names in.
    const QByteArray p = encoded(path);
    int fd = ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fd = ::open(p.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    out = Folder(fd, path);
    return 0;
}

Error makeFolder(const Folder &in, const QString &name)
{
    return ::mkdirat(in.handle(), encoded(name).constData(), 0700) == 0 ? 0 : errno;
}

Error openFolder(const Folder &in, const QString &name, Folder &out)
{
    const int fd =
        ::openat(in.handle(), encoded(name).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    out = Folder(fd, in.shown() + QLatin1Char('/') + name);
    return 0;
}

bool isOwnFolder(const Folder &folder, bool fresh)
{
    struct stat st {
    };
    return ::fstat(folder.handle(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (!fresh || (st.st_mode & 0077) == 0);
}

bool tryLock(const Folder &staging)
{
    return ::flock(staging.handle(), LOCK_EX | LOCK_NB) == 0;
}

FileId identityOf(const Folder &folder)
{
    struct stat st {
    };
    if (::fstat(folder.handle(), &st) != 0) return {};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

Kind kindAt(const Folder &in, const QString &name, Error &error)
{
    struct stat st {
    };
    if (::fstatat(in.handle(), encoded(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno;
        return error == ENOENT ? Kind::None : Kind::Failed;
    }
    error = 0;
    if (S_ISREG(st.st_mode)) return Kind::File;
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
}

// Read through the folder's handle (a descriptor of its own, so the caller's stays open).
QStringList namesIn(const Folder &folder, const QString &prefix)
{
    QStringList names;
    const int listing = ::openat(folder.handle(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0) ::close(listing);
        return names;
    }
    const QByteArray start = encoded(prefix);
    while (const dirent *entry = ::readdir(dir))
        if (std::strncmp(entry->d_name, start.constData(), size_t(start.size())) == 0 &&
            std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QFile::decodeName(entry->d_name);
    ::closedir(dir);
    return names;
}

Error writeNew(const Folder &in, const QString &name, const QByteArray &text)
{
    const Fd f(::openat(in.handle(), encoded(name).constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (f.fd < 0) return errno;
    if (::write(f.fd, text.constData(), size_t(text.size())) != text.size()) return errno ? errno : EIO;
    return 0;
}

bool readOwn(const Folder &in, const QString &name, QByteArray &text)
{
    const Fd f(
        ::openat(in.handle(), encoded(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {
    };
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
    char buffer[128];
    const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
    if (n < 0) return false;
    text = QByteArray(buffer, int(n));
    return true;
}

Error move(const Folder &from, const QString &name, const Folder &to, const QString &as, bool replace)
{
    const QByteArray source = encoded(name), target = encoded(as);
    if (!replace) {
        struct stat there {
        };
        if (::fstatat(to.handle(), target.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    }
    return ::renameat(from.handle(), source.constData(), to.handle(), target.constData()) == 0 ? 0 : errno;
}

Error unlink(const Folder &in, const QString &name)
{
    return ::unlinkat(in.handle(), encoded(name).constData(), 0) == 0 ? 0 : errno;
}

void removeFolder(const Folder &parent, const QString &name, Folder &folder)
{
    const QByteArray n = encoded(name);
    struct stat byName {
    }, byHandle{};
    if (::fstatat(parent.handle(), n.constData(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
        ::fstat(folder.handle(), &byHandle) == 0 && byName.st_dev == byHandle.st_dev &&
        byName.st_ino == byHandle.st_ino)
        ::unlinkat(parent.handle(), n.constData(), AT_REMOVEDIR);
    folder = Folder();
}

// The replaced file is kept as a second name where the file system allows it (the target never goes
// missing), else moved aside.
Error replace(const Folder &folder, const QString &name, const Folder &staging, const QString &staged,
              const QString &previous)
{
    const QByteArray target = encoded(name), file = encoded(staged), aside = encoded(previous);
    const bool linked =
        ::linkat(folder.handle(), target.constData(), staging.handle(), aside.constData(), 0) == 0;
    if (!linked && ::renameat(folder.handle(), target.constData(), staging.handle(), aside.constData()) != 0)
        return errno;
    if (::renameat(staging.handle(), file.constData(), folder.handle(), target.constData()) == 0) return 0;
    const Error error = errno;
    if (linked)
        ::unlinkat(staging.handle(), aside.constData(), 0);
    else
        ::renameat(staging.handle(), aside.constData(), folder.handle(), target.constData());
    return error;
}

Error finish(const Folder &staging, const QString &name, const Identity &replaced)
{
    const Fd f(::openat(staging.handle(), encoded(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (f.fd < 0) return errno;
    if (::fsync(f.fd) != 0 && errno != EINVAL) return errno;
    if (!replaced.exists) return 0;
    // Owner and group first (a change of owner clears the set-id bits), then the mode. Only the superuser can
    // give a file away; a user keeps at least the group where it is one of theirs.
    if (::fchown(f.fd, replaced.status.st_uid, replaced.status.st_gid) != 0)
        (void)::fchown(f.fd, static_cast<uid_t>(-1), replaced.status.st_gid);
    return ::fchmod(f.fd, replaced.status.st_mode & 07777) == 0 ? 0 : errno;
}

void syncFolder(const Folder &folder)
{
    ::fsync(
        folder.handle()); // a folder opened only as a path (mode 0733) cannot be: its entries stay unsynced
}

// Through /proc/self/fd, so that no folder put at the staging folder's name meanwhile receives the file.
QString writerPath(const Folder &staging, const QString &name, QString &why)
{
    const QByteArray folder = "/proc/self/fd/" + QByteArray::number(staging.handle());
    struct stat byProc {
    }, byHandle{};
    if (::stat(folder.constData(), &byProc) != 0 || ::fstat(staging.handle(), &byHandle) != 0 ||
        byProc.st_ino != byHandle.st_ino || byProc.st_dev != byHandle.st_dev) {
        why = QStringLiteral("o sistema não mostra /proc/self/fd, por onde o arquivo é gravado");
        return {};
    }
    return QFile::decodeName(folder) + QLatin1Char('/') + name;
}

// The lock is the folder's own (flock), so no file is added for it; a folder that cannot be read or a file
// system without such locks has none.
Turn Turn::of(const Folder &folder)
{
    Turn turn;
    turn.h_ = ::openat(folder.handle(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return turn;
}

Turn::Wait Turn::take(int ms)
{
    if (ms < 0) {
        while (::flock(h_, LOCK_EX) != 0)
            if (errno != EINTR) return Wait::Failed;
        held_ = true;
        return Wait::Got;
    }
    for (int waited = 0; waited < ms; waited += 50) {
        if (::flock(h_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return Wait::Got;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return Wait::Failed;
        const timespec pause{0, 50 * 1000000};
        ::nanosleep(&pause, nullptr);
    }
    return Wait::TimedOut;
}

void sayLine(const QString &line)
{
    const QByteArray text = (line + QLatin1Char('\n')).toUtf8();
    (void)!::write(STDERR_FILENO, text.constData(), size_t(text.size()));
}

// The signals that would end the process, held back on this thread while a set is staged or put in place.
// Other threads may still take them: the handler waits for slots that are Filling or Committing.
Quiet::Quiet()
{
    sigset_t held;
    sigemptyset(&held);
    for (int s : kCleanedSignals)
        sigaddset(&held, s);
    pthread_sigmask(SIG_BLOCK, &held, &state_.previous);
}

Quiet::~Quiet()
{
    pthread_sigmask(SIG_SETMASK, &state_.previous, nullptr);
}

int mostStaged()
{
    return kChunks * kChunkSlots;
}

Registered *registerStaged(const Folder &folder, const QString &stagingName, const Folder &staging,
                           const QString &file, const QByteArray &marker)
{
    Slot *s = takeSlot();
    if (!s) return nullptr;
    const QByteArray staged = encoded(stagingName), name = encoded(file);
    s->folder = folder.handle();
    s->staging = staging.handle();
    std::snprintf(s->stagingName, sizeof s->stagingName, "%s", staged.constData());
    std::snprintf(s->file, sizeof s->file, "%s", name.constData());
    std::snprintf(s->marker, sizeof s->marker, "%s", marker.constData());
    s->state.store(Slot::Staged);
    return s;
}

bool holdForCommit(Registered *const *records, int count)
{
    for (int i = 0; i < count; ++i) {
        int expected = Slot::Staged;
        if (!records[i]->state.compare_exchange_strong(expected, Slot::Committing)) {
            // A signal's handler is removing the set; the process ends in a moment.
            for (int k = 0; k < i; ++k)
                records[k]->state.store(Slot::Staged);
            return false;
        }
    }
    return true;
}

void releaseFromCommit(Registered *const *records, int count, bool placed)
{
    // Filling: the handler leaves the record; the set's folders are removed by the thread from here.
    for (int i = 0; i < count; ++i)
        records[i]->state.store(placed ? Slot::Filling : Slot::Staged);
}

bool takeBack(Registered *record)
{
    // The handler waits for a record that is not Staged: never on this thread meanwhile (held back).
    int expected = Slot::Staged;
    return record->state.compare_exchange_strong(expected, Slot::Filling) || expected != Slot::Removing;
}

void release(Registered *record)
{
    record->state.store(Slot::Free);
}

void installHandlers()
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

} // namespace files::sys
