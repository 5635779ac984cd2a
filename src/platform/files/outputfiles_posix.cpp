#include "files/outputfiles.h"
#include "files/outputfiles_shared.h"
#include "files/systemreason.h"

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
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files
{

namespace
{

QString systemError(int error)
{
    return systemReason(error);
}

// A staged file as the signal handler sees it: descriptors and plain names in a slot of a table that is
// never freed, so that the handler, on whatever thread it runs, reads nothing that may go meanwhile.
struct Slot {
    enum : int { Free, Filling, Staged, Committing, Removing };
    std::atomic<int> state{Free};
    int folder = -1;  // the target's folder, which holds the staging folder
    int staging = -1; // the staging folder
    char stagingName[32] = {};
    char file[NAME_MAX + 1] = {};
    char marker[96] = {}; // the marker's text, written again where the folder cannot go
};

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

// The signals that would end the process, held back on this thread while a set is staged or put in place.
// Other threads may still take them: the handler waits for slots that are Filling or Committing.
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
// The wait is with the signals open (a SIGTERM ends it), and a long one says so in one line.
Fd lockFolder(int folder, const QByteArray &shown)
{
    Fd f(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (f.fd < 0) return f;
    for (int waited = 0; waited < kSayWaitAfterMs; waited += 50) {
        if (::flock(f.fd, LOCK_EX | LOCK_NB) == 0) return f;
        if (errno != EWOULDBLOCK && errno != EINTR) return Fd();
        const timespec pause{0, 50 * 1000000};
        ::nanosleep(&pause, nullptr);
    }
    const QByteArray line = (waitingForFolder(QFile::decodeName(shown)) + QLatin1Char('\n')).toUtf8();
    (void)!::write(STDERR_FILENO, line.constData(), line.size());
    while (::flock(f.fd, LOCK_EX) != 0)
        if (errno != EINTR) return Fd();
    return f;
}

// The file attributes that forbid replacing a file (chattr +a, +i); 0 where the file system keeps none.
int attributesOf(const char *path)
{
    Fd f(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    int flags = 0;
    if (f.fd < 0 || ::ioctl(f.fd, FS_IOC_GETFLAGS, &flags) != 0) return 0;
    return flags & (FS_APPEND_FL | FS_IMMUTABLE_FL);
}

// Whether an open folder carries a run's marker, naming the folder itself.
bool isMarked(int staging)
{
    struct stat folder {
    }, marker{};
    if (::fstat(staging, &folder) != 0) return false;
    Fd m(::openat(staging, kMarker, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (m.fd < 0 || ::fstat(m.fd, &marker) != 0 || !S_ISREG(marker.st_mode) || marker.st_uid != ::geteuid())
        return false;
    const QByteArray expected = markerText(quint64(folder.st_dev), quint64(folder.st_ino));
    char text[128] = {};
    const ssize_t n = ::read(m.fd, text, sizeof text);
    return n == expected.size() && QByteArray(text, int(n)) == expected;
}

// The names in an open folder that begin with prefix, read through the folder's handle (its own descriptor,
// so the caller's stays open).
std::vector<QByteArray> namesIn(int folder, const char *prefix)
{
    std::vector<QByteArray> names;
    Fd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR *dir = listing.fd >= 0 ? ::fdopendir(listing.fd) : nullptr;
    if (!dir) return names;
    listing.fd = -1; // the listing owns it now
    const size_t length = std::strlen(prefix);
    while (const dirent *entry = ::readdir(dir))
        if (std::strncmp(entry->d_name, prefix, length) == 0) names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

// Everything in an open staging folder except folders: the staged file, the files taken aside, a writer's
// temporary file, the marker (last).
void emptyStaging(int staging)
{
    for (const QByteArray &name : namesIn(staging, ""))
        if (name != "." && name != ".." && name != kMarker) ::unlinkat(staging, name.constData(), 0);
    ::unlinkat(staging, kMarker, 0);
}

// Removes a staging folder by its parent's handle, only while the name still is that folder.
void removeStagingFolder(int folder, const char *name, int staging)
{
    struct stat byName {
    }, byHandle{};
    if (::fstatat(folder, name, &byName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(staging, &byHandle) == 0 &&
        byName.st_dev == byHandle.st_dev && byName.st_ino == byHandle.st_ino)
        ::unlinkat(folder, name, AT_REMOVEDIR);
}

// Staging folders in a folder whose run is gone: proven a run's own by their marker, this user's, their lock
// free. A file a killed run had taken aside goes back where it was if nothing took its place; the rest is
// removed. Call with the folder locked, so that no run is between making its staging folder and marking it.
void removeStaleStaging(int folder)
{
    for (const QByteArray &name : namesIn(folder, kStagingPrefix)) {
        Fd staging(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {
        };
        if (staging.fd < 0 || ::fstat(staging.fd, &st) != 0 || st.st_uid != ::geteuid()) continue;
        if (::flock(staging.fd, LOCK_EX | LOCK_NB) != 0) continue; // its run is still at work
        if (!isMarked(staging.fd)) continue;                       // the user's own folder
        for (const QByteArray &p : namesIn(staging.fd, kPreviousPrefix)) {
            const QByteArray target = p.mid(sizeof kPreviousPrefix - 1);
            struct stat there {
            };
            if (::fstatat(folder, target.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
                ::renameat(staging.fd, p.constData(), folder, target.constData());
        }
        emptyStaging(staging.fd);
        removeStagingFolder(folder, name.constData(), staging.fd);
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

QString pathOf(const Identity &id)
{
    return QFile::decodeName(id.path);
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

// A new staging folder in an open folder: a fresh random name, mode 0700, opened without following a link
// and checked to be this user's (another user who swapped the name meanwhile has their own folder there).
// Returns the open folder and sets name; throws with the reason.
Fd makeStaging(int folder, QByteArray &name, const QString &target)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (::getrandom(random, sizeof random, 0) != sizeof random)
            refuse(cannotWrite(target, systemError(errno)));
        name = kStagingPrefix;
        for (unsigned char r : random)
            name += kLetters[r % (sizeof kLetters - 1)];
        if (::mkdirat(folder, name.constData(), 0700) != 0) {
            if (errno == EEXIST) continue;
            refuse(cannotWrite(target, systemError(errno)));
        }
        Fd staging(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {
        };
        if (staging.fd < 0 || ::fstat(staging.fd, &st) != 0 || st.st_uid != ::geteuid() ||
            (st.st_mode & 0077) != 0)
            refuse(
                cannotWrite(target, QStringLiteral("a pasta de preparo %1 foi trocada por outra enquanto era "
                                                   "criada; nada foi gravado")
                                        .arg(QFile::decodeName(name))));
        // Where the file system keeps no such lock, the folder counts as a live run's for ever: it is never
        // taken for stale, only left behind by a killed run.
        ::flock(staging.fd, LOCK_EX | LOCK_NB);
        const QByteArray marker = markerText(quint64(st.st_dev), quint64(st.st_ino));
        Fd m(::openat(staging.fd, kMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (m.fd < 0 || ::write(m.fd, marker.constData(), marker.size()) != marker.size()) {
            const int error = errno;
            ::unlinkat(staging.fd, kMarker, 0);
            removeStagingFolder(folder, name.constData(), staging.fd);
            refuse(cannotWrite(target, systemError(error)));
        }
        return staging;
    }
    refuse(cannotWrite(target, systemError(EEXIST)));
}

// The name a writer opens a staged file by: through the staging folder's handle, so that no folder put at
// the staging folder's name meanwhile receives it.
QByteArray handlePath(int staging, const QByteArray &file)
{
    return "/proc/self/fd/" + QByteArray::number(staging) + '/' + file;
}

} // namespace

struct OutputSet::State {
    struct Output {
        QString target;
        Identity id;
        Fd folder;  // the target's folder
        Fd staging; // the staging folder, locked by this run while it lives
        Slot *slot = nullptr;
    };
    ProtectedFiles<Identity> protectedFiles;
    std::vector<Output> outputs;

    // Called with the slot taken back from Staged (or never registered).
    void removeStaged(Output &o)
    {
        if (!o.slot) return;
        // The handler waits for a slot that is not Staged: never on this thread meanwhile.
        const SignalsHeld held;
        int expected = Slot::Staged;
        // Removing: a signal handler took it, and the process is about to end.
        if (!o.slot->state.compare_exchange_strong(expected, Slot::Filling) && expected == Slot::Removing)
            return;
        emptyStaging(o.staging.fd);
        removeStagingFolder(o.folder.fd, o.slot->stagingName, o.staging.fd);
        o.slot->state.store(Slot::Free);
        o.slot = nullptr;
        o.staging = Fd();
        o.folder = Fd();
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
    protectDatabase(s_->protectedFiles, path, identify, pathOf);
}

QString OutputSet::add(const QString &target)
{
    if (target.isEmpty()) refuse(noName());
    State::Output o;
    o.target = target;
    o.id = identify(target);
    // Nothing here opens a protected file: opening and closing the database would drop SQLite's locks.
    std::vector<std::pair<QString, const Identity *>> earlier;
    for (const auto &other : s_->outputs)
        earlier.emplace_back(other.target, &other.id);
    refuseUnwritable(target, o.id, s_->protectedFiles, earlier, identify, pathOf);
    if (o.id.exists)
        if (const QString why = whyNotReplaceable(o.id); !why.isEmpty()) refuse(cannotWrite(target, why));

    // From here on the folders are reached only by their handles, never by their paths again. A drop folder
    // that cannot be listed (mode 0733) is still a folder to make names in.
    const QByteArray folderPath = o.id.folder().isEmpty() ? QByteArray("/") : o.id.folder();
    o.folder = Fd(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (o.folder.fd < 0) o.folder = Fd(::open(folderPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (o.folder.fd < 0) refuse(cannotWrite(target, systemError(errno)));
    const QByteArray name = o.id.name();

    // Waited for with the signals open.
    const Fd folderLock = lockFolder(o.folder.fd, folderPath);
    QByteArray stagingName;
    {
        // A signal between making the folder and registering it would leave the folder behind: held back
        // until the handler can see it.
        const SignalsHeld held;
        o.slot = takeSlot();
        if (!o.slot) refuse(cannotWrite(target, tooManyStaged(kChunks * kChunkSlots)));
        try {
            removeStaleStaging(o.folder.fd);
            o.staging = makeStaging(o.folder.fd, stagingName, target);
        } catch (...) {
            o.slot->state.store(Slot::Free);
            throw;
        }
        o.slot->folder = o.folder.fd;
        o.slot->staging = o.staging.fd;
        std::memcpy(o.slot->stagingName, stagingName.constData(), stagingName.size() + 1);
        std::memcpy(o.slot->file, name.constData(), std::min<size_t>(name.size() + 1, sizeof o.slot->file));
        o.slot->file[sizeof o.slot->file - 1] = 0;
        struct stat st {
        };
        ::fstat(o.staging.fd, &st);
        const QByteArray marker = markerText(quint64(st.st_dev), quint64(st.st_ino));
        std::memcpy(o.slot->marker, marker.constData(),
                    std::min<size_t>(marker.size() + 1, sizeof o.slot->marker));
        o.slot->marker[sizeof o.slot->marker - 1] = 0;
        o.slot->state.store(Slot::Staged);
    }
    const QByteArray path = handlePath(o.staging.fd, name);
    struct stat byProc {
    }, byHandle{};
    if (::stat(handlePath(o.staging.fd, ".").constData(), &byProc) != 0 ||
        ::fstat(o.staging.fd, &byHandle) != 0 || byProc.st_ino != byHandle.st_ino) {
        s_->removeStaged(o);
        refuse(cannotWrite(target, QStringLiteral("o sistema não mostra /proc/self/fd, por onde o arquivo é "
                                                  "gravado")));
    }
    s_->outputs.push_back(std::move(o));
    return QFile::decodeName(path);
}

void OutputSet::commit()
{
    for (auto &o : s_->outputs) {
        Fd f(::openat(o.staging.fd, o.slot->file, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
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

    // The target folders, each locked once, in one order for every run; waited for with the signals open.
    std::vector<std::pair<std::pair<dev_t, ino_t>, size_t>> folders;
    for (size_t i = 0; i < s_->outputs.size(); ++i) {
        struct stat st {
        };
        ::fstat(s_->outputs[i].folder.fd, &st);
        folders.push_back({{st.st_dev, st.st_ino}, i});
    }
    std::sort(folders.begin(), folders.end());
    std::vector<Fd> locks;
    for (size_t k = 0; k < folders.size(); ++k)
        if (k == 0 || folders[k].first != folders[k - 1].first) {
            const auto &o = s_->outputs[folders[k].second];
            locks.push_back(lockFolder(o.folder.fd, o.id.folder()));
        }

    const SignalsHeld held;
    // From here a handler on another thread waits until the set is whole, put in place or put back.
    for (auto &o : s_->outputs) {
        int expected = Slot::Staged;
        if (!o.slot->state.compare_exchange_strong(expected, Slot::Committing)) {
            // A signal's handler is removing the set; the process ends in a moment.
            for (auto &p : s_->outputs)
                if (p.slot->state.load() == Slot::Committing) p.slot->state.store(Slot::Staged);
            refuse(cannotWrite(o.target, QStringLiteral("o programa está sendo encerrado")));
        }
    }
    const auto release = [&](int state) {
        for (auto &o : s_->outputs)
            o.slot->state.store(state);
    };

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
            const auto &o = s_->outputs[i];
            const QByteArray target = o.id.name();
            if (steps[i].placed && steps[i].aside == Aside::None)
                ::unlinkat(o.folder.fd, target.constData(), 0);
            if (steps[i].aside == Aside::Moved || (steps[i].placed && steps[i].aside == Aside::Linked))
                ::renameat(o.staging.fd, steps[i].previous.constData(), o.folder.fd, target.constData());
        }
    };
    const auto fail = [&](const QString &target, const QString &why) {
        undo();
        release(Slot::Staged);
        refuse(cannotWrite(target, why));
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        auto &o = s_->outputs[i];
        const QByteArray name = o.id.name();
        struct stat now {
        };
        if (::fstatat(o.folder.fd, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            fail(o.target, systemError(errno));
        }
        if (!S_ISREG(now.st_mode)) continue; // a folder or the like made meanwhile: the rename below fails
        steps[i].previous = kPreviousPrefix + name;
        if (::linkat(o.folder.fd, name.constData(), o.staging.fd, steps[i].previous.constData(), 0) == 0)
            steps[i].aside = Aside::Linked;
        else if (::renameat(o.folder.fd, name.constData(), o.staging.fd, steps[i].previous.constData()) == 0)
            steps[i].aside = Aside::Moved;
        else
            fail(o.target, systemError(errno));
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        auto &o = s_->outputs[i];
        if (i == 1 && gBetweenRenamesForTests) gBetweenRenamesForTests();
        if (::renameat(o.staging.fd, o.slot->file, o.folder.fd, o.id.name().constData()) != 0)
            fail(o.target, systemError(errno) + QStringLiteral("; nenhum arquivo foi alterado"));
        steps[i].placed = true;
    }
    for (const auto &o : s_->outputs)
        ::fsync(
            o.folder.fd); // a folder opened only as a path (mode 0733) cannot be: its entries stay unsynced
    for (auto &o : s_->outputs)
        o.slot->state.store(Slot::Filling); // the handler leaves it; removeStaged takes it from here
    for (auto &o : s_->outputs) {
        emptyStaging(o.staging.fd);
        removeStagingFolder(o.folder.fd, o.slot->stagingName, o.staging.fd);
        o.slot->state.store(Slot::Free);
        o.slot = nullptr;
        o.staging = Fd();
        o.folder = Fd();
    }
}

} // namespace files
